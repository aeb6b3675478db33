#pragma once
// The command line of kadenzo-run, read into its settings. Plain C++: no option is acted on
// here, so every form of the command line can be checked as a table. The file names given
// are checked here too, against the file system.
#include <optional>
#include <string>
#include <vector>

namespace kadenzo {

// What a run is asked to do. Unset values come from config.INI (port, model) or from the
// main window's own defaults (step time 100 ms, one pass).
struct RunArguments {
    std::optional<int> port;   // COM1 to COM256
    std::optional<int> model;  // 1 or 2
    std::optional<int> stepMs; // 100 at least
    std::optional<int> passes; // 1 at least
    bool dcOn = false;         // "ON" after the first step
    bool dcOff = false;        // "OFF" at completion (and when stopped by a signal)
    bool quiet = false;        // errors only
    std::string log;           // run log file; empty: none
    std::string dataDir;       // replaces the data folder; empty: the per-user one
    std::string file;          // the .seq or .csv file
};

struct ParsedArguments {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Error;
    RunArguments run;
    std::string error; // for Error: one line naming the problem
};

// Reads the arguments after the program name. "--name value" and "--name=value" are both
// accepted; "--" ends the options. --help or --version anywhere wins over everything else.
ParsedArguments parseRunArguments(const std::vector<std::string>& args);

// The usage text --help prints.
std::string runUsage();

// Whether `name` ends in ".csv" (any case): the file is imported, not loaded.
bool isCsvName(const std::string& name);

// Why `log` cannot be the run log of a run of `input`; empty when it can. The log replaces
// a regular file or makes a new one; it never waits on a FIFO or device, and never
// overwrites the sequence it records.
std::string logRefusal(const std::string& log, const std::string& input);

} // namespace kadenzo
