#include "behaviour/Runner.h"

#include "behaviour/ControlSets.h"
#include "behaviour/FlagScope.h"
#include "behaviour/Guard.h"
#include "behaviour/Link.h"
#include "behaviour/Prompts.h"
#include "behaviour/RunFacts.h"
#include "behaviour/SequenceEditor.h"
#include "sequence/NumberText.h"
#include "sequence/SequenceTable.h"
#include "sequence/StepCheck.h"
#include "serial/TCWSerial.h"

#include <algorithm>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace kadenzo {
namespace {

constexpr int32_t kShortestStepMs = 100;

// A tick up to this much past its due time still counts as on time (see tick()).
constexpr auto kLateTick = std::chrono::milliseconds(1);
// The step timer counts whole milliseconds: it is armed to fire this much before the due
// time, and the tick waits out the rest itself.
constexpr auto kTimerLead = std::chrono::milliseconds(2);

// A setting the supply took, with two decimals; nothing when none was.
std::string sentText(const SettingText& sent) {
    return sent.empty() ? std::string() : format42(leadingFloat(sent.str()));
}

bool digitOrBackspace(char16_t key) {
    return (key >= u'0' && key <= u'9') || key == 8;
}

} // namespace

void Runner::wire() {
    onSignal(c.prompts, &c.Timer2, &WindowTimer::timeout, [this] { Timer2Timer(); });
    // The supply stopped answering during a run: the run ends there.
    c.events.linkLost.subscribe([this](const LinkLost& e) {
        const RunEnded end = endEvent(RunEnd::LinkLost, e.step);
        c.link->tellAborted(end, {});
        c.events.runEnded.publish(end);
    });
    c.link->skipManualPollWhen([this] { return stopAsked(); });
}

void Runner::tellStart(RunMode mode, int32_t stepMs) {
    pass_ = 1;
    int32_t passes = 1;
    if (c.main.loopTicked()) {
        try {
            passes = strToInt(c.main.passesText());
        } catch (const ConversionError&) {
        }
    }
    passes_ = passes;
    // "Last sent" speaks of this run only.
    c.st.sentVolts = std::string_view();
    c.st.sentAmps = std::string_view();
    RunStarted e{mode, passes, c.runTable->stepCount(), stepMs, c.main.loopTicked()};
    e.autoOn = c.main.autoOnTicked();
    e.autoOff = c.main.autoOffTicked();
    e.sequenceFile = c.editor ? c.editor->sequenceFile() : std::string();
    e.sequenceSha256 = sequenceSha256(*c.runTable, c.st.selectedModel);
    e.identification = c.link ? c.link->identification() : std::string();
    e.port = portText(c.st.comPort, c.CWSerial1.PortDevice(c.st.comPort));
    e.lineEnd = lineEndName(c.st.lineEndMode);
    e.model = modelCaption(c.st.selectedModel);
    c.events.runStarted.publish(e);
}

RunEnded Runner::endEvent(RunEnd how, int32_t step) const {
    return {how,
            step,
            pass_,
            c.st.lastStep,
            passes_,
            sentText(c.st.sentVolts),
            sentText(c.st.sentAmps)};
}

void Runner::tellEnd(RunEnd how, int32_t step) {
    c.events.runEnded.publish(endEvent(how, step));
}

void Runner::showPassNumber() {
    MainView& v = c.main;
    if (!v.loopTicked())
        return;
    // The pass count held a whole number when the run started and only its spin button can
    // change it during the run; should it hold none, the pass number is not shown.
    int32_t passes = 0;
    try {
        passes = strToInt(v.passesText());
    } catch (const ConversionError&) {
        return;
    }
    const long long pass = static_cast<long long>(passes) - c.st.loopsLeft;
    v.setStatus(kLoopStatus + intToText(pass));
}

void Runner::showComment() {
    SequenceTable& table = *c.runTable;
    c.main.showComment(table.cell(CommentColumn, table.currentRow()));
}

void Runner::clearDisplays() {
    MainView& v = c.main;
    v.showVolts(kNoReading);
    v.showAmps(kNoReading);
    v.setProgress(0);
    v.showStep(kNoStep);
}

void Runner::Button8Click() {
    MainView& v = c.main;
    MainState& st = c.st;
    if (runPlaying())
        return;
    if (st.commsSuspended) {
        v.setStatus(kSuspendedStatus);
        c.idlePollTimer.setEnabled(true);
        return;
    }
    if (!tableCanRun())
        return;
    v.setStartEnabled(false);
    if (v.loopTicked()) {
        if (v.passesText().empty())
            v.setPassesText("1");
        int32_t passes = 0;
        try {
            passes = strToInt(v.passesText());
        } catch (const ConversionError& e) {
            // A pass count that is no 32-bit whole number: say so and do not start.
            v.setStartEnabled(true);
            c.prompts.exception(e.what());
            return;
        }
        if (passes < 1) {
            v.setPassesText("1");
            passes = 1;
        }
        st.loopsLeft = passes - 1;
    } else {
        st.loopsLeft = 0;
    }
    if (v.manualChosen())
        StartManualRun();
    if (v.autoChosen())
        StartAutoRun();
}

bool Runner::runPlaying() const {
    // A start clicked a second time before the first one disabled the button reaches the
    // supply's side while that run plays: it must not touch the run.
    return c.st.stepIndex != -1;
}

bool Runner::tableCanRun() {
    // Every step is checked before anything is sent: a run never meets a value the
    // supply must not get, and no cell check of the editor can reject one during it.
    const std::vector<int> bad = unsendableSteps(*c.runTable, c.st.maxVolts, c.st.maxAmps);
    if (bad.empty())
        return true;
    c.prompts.error(startRefusedText(bad, c.st.maxVolts, c.st.maxAmps));
    return false;
}

bool Runner::readStepTime(int32_t& ms, bool& tooShort) {
    const std::string t = c.main.stepTimeText();
    int32_t value = 0;
    if (!t.empty()) {
        try {
            value = strToInt(t);
        } catch (const ConversionError& e) {
            c.main.setStartEnabled(true);
            c.prompts.exception(e.what());
            return false;
        }
    }
    tooShort = value < kShortestStepMs;
    ms = tooShort ? kShortestStepMs : value;
    return true;
}

void Runner::StartAutoRun() {
    MainView& v = c.main;
    MainState& st = c.st;
    // The step time is read before anything is sent: a step time that is no 32-bit
    // whole number refuses the start while the supply is still untouched.
    int32_t stepMs = kShortestStepMs;
    bool tooShort = false;
    if (!readStepTime(stepMs, tooShort))
        return;

    c.idlePollTimer.setEnabled(false);
    v.setOutputSwitchEnabled(true);
    stopAsked_ = false;
    c.link->identify();
    if (st.commsFault || stopAsked_)
        return;
    v.setStatus(kRunningStatus);
    showPassNumber();
    tellStart(RunMode::Automatic, stepMs);
    SendFirstStep();
    // A time-out in the first step's poll has already put the window back to idle
    // (stepIndex -1): the run ends there, with nothing locked and no timer armed.
    if (st.commsFault || st.stepIndex < 1)
        return;
    if (tooShort)
        v.setStepTimeText(intToText(kShortestStepMs));
    applyControlSet(c, ControlSet::AutomaticStart);
    // Step 1 is held one step time from when it was sent, not from here: the first
    // step's poll is part of its step time, as the ticks' polls are part of theirs.
    stepMs_ = stepMs;
    due_ = firstStepAt_ + std::chrono::milliseconds(stepMs_);
    armStepTimer(due_);
}

void Runner::SendFirstStep() {
    MainView& v = c.main;
    MainState& st = c.st;
    SequenceTable& table = *c.runTable;
    st.stepIndex = 1;
    st.lastStep = table.RowCount() - 1;
    v.showStep(intToText(st.stepIndex));
    v.setProgressRange(0, st.lastStep);
    v.setProgress(st.stepIndex);
    table.setCurrentRow(st.stepIndex);
    c.session->sendLineEnd();
    firstStepAt_ = Clock::now();
    SendStep(1);
    if (v.autoOnTicked())
        c.session->setOutput(true);
    showComment();
    c.link->pollStatus();
}

void Runner::SendStep(int32_t k) {
    MainView& v = c.main;
    MainState& st = c.st;
    SequenceTable& table = *c.runTable;
    v.setProgress(k);
    v.showStep(intToText(k));
    table.setCurrentRow(k);
    // The current row is always a step row of the table, so the reads stay inside it.
    // The settings keep at most 9 characters; what they hold is what is sent.
    const int row = table.currentRow();
    st.voltsText = table.cell(VoltsColumn, row);
    const bool volts = c.session->setVolts(st.voltsText);
    st.ampsText = table.cell(AmpsColumn, row);
    const bool amps = c.session->setCurrentLimit(st.ampsText);
    // A step whose writes failed was not applied: nothing says it was.
    if (volts && amps)
        c.events.stepApplied.publish(
            {pass_, k, st.voltsText.str(), st.ampsText.str(), table.cell(CommentColumn, row)});
}

void Runner::armStepTimer(Clock::time_point due) {
    using namespace std::chrono;
    const auto wait = floor<milliseconds>(due - Clock::now() - kTimerLead).count();
    const auto ms = std::clamp<long long>(wait, 0, std::numeric_limits<int>::max());
    WindowTimer& t = c.Timer2;
    t.setEnabled(false);
    t.setInterval(static_cast<int>(ms));
    t.setEnabled(true);
}

void Runner::Timer2Timer() {
    // A message box shown inside a tick (the grid's row move checks the cell it leaves)
    // runs its own event loop, which delivers a tick falling due meanwhile. Ticks never
    // overlap: such a tick comes once, right after the one in progress.
    if (inTick_) {
        tickPending_ = true;
        return;
    }
    const FlagScope scope(inTick_);
    do {
        tickPending_ = false;
        tick();
    } while (tickPending_ && c.st.stepIndex >= 1 && c.Timer2.enabled());
    tickPending_ = false;
}

void Runner::tick() {
    MainState& st = c.st;
    if (st.stepIndex < 1 || stopAsked_) {
        // No run to advance (a tick left over from one that has ended), or Stop was
        // pressed and its handler comes next.
        c.Timer2.setEnabled(false);
        return;
    }
    SequenceTable& table = *c.runTable;

    // The timer fires a little before the step is due (it counts whole milliseconds);
    // the rest is waited out here, so that no step is cut short.
    Clock::time_point now = Clock::now();
    if (now < due_ && due_ - now <= kTimerLead + std::chrono::milliseconds(1)) {
        std::this_thread::sleep_until(due_);
        now = Clock::now();
    }
    showPassNumber();
    // Restart the step timer for the next tick. A tick on time (up to kLateTick past its
    // due time) keeps the schedule: the next one is due one step time after this one was
    // due, so nothing adds up over a run. A later tick, or one run by hand before it was
    // due, starts the schedule anew from now: lateness is not made up by cutting the next
    // step short.
    const auto late = now - due_;
    const bool onTime = late >= std::chrono::milliseconds(0) && late <= kLateTick;
    due_ = (onTime ? due_ : now) + std::chrono::milliseconds(stepMs_);
    for (;;) {
        armStepTimer(due_);
        c.main.setStepUpEnabled(false);
        if (st.stepIndex <= st.lastStep) {
            if (table.RowCount() > 2)
                ++st.stepIndex;
            SendStep(st.stepIndex);
            showComment();
            c.link->pollStatus();
            // A time-out ends the run here: the link's handler has already put the
            // window back to idle (stepIndex -1, timers stopped). Nothing more is sent.
            if (st.commsFault)
                return;
        }
        if (st.stepIndex == st.lastStep && !stopAsked_) {
            // The last step of the pass goes out once more.
            SendStep(st.stepIndex);
            showComment();
            c.link->pollStatus();
            if (st.commsFault)
                return;
            ++st.stepIndex;
        } else if (st.stepIndex > st.lastStep) {
            if (st.loopsLeft != 0 && table.RowCount() > 2) {
                // The next pass starts at once, within this tick.
                --st.loopsLeft;
                ++pass_;
                showPassNumber();
                st.stepIndex = 0;
                continue;
            }
            completeAutoRun();
        }
        break;
    }
    if (st.stepIndex < st.lastStep && st.stepIndex != -1)
        c.Timer2.setEnabled(true);
}

void Runner::completeAutoRun() {
    MainView& v = c.main;
    MainState& st = c.st;
    const int32_t step = st.lastStep;
    applyControlSet(c, ControlSet::AutomaticCompletion);
    v.clearComment();
    clearDisplays();
    if (!st.commsFault)
        v.setStatus(kCompleteStatus);
    ResetRunControls();
    c.manualPollTimer.setEnabled(false);
    c.Timer2.setEnabled(false);
    st.stepIndex = -1;
    if (v.autoOffTicked())
        c.session->setOutput(false);
    c.idlePollTimer.setEnabled(true);
    tellEnd(RunEnd::Completed, step);
}

void Runner::ResetRunControls() {
    c.manualPollTimer.setEnabled(false);
    c.Timer2.setEnabled(false);
    applyControlSet(c, ControlSet::AutomaticCompletion);
    c.st.commsFault = 0;
    clearDisplays();
}

void Runner::Button5Click() {
    MainView& v = c.main;
    MainState& st = c.st;
    stopAsked_ = false;
    const int32_t step = st.stepIndex;
    c.manualPollTimer.setEnabled(false);
    c.Timer2.setEnabled(false);
    c.idlePollTimer.setEnabled(true);
    applyControlSet(c, ControlSet::Stop);
    v.clearComment();
    v.setStatus("Sequence Aborted");
    st.commsFault = 0;
    st.stepIndex = -1;
    clearDisplays();
    if (step == -1)
        return;
    RunEnded end = endEvent(RunEnd::Stopped, step);
    end.programClosed = closing_;
    // "Auto DC OFF" ticked switches the output off however the run ends by the user's hand.
    std::string outcome;
    if (v.autoOffTicked() && !st.commsSuspended) {
        if (c.session->setOutput(false)) {
            st.outputOn = 0;
            outcome = "The output was switched off";
        } else {
            outcome = "\"OFF\" did not reach the PSU: its output may still be on";
        }
    }
    // Closing needs no notice: the program is going.
    if (!closing_)
        c.link->tellAborted(end, outcome);
    c.events.runEnded.publish(end);
}

void Runner::stopForClose() {
    closing_ = true;
    Button5Click();
    closing_ = false;
}

void Runner::RadioButton1Click() {
    c.main.showManualChosen();
}

void Runner::RadioButton2Click() {
    // The unit of the step time comes back with the step time.
    c.main.showAutoChosen();
}

void Runner::Edit7KeyPress(char16_t& key) {
    if (!digitOrBackspace(key))
        key = 0;
}

void Runner::Edit8KeyPress(char16_t& key) {
    if (!digitOrBackspace(key))
        key = 0;
}

} // namespace kadenzo
