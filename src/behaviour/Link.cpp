#include "behaviour/Link.h"

#include "behaviour/Config.h"
#include "behaviour/ControlSets.h"
#include "behaviour/Guard.h"
#include "protocol/Replies.h"
#include "protocol/SupplyProtocol.h"
#include "sequence/SupplyModels.h"
#include "serial/TCWSerial.h"

namespace kadenzo {

using namespace protocol;

void Link::wire() {
    session_.wire([this] { noReply(); });
    onSignal(c.prompts, &c.idlePollTimer, &WindowTimer::timeout, [this] { idlePoll(); });
    onSignal(c.prompts, &c.manualPollTimer, &WindowTimer::timeout, [this] { manualPoll(); });
}

void Link::tellState(LinkState state, int32_t foundModel, int32_t wantedModel) {
    if (stateTold_ && state == state_ && foundModel_ == foundModel && wantedModel_ == wantedModel)
        return;
    stateTold_ = true;
    state_ = state;
    foundModel_ = foundModel;
    wantedModel_ = wantedModel;
    c.events.linkStateChanged.publish({state, foundModel, wantedModel});
}

void Link::noReply() {
    MainState& st = c.st;
    const bool running = st.stepIndex != -1;
    // A check while the supply is already known to be gone only learns that no reply
    // came: the window shows that already.
    if (waiting_ && !running)
        return;

    // No reply: end whatever runs and return the main window to idle.
    const int32_t step = st.stepIndex;
    MainView& v = c.main;
    c.manualPollTimer.setEnabled(false);
    c.stepTimer.setEnabled(false);
    c.idlePollTimer.setEnabled(false);
    session_.markFault();
    // Start, mode and loop controls on, Send and Stop off, the hidden step buttons on,
    // "+", "-" and the fine adjustment off, the editor, this window's menus and the
    // configuration window on, the idle poll on again.
    applyControlSet(c, ControlSet::LinkTimeout);
    // Nothing is known of the supply now: no reading, and no lamp lit.
    presenter_.showNoReading();
    v.resetProgress();
    v.showStep(" ---");
    v.clearComment();
    st.stepIndex = -1;
    c.idlePollTimer.setEnabled(true);
    // The idle poll watches for the supply's return from now on.
    ++linkEpoch_;
    wrongModel_ = false;
    waiting_ = st.comPort != 0;
    if (waiting_) {
        v.setStatus(std::string(kNoCommsStatus) + kWaitingForReturn);
        tellState(LinkState::Lost);
    } else {
        v.setStatus(kNoPortStatus);
        tellState(LinkState::NoPort);
    }
    if (running) {
        askOffOnReturn_ = session_.outputSeenOn();
        // The runner ends the run there and says so (tellAborted).
        c.events.linkLost.publish({step});
    }
}

void Link::tellAborted(const RunEnded& end, std::string_view outcome) {
    using std::to_string;
    const std::string where = "at step " + to_string(end.step) + " of " + to_string(end.steps) +
                              ", pass " + to_string(end.pass) + " of " + to_string(end.passes);
    const std::string reason =
        end.how == RunEnd::LinkLost ? ": no communication with PSU" : ": stopped";
    // Only what the supply took: a setting whose write failed is not named.
    std::string sent;
    if (!end.volts.empty())
        sent = end.volts + " V";
    if (!end.amps.empty())
        sent += (sent.empty() ? "" : ", ") + end.amps + " A";
    std::string notice =
        "Run aborted " + where + reason + ". " +
        (sent.empty() ? "No setting reached the PSU in this run" : "Last sent: " + sent);
    if (!outcome.empty())
        notice += ". " + std::string(outcome);
    // The status bar holds a short form; the notice says why.
    if (end.how == RunEnd::LinkLost)
        c.main.setStatus("Run aborted " + where + kWaitingForPsu);
    else
        c.main.setStatus("Sequence Aborted " + where);
    c.main.showNotice(notice);
}

void Link::portChosen() {
    MainState& st = c.st;
    ++linkEpoch_;
    waiting_ = false;
    wrongModel_ = false;
    session_.setFault(st.comPort == 0);
    if (st.stepIndex != -1)
        return;
    if (st.comPort == 0) {
        c.main.setStatus(kNoPortStatus);
        tellState(LinkState::NoPort);
    } else if (!session_.suspended()) {
        c.main.setStatus(kWaitingStatus);
    }
}

void Link::checkModel() {
    MainState& st = c.st;
    if (st.comPort == 0 || session_.suspended() || st.stepIndex != -1 || waiting_)
        return;
    const bool fault = session_.fault();
    const std::optional<std::string> reply = session_.askIdentity(st.comPort);
    if (!reply) {
        // No answer: the idle poll finds the supply silent and says so, as it did before.
        session_.setFault(fault);
        return;
    }
    identification_ = *reply;
    st.connectedModel = identifiedModel(*reply);
    if (st.connectedModel != st.selectedModel) {
        showWrongModel();
        return;
    }
    session_.clearFault();
    if (wrongModel_) {
        wrongModel_ = false;
        c.main.setStatus(kWaitingStatus);
        tellState(LinkState::Connected);
    }
}

void Link::identified(int32_t model) {
    c.st.connectedModel = model;
    if (model != c.st.selectedModel)
        showWrongModel();
}

bool Link::watchForReturn() {
    MainState& st = c.st;
    MainView& v = c.main;
    if (waiting_ && v.status() == kSuspendedStatus)
        v.setStatus(std::string(kNoCommsStatus) + kWaitingForReturn);
    session_.markFault();
    // A cheap look first: while the device is absent nothing is opened or sent.
    const int32_t n = st.comPort;
    const std::optional<std::string> reply =
        c.CWSerial1.PortExists(n) ? session_.askIdentity(n) : std::nullopt;
    if (!reply) {
        session_.markFault();
        if (wrongModel_) {
            // The supply of the other model went away: watch for it as for any other.
            wrongModel_ = false;
            waiting_ = true;
            v.setStatus(std::string(kNoCommsStatus) + kWaitingForReturn);
            tellState(LinkState::Lost);
        }
        return false;
    }
    st.connectedModel = identifiedModel(*reply);
    if (st.connectedModel != st.selectedModel) {
        showWrongModel();
        return false;
    }
    waiting_ = false;
    wrongModel_ = false;
    session_.clearFault();
    v.setStatus(kWaitingStatus);
    tellState(LinkState::Reconnected);
    return true;
}

namespace {

std::string modelText(int32_t model) {
    const SupplyModel* m = findSupplyModel(model);
    return m ? m->caption : "unknown model";
}

} // namespace

void Link::showWrongModel() {
    MainState& st = c.st;
    MainView& v = c.main;
    if (!wrongModel_)
        ++linkEpoch_;
    wrongModel_ = true;
    waiting_ = false;
    session_.markFault();
    // Short enough for the status bar.
    v.setStatus(std::string(kMismatchStatus) + ": " + modelText(st.connectedModel) + " found, " +
                modelText(st.selectedModel) + " wanted");
    // Nothing stale: the readouts and lamps say nothing until the models agree.
    presenter_.showNoReading();
    c.presetVolts.setSendEnabled(false);
    c.presetAmps.setSendEnabled(false);
    tellState(LinkState::WrongModel, st.connectedModel, st.selectedModel);
}

void Link::askOutputOff(const SupplyStatus& status) {
    askOffOnReturn_ = false;
    if (!status.outputValid || !status.outputOn)
        return;
    // What the supply holds now: the run may have been cut before a setting it sent
    // arrived. A missing reply loses the link again, and the question waits for the
    // next return; a reply of another form is no setting to quote.
    const std::optional<std::string> volts = session_.query(kVoltsSetQuery, kStatusReplyBytes);
    const std::optional<std::string> amps =
        volts ? session_.query(kAmpsSetQuery, kStatusReplyBytes) : std::nullopt;
    if (!amps) {
        askOffOnReturn_ = true;
        return;
    }
    const std::optional<std::string> v = settingOf(*volts, 'V'), a = settingOf(*amps, 'I');
    const std::string held = v && a ? " at " + *v + " V, " + *a + " A"
                                    : std::string(" (its settings could not be read)");
    offAsked_ = true;
    c.prompts.askYesNoThen("The output is still on" + held + ". Switch it off?",
                           [this, epoch = linkEpoch_, takeOvers = takeOvers_](bool off) {
                               outputOffAnswered(off, epoch, takeOvers);
                           });
}

void Link::outputOffAnswered(bool off, uint64_t linkEpoch, uint64_t takeOvers) {
    MainState& st = c.st;
    offAsked_ = false;
    bool sent = false;
    if (off) {
        // The polls went on while the question was open. A run started or ON/OFF pressed
        // meanwhile has taken the supply over: its state is the user's now. A link lost
        // (or suspended) meanwhile leaves the output as it is, and the question comes
        // again when the supply answers.
        if (takeOvers != takeOvers_ || st.stepIndex != -1) {
            c.main.showNotice("The output was not switched off: the PSU was taken over while "
                              "the question was open");
        } else if (linkEpoch != linkEpoch_ || session_.fault() || session_.suspended() ||
                   waiting_ || wrongModel_) {
            askOffOnReturn_ = true;
            c.main.showNotice("The output was not switched off: the link to the PSU changed "
                              "while the question was open. You are asked again when it answers");
        } else if (session_.setOutput(false)) {
            sent = true;
            st.outputOn = false;
            c.main.setLamp(Lamp::Output, false);
        }
    }
    c.events.outputOffAsked.publish({sent});
}

void Link::pollStatus() {
    const SupplyStatus status = session_.pollStatus(c.st.voltsText, c.st.ampsText);
    if (!session_.fault())
        presenter_.present(status);
}

void Link::idlePoll() {
    MainState& st = c.st;
    c.idlePollTimer.setEnabled(false);
    if (session_.suspended()) {
        c.main.setStatus(kSuspendedStatus);
        c.idlePollTimer.setEnabled(true);
        tellState(LinkState::Suspended);
        return;
    }
    // Nothing is sent to a port the user did not choose.
    if (st.comPort == 0) {
        session_.markFault();
        // A first run's welcome says where the port is chosen: it stays until one is.
        if (c.main.status() != kWelcomeStatus)
            c.main.setStatus(kNoPortStatus);
        tellState(LinkState::NoPort);
        c.idlePollTimer.setEnabled(true);
        return;
    }
    if ((waiting_ || wrongModel_) && !watchForReturn()) {
        c.idlePollTimer.setEnabled(true);
        return;
    }

    SupplyStatus status = session_.idleStatus(st.voltsText, st.ampsText);
    if (!session_.fault()) {
        c.presetVolts.setSendEnabled(true);
        c.presetAmps.setSendEnabled(true);
        session_.readSettings(status);
    }
    // A missing reply has shown that already.
    if (!session_.fault()) {
        c.main.setStatus(kWaitingStatus);
        presenter_.present(status);
        tellState(LinkState::Connected);
        if (askOffOnReturn_ && !offAsked_)
            askOutputOff(status);
    }
    c.idlePollTimer.setEnabled(true);
}

void Link::manualPoll() {
    c.manualPollTimer.setEnabled(false);
    // Stop was pressed: its handler comes next and ends the run.
    if (stopAsked_ && stopAsked_())
        return;
    pollStatus();
    if (!session_.fault())
        c.manualPollTimer.setEnabled(true);
}

void Link::identify() {
    MainState& st = c.st;
    MainView& v = c.main;
    if (st.comPort == 0) {
        // No port chosen: none is opened and nothing is sent; Start may be pressed again.
        session_.markFault();
        v.setStatus(kNoPortStatus);
        v.setStartEnabled(true);
        tellState(LinkState::NoPort);
        c.idlePollTimer.setEnabled(true);
        return;
    }
    session_.reopen();
    v.setStatus(kConnectingStatus);
    // The reply is awaited without events: show the text now.
    v.repaintStatus();
    ++takeOvers_;
    st.connectedModel = 0;
    const std::optional<std::string> reply = session_.identify();
    identification_ = reply.value_or(std::string());
    if (!reply) {
        // The idle poll watches for the supply (the time-out has set it so, or it did
        // already); Start may be pressed again.
        v.setStatus(std::string(kNoPsuStatus) + kWaitingForReturn);
        v.setStartEnabled(true);
        c.idlePollTimer.setEnabled(true);
        st.connectedModel = 0;
    } else {
        st.connectedModel = identifiedModel(*reply);
    }
    if (!session_.fault() && st.selectedModel != st.connectedModel) {
        showWrongModel();
        v.setStartEnabled(true);
        // The idle poll asks again until the models agree.
        c.idlePollTimer.setEnabled(true);
    } else if (!session_.fault()) {
        // The user takes the supply over: nothing is left to watch for or to ask.
        waiting_ = false;
        wrongModel_ = false;
        askOffOnReturn_ = false;
        tellState(LinkState::Connected);
    }
}

} // namespace kadenzo
