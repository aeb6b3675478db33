#pragma once
// The settings a run is played with, as the main window shows them. They are taken on the
// windows' thread and handed to the runner at Start and at each later change, so the
// supply's thread never reads the windows; the run reads its copy at each step.
#include <string>

namespace kadenzo {

class MainView;

// The mode chosen with the mode buttons.
enum class RunChoice { Neither, Manual, Automatic };

struct RunSettings {
    RunChoice mode = RunChoice::Manual;
    std::string stepTime = "100"; // step time of an automatic run in ms, as typed
    bool loop = false;            // "Loop": the sequence is played `passes` times
    std::string passes = "1";     // pass count, as typed
    bool autoOn = false;          // "Auto DC ON": the output is switched on with step 1
    bool autoOff = false;         // "Auto DC OFF": the output is switched off at the end

    bool operator==(const RunSettings&) const = default;
};

// What `view` shows now; called on the thread of its windows.
RunSettings runSettingsOf(const MainView& view);

} // namespace kadenzo
