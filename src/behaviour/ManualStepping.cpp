#include "behaviour/ManualStepping.h"

#include "behaviour/ControlSets.h"
#include "behaviour/Link.h"
#include "behaviour/Runner.h"
#include "behaviour/SupplySession.h"

namespace kadenzo {

void ManualStepping::begin() {
    MainState& st = c.st;
    c.idlePollTimer.setEnabled(false);
    r.stopAsked_ = false;
    c.link->identify();
    if (c.session->fault() || r.stopAsked_)
        return;
    applyControlSet(c, ControlSet::ManualStart);
    c.main.setStatus(kRunningStatus);
    r.display_.showPassNumber(r.settings_, r.loopsLeft_);
    r.tellStart(RunMode::Manual);
    c.session->clearFault();
    r.sendFirstStep();
    // A time-out in the first step's poll has ended the run already: no poll is armed.
    if (c.session->fault() || st.stepIndex < 1)
        return;
    c.manualPollTimer.setEnabled(true);
}

void ManualStepping::stepUp() {
    MainView& v = c.main;
    MainState& st = c.st;
    if (st.stepIndex < 1 || r.stopAsked_)
        return; // no manual run, or Stop comes next
    for (;;) {
        v.setStepUpEnabled(false);
        c.manualPollTimer.setEnabled(false);
        v.setStepDownEnabled(true);
        ++st.stepIndex;
        if (st.stepIndex <= r.lastStep_) {
            r.sendStep(st.stepIndex);
            r.display_.showComment();
        }
        c.manualPollTimer.setEnabled(true);
        v.setStepUpEnabled(true);
        if (st.stepIndex <= r.lastStep_)
            return;
        if (r.loopsLeft_ == 0)
            break;
        // Past the last step with passes left: this press sends step 1 of the next pass.
        --r.loopsLeft_;
        ++r.pass_;
        r.display_.showPassNumber(r.settings_, r.loopsLeft_);
        st.stepIndex = 0;
    }
    complete();
}

void ManualStepping::stepDown() {
    MainView& v = c.main;
    MainState& st = c.st;
    if (st.stepIndex < 1 || r.stopAsked_)
        return; // no manual run, or Stop comes next
    v.setStepDownEnabled(false);
    c.manualPollTimer.setEnabled(false);
    if (st.stepIndex > 1) {
        --st.stepIndex;
        r.sendStep(st.stepIndex);
        r.display_.showComment();
    }
    c.manualPollTimer.setEnabled(true);
    v.setStepDownEnabled(true);
}

void ManualStepping::complete() {
    MainView& v = c.main;
    MainState& st = c.st;
    applyControlSet(c, ControlSet::ManualCompletion);
    v.clearComment();
    r.display_.clear();
    v.setStatus(kCompleteStatus);
    if (r.settings_.autoOff)
        c.session->setOutput(false);
    st.stepIndex = -1;
    c.idlePollTimer.setEnabled(true);
    r.tellEnd(RunEnd::Completed, r.lastStep_);
}

} // namespace kadenzo
