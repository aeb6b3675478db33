/*
 * Reads each run setting the main view shows into a RunSettings value; called on the windows'
 * thread.
 */
#include "behaviour/RunSettings.h"

#include "behaviour/Views.h"

namespace kadenzo {

RunSettings runSettingsOf(const MainView& view) {
    RunSettings s;
    // Manual wins when both buttons report chosen; Neither when neither does.
    s.mode = view.manualChosen() ? RunChoice::Manual
             : view.autoChosen() ? RunChoice::Automatic
                                 : RunChoice::Neither;
    s.stepTime = view.stepTimeText();
    s.loop = view.loopTicked();
    s.passes = view.passesText();
    s.autoOn = view.autoOnTicked();
    s.autoOff = view.autoOffTicked();
    return s;
}

} // namespace kadenzo
