/*
 * Writes one CSV log per run by observing the run's events. The constructor subscribes handlers
 * that reach a shared State through weak references. State holds the settings (folder, file,
 * enabled, clock, failure sink) and the open file. A start opens the file and writes the header
 * and the column line; each step applied is remembered; each reading writes one row carrying that
 * step; a retry writes a comment line; and the end writes the ended line and closes the file.
 * Every line is flushed, and before each reading and at the end the file's name is checked, so a
 * deleted log goes on in a new file.
 */
#include "behaviour/RunLog.h"

#include "behaviour/Context.h"
#include "behaviour/Link.h"
#include "behaviour/Runner.h"
#include "behaviour/SequenceEditor.h"
#include "platform/RegularFile.h"
#include "sequence/NumberText.h"
#include "sequence/SeqFile.h"
#include "sequence/SupplyModels.h"
#include "serial/TCWSerial.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <charconv>
#include <optional>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kadenzo {
namespace {

// Only whole milliseconds are kept; the value is read as local time, which toString and
// offsetFromUtc below rely on.
QDateTime localTime(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    return QDateTime::fromMSecsSinceEpoch(
        duration_cast<milliseconds>(t.time_since_epoch()).count());
}

// A header value on one line: control characters become spaces, the ends are trimmed.
std::string oneLine(std::string_view text) {
    std::string out;
    for (const char ch : text)
        out += static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f ? ' ' : ch;
    const size_t first = out.find_first_not_of(' ');
    // An empty text, or one made only of spaces, gives an empty result.
    if (first == std::string::npos)
        return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// The table's 8-bit text (one character per byte) as UTF-8.
std::string latin1ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        // Each byte is taken as a code point from 0 to 255: below 0x80 it stays one byte,
        // otherwise it becomes two. For example, 0xE9 gives 0xC3 0xA9.
        if (b < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xc0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3f));
        }
    }
    return out;
}

// A CSV field: quoted, with quotes doubled, when it holds a separator, quote or line end.
std::string csvField(std::string_view text) {
    // A field with no comma, quote, CR or LF goes out as it is. `say "hi"` becomes `"say ""hi"""`.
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

// Shortest text that reads back as `value`, with "." whatever the locale.
std::string numberText(float value) {
    char buf[64];
    // The fixed format writes no exponent, and with no precision given, to_chars writes the fewest
    // digits that read back exactly, whatever the locale; for example, 12.5f gives "12.5".
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

// Seconds with milliseconds: "12.345".
std::string secondsText(std::chrono::steady_clock::duration d) {
    using namespace std::chrono;
    // A negative duration counts as 0. 12345 ms gives "12" and "345", so "12.345"; 5 ms gives the
    // fraction "5", padded to "005", so "0.005".
    const long long ms = std::max<long long>(0, duration_cast<milliseconds>(d).count());
    std::string frac = std::to_string(ms % 1000);
    frac.insert(0, 3 - frac.size(), '0');
    return std::to_string(ms / 1000) + "." + frac;
}

const char* lineEndName(int32_t mode) {
    return mode == 0 ? "CR" : mode == 1 ? "LF" : "none";
}

// LinkLost leaves the switch for the last line, which names the step and pass the run stopped at;
// a value outside the three cases lands there too.
std::string endedText(const RunEnded& e) {
    switch (e.how) {
    case RunEnd::Completed:
        return "complete";
    case RunEnd::Stopped:
        return e.programClosed ? "stopped, program closed" : "stopped by the user";
    case RunEnd::LinkLost:
        break;
    }
    return "link lost at step " + intToText(e.step) + ", pass " + intToText(e.pass);
}

} // namespace

std::string sequenceSha256(const SequenceTable& table, int model) {
    SequenceTable copy = table;
    // The copy's notifications would reach the grid of the table it came from.
    copy.onCurrentCellChanging = nullptr;
    copy.onCurrentCellChanged = nullptr;
    copy.onAboutToChange = nullptr;
    copy.onChanged = nullptr;
    // The hash covers exactly the bytes writeSeq returns; toHex writes lower-case digits.
    const std::string bytes = writeSeq(copy, model);
    return QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// Each optional part of `c` is checked: with no link the identification stays empty, with no
// editor no file is named, and with no runner both auto flags stay false. runTable is used without
// a check, so it must be set.
RunLogFacts runLogFacts(const Context& c, const std::string& program) {
    RunLogFacts f;
    f.program = program;
    if (c.link)
        f.identification = c.link->identification();
    f.port = "COM" + intToText(c.st.comPort);
    // The device is appended only when CWSerial1 gives a non-empty device for the port.
    if (const std::string device = c.CWSerial1.PortDevice(c.st.comPort); !device.empty())
        f.port += " (" + device + ")";
    f.lineEnd = lineEndName(c.st.lineEndMode);
    if (const SupplyModel* m = findSupplyModel(c.st.selectedModel))
        f.model = m->caption;
    if (c.editor)
        f.sequenceFile = c.editor->sequenceFile;
    f.sequenceSha256 = sequenceSha256(*c.runTable, c.st.selectedModel);
    if (c.runner) {
        f.autoOn = c.runner->settings().autoOn;
        f.autoOff = c.runner->settings().autoOff;
    }
    return f;
}

std::string runLogFileName(std::chrono::system_clock::time_point t) {
    // Hyphens instead of colons in the time part keep the name valid as a file name on Windows.
    return localTime(t).toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss")).toStdString() + ".csv";
}

std::string isoTimeWithOffset(std::chrono::system_clock::time_point t) {
    const QDateTime local = localTime(t);
    const int offset = local.offsetFromUtc(); // seconds east of UTC
    // The sign and the size of the offset are taken apart so that the minutes never come out
    // negative: -19800 s gives 330 minutes, which is written as "-05:30".
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    std::string zone = offset < 0 ? "-" : "+";
    zone += QStringLiteral("%1:%2")
                .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                .arg(minutes % 60, 2, 10, QLatin1Char('0'))
                .toStdString();
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString() + zone;
}

// Shared by the RunLog and, weakly, by each event handler, so an event that arrives after the
// RunLog is destroyed reaches nothing.
struct RunLog::State {
    FactsSource facts;
    FailureSink failure;
    // Both clocks are read together: the steady one for the elapsed seconds, the system one for
    // the wall times written.
    ClockSource clock = [] {
        return Now{std::chrono::steady_clock::now(), std::chrono::system_clock::now()};
    };
    std::string folder;
    std::string file;
    bool enabled = true;

    // The run being logged.
    std::optional<QFile> out;
    std::string path;
    bool running = false;
    bool failed = false; // told once per run
    std::chrono::steady_clock::time_point start;
    std::optional<StepApplied> step;
    std::vector<std::string> header; // the lines before the columns, for a file continued

    // The file is closed first, so the rest of this run writes nothing. Only the first failure
    // since the start reaches the sink, and only when a sink is set.
    void fail(const QString& reason) {
        out.reset();
        if (failed)
            return;
        failed = true;
        if (failure)
            failure(kRunLogFailed + path + ": " + reason.toStdString());
    }

    // Writes and flushes one line; a failure closes the file and is told.
    void write(const std::string& line) {
        if (!out)
            return;
        const std::string bytes = line + "\n";
        // A short write or a failed flush counts as a failure. Flushing each line puts every row
        // into the file as soon as it is written.
        if (out->write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) || !out->flush())
            fail(out->errorString());
    }

    // Opens `name` in `dir`, or when that is taken, "-2", "-3", ... before ".csv": a name
    // taken is never overwritten. Never waits (a FIFO of that name counts as taken).
    bool openNew(const std::string& dir, const std::string& name) {
        // A trailing .csv is kept aside so the number goes before it: "a.csv" tries "a.csv", then
        // "a-2.csv", "a-3.csv", and so on.
        const std::string stem = name.size() > 4 && name.substr(name.size() - 4) == ".csv"
                                     ? name.substr(0, name.size() - 4)
                                     : name;
        OpenedFile f;
        // Up to 999 names are tried. Any error other than the name being taken stops at once, and
        // the last error is the one told.
        for (int n = 1; n < 1000; ++n) {
            const std::string each = n == 1 ? name : stem + "-" + intToText(n) + ".csv";
            path = QDir(QString::fromStdString(dir))
                       .filePath(QString::fromStdString(each))
                       .toStdString();
            f = openRegularFileForWriting(path, true);
            if (f.fd >= 0)
                return adopt(f.fd);
            if (!f.exists)
                break;
        }
        fail(QString::fromStdString(f.error));
        return false;
    }

    bool adopt(int fd) {
        out.emplace();
        // QFile takes over the descriptor and closes it itself; only when open fails is it closed
        // here, so it is not left open.
        if (out->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
            return true;
#ifdef _WIN32
        ::_close(fd);
#else
        ::close(fd);
#endif
        fail(out->errorString());
        return false;
    }

    bool open(std::chrono::system_clock::time_point t) {
        // A file that has been set takes precedence over the folder.
        if (!file.empty()) {
            path = file;
            // Replaced when it is a regular file; anything else (a FIFO, a device, a folder)
            // is refused without waiting on it.
            const OpenedFile f = openRegularFileForWriting(path, false);
            if (f.fd >= 0)
                return adopt(f.fd);
            fail(QString::fromStdString(f.error));
            return false;
        }
        const QString dir = QString::fromStdString(folder);
        // path is set before mkpath, so a failure to make the folder names the file that would
        // have been written.
        path = QDir(dir).filePath(QString::fromStdString(runLogFileName(t))).toStdString();
        if (!QDir().mkpath(dir)) {
            fail(QStringLiteral("the folder cannot be made"));
            return false;
        }
        // runLogFileName is called again with the same `t`, so it gives the same name as above.
        return openNew(folder, runLogFileName(t));
    }

    // The file written is gone (deleted, or its folder with it) or its name now names
    // another: the log goes on in a new file in the same folder, made again when it is
    // gone, under the header again and a line saying what it continues. Told once for each
    // file lost.
    void keepWritingAt(std::chrono::system_clock::time_point t) {
        // Nothing is done while the open handle is still the file that `path` names.
        if (!out || stillNamedBy(out->handle(), path))
            return;
        out.reset();
        const std::string lost = path;
        const QFileInfo was(QString::fromStdString(lost));
        const std::string dir = was.absolutePath().toStdString();
        // With a file set, the same name is used again; with a folder, a new name is taken from
        // `t`, and openNew numbers it when it is taken.
        const std::string name = file.empty() ? runLogFileName(t) : was.fileName().toStdString();
        if (!QDir().mkpath(QString::fromStdString(dir))) {
            fail(QStringLiteral("it was deleted during the run, and its folder cannot be made "
                                "again"));
            return;
        }
        if (!openNew(dir, name))
            return;
        // The new file repeats the saved header, then the continued note, then the columns, so it
        // can be read on its own.
        for (const std::string& line : header)
            write(line);
        write("# continued: " + lost +
              " was deleted during the run; this file holds the rows "
              "from " +
              isoTimeWithOffset(t) + " on");
        write(kRunLogColumns);
        // The user is told only when the new file is still open after these writes.
        if (out && failure)
            failure(kRunLogContinued + path);
    }

    void started(const RunStarted& run) {
        // Every start resets the per-run state, even with logging off, so the file, the failure
        // flag and the step of the last run never carry over.
        out.reset();
        running = true;
        failed = false;
        step.reset();
        if (!enabled)
            return;
        // The clock is read once, so the elapsed seconds and the started line share one instant.
        const Now now = clock();
        start = now.monotonic;
        // Without a facts source, the header shows empty facts.
        const RunLogFacts f = facts ? facts() : RunLogFacts{};
        // When the file cannot be opened, running stays true but out is empty, so the readings and
        // the ended line write nothing.
        if (!open(now.wallClock))
            return;
        const bool automatic = run.mode == RunMode::Automatic;
        // The header is kept so that keepWritingAt can repeat it in a continued file.
        header.clear();
        header.push_back("# " + oneLine(f.program) + " run log");
        header.push_back("# supply: " + oneLine(f.identification));
        header.push_back("# port: " + oneLine(f.port) + ", line end " + f.lineEnd);
        header.push_back("# model: " + oneLine(f.model));
        if (!f.sequenceFile.empty())
            header.push_back("# sequence file: " + oneLine(f.sequenceFile));
        header.push_back("# sequence SHA-256: " + f.sequenceSha256);
        header.push_back(std::string("# run: ") + (automatic ? "automatic" : "manual") + ", " +
                         intToText(run.steps) + " steps");
        // The step time is written only for an automatic run.
        if (automatic)
            header.push_back("# step time: " + intToText(run.stepMs) + " ms");
        header.push_back("# passes: " + intToText(run.passes));
        header.push_back(std::string("# Auto DC ON: ") + (f.autoOn ? "on" : "off") +
                         ", Auto DC OFF: " + (f.autoOff ? "on" : "off"));
        header.push_back("# started: " + isoTimeWithOffset(now.wallClock));
        for (const std::string& line : header)
            write(line);
        write(kRunLogColumns);
    }

    void applied(const StepApplied& s) {
        // The step is only remembered here; each reading after it writes it in its row.
        step = s;
    }

    void reading(const ReadingTaken& r) {
        if (!running || !out)
            return;
        // The name is checked before the row, so the row lands in a continued file when the first
        // one is gone.
        keepWritingAt(r.wallClock);
        const SupplyStatus& st = r.status;
        std::string row = isoTimeWithOffset(r.wallClock);
        row += ',' + secondsText(r.monotonic - start);
        // Before any step has been applied, the five step columns stay empty.
        if (step) {
            row += ',' + intToText(step->pass) + ',' + intToText(step->step);
            // The comment is turned into UTF-8, and the set values are put on one line; each is
            // then quoted when needed.
            row += ',' + csvField(latin1ToUtf8(step->comment));
            row += ',' + csvField(oneLine(step->volts)) + ',' + csvField(oneLine(step->amps));
        } else {
            row += ",,,,,";
        }
        // A measured value is written only when both of its flags are set; otherwise the field
        // stays empty.
        row += ',' + (st.voltsValid && st.voltsMeasured ? numberText(st.volts) : "");
        row += ',' + (st.ampsValid && st.ampsMeasured ? numberText(st.amps) : "");
        row += ',';
        if (st.regulationValid)
            row += st.regulation == Regulation::ConstantCurrent ? "CC" : "CV";
        row += ',';
        if (st.outputValid)
            row += st.outputOn ? "ON" : "OFF";
        write(row);
    }

    // A comment row between the readings: the run went on after one missed reply.
    void retried(const QueryRetried& q) {
        // Retries outside a run, or while no file is open, write nothing.
        if (!running || !out)
            return;
        const Now now = clock();
        write("# " + isoTimeWithOffset(now.wallClock) + ": no complete reply to " +
              oneLine(q.command) + " in time, asked again");
    }

    void ended(const RunEnded& e) {
        if (!running)
            return;
        // running is cleared first, so a second end event is ignored.
        running = false;
        // The name is checked here too, so the ended line reaches a file that still has a name.
        keepWritingAt(clock().wallClock);
        write("# ended: " + endedText(e));
        out.reset();
    }
};

// The State is made here and owned through s_; the handlers below hold only weak references to it.
RunLog::RunLog(Events& events, FactsSource facts) : s_(std::make_shared<State>()) {
    s_->facts = std::move(facts);
    // The events outlive no observer's object: each handler holds only a weak reference.
    const std::weak_ptr<State> w = s_;
    events.runStarted.subscribe([w](const RunStarted& e) {
        if (const auto s = w.lock())
            s->started(e);
    });
    events.stepApplied.subscribe([w](const StepApplied& e) {
        if (const auto s = w.lock())
            s->applied(e);
    });
    events.readingTaken.subscribe([w](const ReadingTaken& e) {
        if (const auto s = w.lock())
            s->reading(e);
    });
    events.runEnded.subscribe([w](const RunEnded& e) {
        if (const auto s = w.lock())
            s->ended(e);
    });
    events.queryRetried.subscribe([w](const QueryRetried& e) {
        if (const auto s = w.lock())
            s->retried(e);
    });
}

RunLog::~RunLog() = default;

void RunLog::setFolder(std::string folder) {
    s_->folder = std::move(folder);
}

// An empty path sends runs back to the folder. open reads the path at each start, and
// keepWritingAt reads it when the file is lost.
void RunLog::setFile(std::string path) {
    s_->file = std::move(path);
}

const std::string& RunLog::folder() const {
    return s_->folder;
}

// Read only when a run starts, so a run already being logged goes on being logged.
void RunLog::setEnabled(bool on) {
    s_->enabled = on;
}

void RunLog::onFailure(FailureSink sink) {
    s_->failure = std::move(sink);
}

void RunLog::setClock(ClockSource clock) {
    s_->clock = std::move(clock);
}

// path is set as soon as a name is tried, so after a failed open it names the file that could not
// be written.
std::string RunLog::lastPath() const {
    return s_->path;
}

bool RunLog::logging() const {
    // False with logging off, after a failure, or when no run is going on.
    return s_->running && s_->out.has_value();
}

} // namespace kadenzo
