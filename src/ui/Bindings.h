#pragma once
// The windows' controls bound to the behaviour: each click, change, key and close runs
// its behaviour's handler, inside guarded().
#include "ui/Windows.h"

namespace kadenzo {

class Prompts;
class Shell;
class Runner;
class FrontPanel;
class CommsWindow;

// The main window's menu commands, close, run controls and the run settings' key filters.
void bindMainWindow(const Windows& w, Prompts& p, Shell& shell, Runner& runner);
// "ON/OFF", "V Set", "I Set", fine adjustment and the two preset windows.
void bindFrontPanel(const Windows& w, Prompts& p, FrontPanel& panel);
// The communication configuration window.
void bindCommsWindow(const Windows& w, Prompts& p, CommsWindow& comms);

} // namespace kadenzo
