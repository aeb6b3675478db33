/*
 * Formats progress text for the command-line runner. It estimates a run's length, turns
 * milliseconds into a countdown clock, and builds two lines: one per step for a stream with nobody
 * watching, and the single status line redrawn on a terminal.
 */
#include "cli/Progress.h"

namespace kadenzo {

long long runLengthMs(int32_t steps, int32_t passes, int32_t stepMs) {
    // A table of one step or none counts as two step times, whatever the passes. Otherwise, 5
    // steps, 3 passes and 100 ms give 1500 ms.
    if (steps <= 1)
        return 2LL * stepMs;
    return static_cast<long long>(steps) * passes * stepMs;
}

std::string clockText(long long ms) {
    if (ms < 0)
        ms = 0;
    // Rounds up to whole seconds, so 0:00 shows only once nothing is left. For example, 61001 ms
    // gives 62 s, shown as "1:02", and 3725000 ms gives "1:02:05".
    const long long s = (ms + 999) / 1000;
    const long long h = s / 3600, m = s / 60 % 60, sec = s % 60;
    auto two = [](long long v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    if (h > 0)
        return std::to_string(h) + ":" + two(m) + ":" + two(sec);
    return std::to_string(m) + ":" + two(sec);
}

std::string stepLine(int32_t step, int32_t steps, int32_t pass, int32_t passes,
                     const std::string& volts, const std::string& amps,
                     const std::string& comment) {
    std::string line = "step " + std::to_string(step) + "/" + std::to_string(steps) + " pass " +
                       std::to_string(pass) + "/" + std::to_string(passes) + ": " + volts + " V " +
                       amps + " A";
    if (!comment.empty()) {
        line += ' ';
        // A control character in a comment would move the terminal's cursor.
        for (char ch : comment)
            line += (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) ? ' ' : ch;
    }
    return line;
}

std::string statusLine(int32_t step, int32_t steps, int32_t pass, int32_t passes,
                       long long msLeft) {
    return "step " + std::to_string(step) + "/" + std::to_string(steps) + "  pass " +
           std::to_string(pass) + "/" + std::to_string(passes) + "  " + clockText(msLeft) + " left";
}

} // namespace kadenzo
