// Manual runs: the start, "+" and "-", and the completion.
#include "behaviour/ControlSets.h"
#include "behaviour/Link.h"
#include "behaviour/Runner.h"

namespace kadenzo {

void Runner::StartManualRun() {
    MainState& st = c.st;
    c.idlePollTimer.setEnabled(false);
    stopAsked_ = false;
    c.link->identify();
    if (st.commsFault || stopAsked_)
        return;
    applyControlSet(c, ControlSet::ManualStart);
    c.main.setStatus(kRunningStatus);
    showPassNumber();
    tellStart(RunMode::Manual);
    st.commsFault = 0;
    SendFirstStep();
    // A time-out in the first step's poll has ended the run already: no poll is armed.
    if (st.commsFault || st.stepIndex < 1)
        return;
    c.manualPollTimer.setEnabled(true);
}

// The hidden buttons skip Start's own steps, but Start is off during every run, so
// that no second start can come on top of this one.
void Runner::Button6Click() {
    if (runPlaying() || !tableCanRun())
        return;
    c.main.setStartEnabled(false);
    StartManualRun();
}

void Runner::Button7Click() {
    if (runPlaying() || !tableCanRun())
        return;
    c.main.setStartEnabled(false);
    StartAutoRun();
}

void Runner::Button3Click() {
    MainView& v = c.main;
    MainState& st = c.st;
    if (st.stepIndex < 1 || stopAsked_)
        return; // no manual run, or Stop comes next
    for (;;) {
        v.setStepUpEnabled(false);
        c.manualPollTimer.setEnabled(false);
        v.setStepDownEnabled(true);
        ++st.stepIndex;
        if (st.stepIndex <= st.lastStep) {
            SendStep(st.stepIndex);
            showComment();
        }
        c.manualPollTimer.setEnabled(true);
        v.setStepUpEnabled(true);
        if (st.stepIndex <= st.lastStep)
            return;
        if (st.loopsLeft == 0)
            break;
        // Past the last step with passes left: this press sends step 1 of the next pass.
        --st.loopsLeft;
        ++pass_;
        showPassNumber();
        st.stepIndex = 0;
    }
    completeManualRun();
}

void Runner::completeManualRun() {
    MainView& v = c.main;
    MainState& st = c.st;
    applyControlSet(c, ControlSet::ManualCompletion);
    v.clearComment();
    clearDisplays();
    v.setStatus(kCompleteStatus);
    if (v.autoOffTicked())
        c.session->setOutput(false);
    st.stepIndex = -1;
    c.idlePollTimer.setEnabled(true);
    tellEnd(RunEnd::Completed, st.lastStep);
}

void Runner::Button4Click() {
    MainView& v = c.main;
    MainState& st = c.st;
    if (st.stepIndex < 1 || stopAsked_)
        return; // no manual run, or Stop comes next
    v.setStepDownEnabled(false);
    c.manualPollTimer.setEnabled(false);
    if (st.stepIndex > 1) {
        --st.stepIndex;
        SendStep(st.stepIndex);
        showComment();
    }
    c.manualPollTimer.setEnabled(true);
    v.setStepDownEnabled(true);
}

} // namespace kadenzo
