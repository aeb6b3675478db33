#include "behaviour/Runner.h"

#include "behaviour/ControlSets.h"
#include "behaviour/Guard.h"
#include "behaviour/Link.h"
#include "behaviour/Prompts.h"
#include "behaviour/RunFacts.h"
#include "behaviour/SequenceEditor.h"
#include "behaviour/SupplySession.h"
#include "platform/CountScope.h"
#include "sequence/NumberText.h"
#include "sequence/SequenceTable.h"
#include "sequence/StepCheck.h"
#include "serial/TCWSerial.h"

#include <string>
#include <vector>

namespace kadenzo {
namespace {

constexpr int32_t kShortestStepMs = 100;

// A setting the supply took, with two decimals; nothing when none was.
std::string sentText(const SettingText& sent) {
    return sent.empty() ? std::string() : format42(leadingFloat(sent.str()));
}

} // namespace

void Runner::wire() {
    onSignal(c.prompts, &c.stepTimer, &WindowTimer::timeout, [this] { onStepTimer(); });
    // The supply stopped answering during a run: the run ends there.
    c.events.linkLost.subscribe([this](const LinkLost& e) {
        const RunEnded end = endForLostLink(e.step);
        c.link->tellAborted(end, {});
        c.events.runEnded.publish(end);
    });
    c.link->skipManualPollWhen([this] { return stopAsked(); });
}

void Runner::tellStart(RunMode mode, int32_t stepMs) {
    pass_ = 1;
    int32_t passes = 1;
    if (settings_.loop) {
        try {
            passes = strToInt(settings_.passes);
        } catch (const ConversionError&) {
        }
    }
    passes_ = passes;
    // "Last sent" speaks of this run only.
    c.st.sentVolts = std::string_view();
    c.st.sentAmps = std::string_view();
    RunStarted e{mode, passes, c.runTable->stepCount(), stepMs, settings_.loop};
    e.autoOn = settings_.autoOn;
    e.autoOff = settings_.autoOff;
    e.sequenceFile = c.editor ? c.editor->sequenceFile() : std::string();
    e.sequenceSha256 = sequenceSha256(*c.runTable, c.st.selectedModel);
    e.identification = c.link ? c.link->identification() : std::string();
    e.port = portText(c.st.comPort, c.CWSerial1.PortDevice(c.st.comPort));
    e.lineEnd = lineEndName(c.st.lineEndMode);
    e.model = modelCaption(c.st.selectedModel);
    c.events.runStarted.publish(e);
}

RunEnded Runner::endEvent(RunEnd how, int32_t step) const {
    return {
        how, step, pass_, lastStep_, passes_, sentText(c.st.sentVolts), sentText(c.st.sentAmps)};
}

void Runner::tellEnd(RunEnd how, int32_t step) {
    c.events.runEnded.publish(endEvent(how, step));
}

void Runner::start() {
    MainView& v = c.main;
    if (runPlaying())
        return;
    if (c.session->suspended()) {
        v.setStatus(kSuspendedStatus);
        c.idlePollTimer.setEnabled(true);
        return;
    }
    if (!tableCanRun())
        return;
    v.setStartEnabled(false);
    if (settings_.loop) {
        if (settings_.passes.empty()) {
            settings_.passes = "1";
            v.setPassesText("1");
        }
        int32_t passes = 0;
        try {
            passes = strToInt(settings_.passes);
        } catch (const ConversionError& e) {
            // A pass count that is no 32-bit whole number: say so and do not start.
            v.setStartEnabled(true);
            c.prompts.exception(e.what());
            return;
        }
        if (passes < 1) {
            settings_.passes = "1";
            v.setPassesText("1");
            passes = 1;
        }
        loopsLeft_ = passes - 1;
    } else {
        loopsLeft_ = 0;
    }
    if (settings_.mode == RunChoice::Manual)
        manual_.begin();
    if (settings_.mode == RunChoice::Automatic)
        beginAutoRun();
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
    const std::string& t = settings_.stepTime;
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

void Runner::beginAutoRun() {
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
    if (c.session->fault() || stopAsked_)
        return;
    v.setStatus(kRunningStatus);
    display_.showPassNumber(settings_, loopsLeft_);
    tellStart(RunMode::Automatic, stepMs);
    sendFirstStep();
    // A time-out in the first step's poll has already put the window back to idle
    // (stepIndex -1): the run ends there, with nothing locked and no timer armed.
    if (c.session->fault() || st.stepIndex < 1)
        return;
    if (tooShort) {
        settings_.stepTime = intToText(kShortestStepMs);
        v.setStepTimeText(settings_.stepTime);
    }
    applyControlSet(c, ControlSet::AutomaticStart);
    schedule_.begin(stepMs);
    schedule_.arm(c.stepTimer);
}

// The hidden buttons skip Start's own steps, but Start is off during every run, so
// that no second start can come on top of this one.
void Runner::startManualRun() {
    if (runPlaying() || !tableCanRun())
        return;
    c.main.setStartEnabled(false);
    manual_.begin();
}

void Runner::startAutoRun() {
    if (runPlaying() || !tableCanRun())
        return;
    c.main.setStartEnabled(false);
    beginAutoRun();
}

void Runner::sendFirstStep() {
    MainView& v = c.main;
    MainState& st = c.st;
    SequenceTable& table = *c.runTable;
    st.stepIndex = 1;
    lastStep_ = table.RowCount() - 1;
    v.showStep(intToText(st.stepIndex));
    v.setProgressRange(0, lastStep_);
    v.setProgress(st.stepIndex);
    table.setCurrentRow(st.stepIndex);
    c.session->sendLineEnd();
    schedule_.firstStepSent();
    sendStep(1);
    if (settings_.autoOn)
        c.session->setOutput(true);
    display_.showComment();
    c.link->pollStatus();
}

void Runner::sendStep(int32_t k) {
    MainState& st = c.st;
    SequenceTable& table = *c.runTable;
    display_.showStep(k);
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

void Runner::onStepTimer() {
    // A message box shown inside a tick (the grid's row move checks the cell it leaves)
    // runs its own event loop, which delivers a tick falling due meanwhile. Ticks never
    // overlap: such a tick comes once, right after the one in progress.
    if (inTick_) {
        tickPending_ = true;
        return;
    }
    const CountScope scope(inTick_);
    do {
        tickPending_ = false;
        tick();
    } while (tickPending_ && c.st.stepIndex >= 1 && c.stepTimer.enabled());
    tickPending_ = false;
}

void Runner::tick() {
    MainState& st = c.st;
    if (st.stepIndex < 1 || stopAsked_) {
        // No run to advance (a tick left over from one that has ended), or Stop was
        // pressed and its handler comes next.
        c.stepTimer.setEnabled(false);
        return;
    }
    SequenceTable& table = *c.runTable;
    schedule_.tick();
    display_.showPassNumber(settings_, loopsLeft_);
    for (;;) {
        schedule_.arm(c.stepTimer);
        c.main.setStepUpEnabled(false);
        if (st.stepIndex <= lastStep_) {
            if (table.RowCount() > 2)
                ++st.stepIndex;
            sendStep(st.stepIndex);
            display_.showComment();
            c.link->pollStatus();
            // A time-out ends the run here: the link's handler has already put the
            // window back to idle (stepIndex -1, timers stopped). Nothing more is sent.
            if (c.session->fault())
                return;
        }
        if (st.stepIndex == lastStep_ && !stopAsked_) {
            // The last step of the pass goes out once more.
            sendStep(st.stepIndex);
            display_.showComment();
            c.link->pollStatus();
            if (c.session->fault())
                return;
            ++st.stepIndex;
        } else if (st.stepIndex > lastStep_) {
            if (loopsLeft_ != 0 && table.RowCount() > 2) {
                // The next pass starts at once, within this tick.
                --loopsLeft_;
                ++pass_;
                display_.showPassNumber(settings_, loopsLeft_);
                st.stepIndex = 0;
                continue;
            }
            completeAutoRun();
        }
        break;
    }
    if (st.stepIndex < lastStep_ && st.stepIndex != -1)
        c.stepTimer.setEnabled(true);
}

void Runner::completeAutoRun() {
    MainView& v = c.main;
    MainState& st = c.st;
    const int32_t step = lastStep_;
    applyControlSet(c, ControlSet::AutomaticCompletion);
    v.clearComment();
    display_.clear();
    if (!c.session->fault())
        v.setStatus(kCompleteStatus);
    resetRunControls();
    c.manualPollTimer.setEnabled(false);
    c.stepTimer.setEnabled(false);
    st.stepIndex = -1;
    if (settings_.autoOff)
        c.session->setOutput(false);
    c.idlePollTimer.setEnabled(true);
    tellEnd(RunEnd::Completed, step);
}

void Runner::resetRunControls() {
    c.manualPollTimer.setEnabled(false);
    c.stepTimer.setEnabled(false);
    applyControlSet(c, ControlSet::AutomaticCompletion);
    c.session->clearFault();
    display_.clear();
}

void Runner::stop() {
    MainView& v = c.main;
    MainState& st = c.st;
    stopAsked_ = false;
    const int32_t step = st.stepIndex;
    c.manualPollTimer.setEnabled(false);
    c.stepTimer.setEnabled(false);
    c.idlePollTimer.setEnabled(true);
    applyControlSet(c, ControlSet::Stop);
    v.clearComment();
    v.setStatus("Sequence Aborted");
    c.session->clearFault();
    st.stepIndex = -1;
    display_.clear();
    if (step == -1)
        return;
    RunEnded end = endEvent(RunEnd::Stopped, step);
    end.programClosed = closing_;
    // "Auto DC OFF" ticked switches the output off however the run ends by the user's hand.
    std::string outcome;
    if (settings_.autoOff && !c.session->suspended()) {
        if (c.session->setOutput(false)) {
            st.outputOn = false;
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
    stop();
    closing_ = false;
}

void Runner::chooseManual() {
    c.main.showManualChosen();
}

void Runner::chooseAuto() {
    // The unit of the step time comes back with the step time.
    c.main.showAutoChosen();
}

void Runner::digitsOnly(char16_t& key) {
    if (!((key >= u'0' && key <= u'9') || key == 8))
        key = 0;
}

} // namespace kadenzo
