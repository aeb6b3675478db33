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
// The header's facts (supply, port, model, sequence file and hash, Auto DC) are those the
// run's start event carries.
//
// A log that cannot be written is told once per run (onFailure) and the run goes on. A log
// deleted during the run (its folder with it) is noticed at the next line: it goes on in a
// new file in that folder, made again, which says what it continues; that is told too.
#include "behaviour/Events.h"
#include "record/RunLogText.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kadenzo {

class RunLog {
public:
    using FailureSink = std::function<void(const std::string& message)>;
    struct Now {
        std::chrono::steady_clock::time_point monotonic;
        std::chrono::system_clock::time_point wallClock;
    };
    using ClockSource = std::function<Now()>;

    // Observes `events` for as long as this object lives; `program` (name and version,
    // "Kadenzo 2.0.0") heads each log.
    RunLog(Events& events, std::string program);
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
