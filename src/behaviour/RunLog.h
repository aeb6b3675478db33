#pragma once
// The run log: one CSV file per run, written as the run goes. It observes the
// behaviour's events only (a run started, a step applied, a reading taken, the run
// ended), so it sends nothing to the supply and works without any window.
//
//   # header lines: program, supply, port, line end, model, sequence, settings
//   time,elapsed_s,pass,step,comment,set_V,set_A,meas_V,meas_A,mode,output
//   one row per reading taken during the run, flushed as it is written
//   # ended: complete | stopped by the user | link lost at step S, pass P
//
// A log that cannot be written is told once per run (onFailure) and the run goes on. A log
// deleted during the run (its folder with it) is noticed at the next line: it goes on in a
// new file in that folder, made again, which says what it continues; that is told too.
#include "behaviour/Events.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kadenzo {

struct Context;
class SequenceTable;

// What the header says about a run, gathered when it starts.
struct RunLogFacts {
    std::string program;        // name and version, "Kadenzo 2.0.0"
    std::string identification; // the supply's reply to the identification
    std::string port;           // "COM1 (/dev/ttyUSB0)"
    std::string lineEnd;        // "CR", "LF" or "none"
    std::string model;          // the selected model's caption
    std::string sequenceFile;   // the .seq file the table came from; empty: none
    std::string sequenceSha256; // of the table's .seq bytes, lower-case hex
    bool autoOn = false;        // "Auto DC ON"
    bool autoOff = false;       // "Auto DC OFF"
};

// SHA-256 (lower-case hex) of the bytes a save of `table` as `model` writes. The table
// is not changed: the empty cells a save fills are filled in a copy.
std::string sequenceSha256(const SequenceTable& table, int model);

// The facts of the run starting now in `c`. `program` is the name and version.
RunLogFacts runLogFacts(const Context& c, const std::string& program);

// The file name of a log of a run started at `t` (local time): "2026-12-12T14-03-07.csv".
std::string runLogFileName(std::chrono::system_clock::time_point t);

// ISO 8601 local time with milliseconds and UTC offset: "2026-12-12T14:03:07.125+01:00".
std::string isoTimeWithOffset(std::chrono::system_clock::time_point t);

// The exact texts the log writes.
inline constexpr const char* kRunLogColumns =
    "time,elapsed_s,pass,step,comment,set_V,set_A,meas_V,meas_A,mode,output";
// What the status says when a log cannot be written: kRunLogFailed + path + ": " + reason.
inline constexpr const char* kRunLogFailed = "Run log not written: ";
// What it says when the file was deleted during the run and the log goes on in a new one:
// kRunLogContinued + the new file's path (the new file names the one lost).
inline constexpr const char* kRunLogContinued = "Run log deleted during the run; it goes on in ";

class RunLog {
public:
    using FactsSource = std::function<RunLogFacts()>;
    using FailureSink = std::function<void(const std::string& message)>;
    struct Now {
        std::chrono::steady_clock::time_point monotonic;
        std::chrono::system_clock::time_point wallClock;
    };
    using ClockSource = std::function<Now()>;

    // Observes `events` for as long as this object lives; `facts` is asked for the
    // header when a run starts.
    RunLog(Events& events, FactsSource facts);
    ~RunLog();
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    // Each run writes a new file in `folder` (made when missing), named from its start
    // time; a name already taken gets "-2", "-3", ... before ".csv".
    void setFolder(std::string folder);
    // Each run writes `path`, replacing what it held when it is a regular file (anything
    // else is refused, never waited on). Empty: back to the folder.
    void setFile(std::string path);
    // Where the next run's log goes when no file is set.
    const std::string& folder() const;

    // Off: runs write no log (on by default).
    void setEnabled(bool on);

    // What the user is told about the log: that it cannot be written, or that it goes on in
    // a new file.
    void onFailure(FailureSink sink);
    // The clock read when a run starts (tests fix it).
    void setClock(ClockSource clock);

    // The file of the run going on or of the last run; empty before the first.
    std::string lastPath() const;
    // Whether a run is being logged now.
    bool logging() const;

private:
    struct State;
    std::shared_ptr<State> s_;
};

} // namespace kadenzo
