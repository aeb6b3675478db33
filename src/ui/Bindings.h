#pragma once
// The windows' controls bound to the behaviour: each click, change, key and close runs
// its behaviour's handler, inside guarded(). A handler that may talk to the supply runs
// on the supply's side (Context::onSupply); the windows' own ones (key filters, the mode
// choice, windows shown) run at once.
#include "ui/Windows.h"

namespace kadenzo {

struct Context;
class Shell;
class Runner;
class FrontPanel;
class CommsWindow;

// The main window's menu commands, close, run controls and the run settings' key filters.
void bindMainWindow(const Windows& w, Context& c, Shell& shell, Runner& runner);
// "ON/OFF", "V Set", "I Set", fine adjustment and the two preset windows.
void bindFrontPanel(const Windows& w, Context& c, FrontPanel& panel);
// The communication configuration window.
void bindCommsWindow(const Windows& w, Context& c, CommsWindow& comms);

} // namespace kadenzo
