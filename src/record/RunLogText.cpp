/*
 * Builds the run log's texts the same way whatever the locale: the header lines, CSV fields,
 * numbers, elapsed seconds, the end line and the file name. Wall-clock times go through localTime
 * before formatting, and free-text header values pass through oneLine so each stays on its own
 * line. The functions share no state and can be called in any order.
 */
#include "record/RunLogText.h"

#include "sequence/NumberText.h"

#include <QDateTime>

#include <algorithm>
#include <charconv>

namespace kadenzo {
namespace {

// Qt takes milliseconds since the epoch as local time, so any part of t finer than a millisecond
// is dropped.
QDateTime localTime(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    return QDateTime::fromMSecsSinceEpoch(
        duration_cast<milliseconds>(t.time_since_epoch()).count());
}

} // namespace

std::string oneLine(std::string_view text) {
    std::string out;
    // "\tA\nB " becomes "  A B " and then "A B"; only spaces are trimmed, and text made only of
    // spaces or control characters gives "".
    for (const char ch : text)
        out += static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f ? ' ' : ch;
    const size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

std::string latin1ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out += ch;
        } else {
            // A byte from 0x80 up becomes two bytes: 0xE9 gives 0xC0|3 = 0xC3, then 0x80|0x29 =
            // 0xA9.
            out += static_cast<char>(0xc0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3f));
        }
    }
    return out;
}

std::string csvField(std::string_view text) {
    // Text with no comma, quote, CR or LF goes out as it is; otherwise a"b,c becomes "a""b,c".
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string out = "\"";
    for (const char ch : text) {
        if (ch == '"')
            out += '"';
        out += ch;
    }
    return out + '"';
}

std::string numberText(float value) {
    char buf[64];
    // Fixed with no precision writes the shortest digits that read back as value and never uses an
    // exponent, so 1e-7f gives 0.0000001.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

std::string secondsText(std::chrono::steady_clock::duration d) {
    using namespace std::chrono;
    // A negative duration counts as 0. 1050 ms pads "50" to "050" and gives "1.050"; 5 ms gives
    // "0.005".
    const long long ms = std::max<long long>(0, duration_cast<milliseconds>(d).count());
    std::string frac = std::to_string(ms % 1000);
    frac.insert(0, 3 - frac.size(), '0');
    return std::to_string(ms / 1000) + "." + frac;
}

std::string endedText(const RunEnded& e) {
    switch (e.how) {
    case RunEnd::Completed:
        return "complete";
    case RunEnd::Stopped:
        return e.programClosed ? "stopped, program closed" : "stopped by the user";
    case RunEnd::LinkLost:
        // LinkLost, and any value outside the listed cases, falls through to the link-lost line
        // with the event's step and pass.
        break;
    }
    return "link lost at step " + intToText(e.step) + ", pass " + intToText(e.pass);
}

std::string runLogFileName(std::chrono::system_clock::time_point t) {
    return localTime(t).toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss")).toStdString() + ".csv";
}

std::string isoTimeWithOffset(std::chrono::system_clock::time_point t) {
    const QDateTime local = localTime(t);
    const int offset = local.offsetFromUtc(); // seconds east of UTC
    // The sign is kept apart from the size: -5400 s gives 90 minutes and "-01:30"; 0 gives
    // "+00:00".
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    std::string zone = offset < 0 ? "-" : "+";
    zone += QStringLiteral("%1:%2")
                .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                .arg(minutes % 60, 2, 10, QLatin1Char('0'))
                .toStdString();
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString() + zone;
}

std::vector<std::string> runLogHeader(const RunStarted& run, const std::string& program,
                                      std::chrono::system_clock::time_point wallClock) {
    const bool automatic = run.mode == RunMode::Automatic;
    std::vector<std::string> header;
    header.push_back("# " + oneLine(program) + " run log");
    header.push_back("# supply: " + oneLine(run.identification));
    header.push_back("# port: " + oneLine(run.port) + ", line end " + run.lineEnd);
    header.push_back("# model: " + oneLine(run.model));
    // The sequence file line is left out when no file is named, and the step time line appears
    // only in automatic runs.
    if (!run.sequenceFile.empty())
        header.push_back("# sequence file: " + oneLine(run.sequenceFile));
    header.push_back("# sequence SHA-256: " + run.sequenceSha256);
    header.push_back(std::string("# run: ") + (automatic ? "automatic" : "manual") + ", " +
                     intToText(run.steps) + " steps");
    if (automatic)
        header.push_back("# step time: " + intToText(run.stepMs) + " ms");
    header.push_back("# passes: " + intToText(run.passes));
    header.push_back(std::string("# Auto DC ON: ") + (run.autoOn ? "on" : "off") +
                     ", Auto DC OFF: " + (run.autoOff ? "on" : "off"));
    header.push_back("# started: " + isoTimeWithOffset(wallClock));
    return header;
}

} // namespace kadenzo
