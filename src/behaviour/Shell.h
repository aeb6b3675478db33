#pragma once
// Start-up, shutdown and the main window's menu commands that only hand over.
#include "behaviour/Context.h"

#include <functional>

namespace kadenzo {

class Shell {
public:
    explicit Shell(Context& c) : c(c) {}

    void FormCreate();
    bool FormCloseQuery(); // false keeps the window open
    void FormClose();
    void Quit1Click();
    void About2Click();
    void Editor1Click();
    void Configure1Click();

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
};

} // namespace kadenzo
