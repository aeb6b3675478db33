#pragma once
// Start-up, shutdown and the main window's menu commands that only hand over.
#include "behaviour/Context.h"

#include <functional>

namespace kadenzo {

inline constexpr const char* kCloseDuringRunQuestion = "A run is in progress. Stop it and quit?";

class Shell {
public:
    explicit Shell(Context& c) : c(c) {}

    void startUp();
    // On the windows' side: a run in progress is stopped only when the user says so, and
    // unsaved steps are offered for saving. False keeps the window open.
    bool mayClose();
    // On the supply's side: a run still playing is stopped as Stop does (told as ended by
    // the program's close), then config.INI is written and the port released.
    void shutDown();
    // The desktop session ends or the program is told to end (SIGTERM, SIGHUP): the main
    // window closes with no question, as Yes to each would.
    void closeWithoutQuestions();
    // The menu commands: File > Quit, About > About, Sequence > Show Editor, Comms > Configure.
    void quit();
    void showAbout();
    void showEditor();
    void showComms();

    // The model limits after the "Instrument" menu checks (one of the three is checked).
    void setLimitsFromCheckedModel();

    // Changes to the settings read from config.INI, made before the port is opened (the
    // command-line runner's options). Unset in the windows' program.
    std::function<void(MainState&)> overrideConfig;

private:
    // Opens the configured port (one that is invalid or in use is forgotten) and starts
    // the idle poll: on the supply's side.
    void openConfiguredPort();

    Context& c;
    bool runPlaying_ = false; // as the windows last heard
    bool noQuestions_ = false;
};

} // namespace kadenzo
