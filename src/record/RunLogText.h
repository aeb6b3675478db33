#pragma once
// The texts of the run log: its file names, times, fields and fixed lines, whatever the
// locale.
#include "behaviour/Events.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace kadenzo {

// The file name of a log of a run started at `t` (local time): "2026-12-12T14-03-07.csv".
std::string runLogFileName(std::chrono::system_clock::time_point t);

// ISO 8601 local time with milliseconds and UTC offset: "2026-12-12T14:03:07.125+01:00".
std::string isoTimeWithOffset(std::chrono::system_clock::time_point t);

// A header value on one line: control characters become spaces, the ends are trimmed.
std::string oneLine(std::string_view text);

// The table's 8-bit text (one character per byte) as UTF-8.
std::string latin1ToUtf8(std::string_view text);

// A CSV field: quoted, with quotes doubled, when it holds a separator, quote or line end.
std::string csvField(std::string_view text);

// Shortest text that reads back as `value`, with "." whatever the locale.
std::string numberText(float value);

// Seconds with milliseconds: "12.345".
std::string secondsText(std::chrono::steady_clock::duration d);

// How the run ended, as the last line says it.
std::string endedText(const RunEnded& e);

// The header lines of a run started at `wallClock`, by `program` (name and version).
std::vector<std::string> runLogHeader(const RunStarted& run, const std::string& program,
                                      std::chrono::system_clock::time_point wallClock);

// The exact texts the log writes.
inline constexpr const char* kRunLogColumns =
    "time,elapsed_s,pass,step,comment,set_V,set_A,meas_V,meas_A,mode,output";
// What the status says when a log cannot be written: kRunLogFailed + path + ": " + reason.
inline constexpr const char* kRunLogFailed = "Run log not written: ";
// What it says when the file was deleted during the run and the log goes on in a new one:
// kRunLogContinued + the new file's path (the new file names the one lost).
inline constexpr const char* kRunLogContinued = "Run log deleted during the run; it goes on in ";

} // namespace kadenzo
