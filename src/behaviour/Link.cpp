#include "behaviour/Link.h"

#include "behaviour/Config.h"
#include "behaviour/ControlSets.h"
#include "behaviour/FlagScope.h"
#include "behaviour/Guard.h"
#include "behaviour/Runner.h"
#include "protocol/Replies.h"
#include "protocol/SupplyProtocol.h"
#include "sequence/NumberText.h"
#include "sequence/SupplyModels.h"
#include "serial/TCWSerial.h"

namespace kadenzo {

using namespace protocol;

void Link::wire() {
    c.CWSerial1.OnError = [this](TCWSerial& s, int32_t code, const std::string& msg) {
        CWSerial1Error(s, code, msg);
    };
    // The data-ready and write-complete events play no part: every read is made at once.
    c.CWSerial1.OnDataReady = [] {};
    c.CWSerial1.OnWriteComplete = [] {};
    onSignal(c.prompts, &c.Timer3, &WindowTimer::timeout, [this] { Timer3Timer(); });
    onSignal(c.prompts, &c.Timer1, &WindowTimer::timeout, [this] { Timer1Timer(); });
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

void Link::SendLineEnd() {
    if (const std::string_view end = lineEnd(c.st.lineEndMode); !end.empty())
        c.CWSerial1.PortWrite(end);
}

void Link::CWSerial1Error(TCWSerial&, int32_t errorCode, const std::string&) {
    MainState& st = c.st;
    ++linkErrors_;
    st.commsFault = 0;
    st.lastLinkError = errorCode;
    if (errorCode != serr::Timeout)
        return;
    // A run's query missed once: it is asked again before the link counts as lost.
    if (firstTry_) {
        missed_ = true;
        st.commsFault = 1;
        return;
    }

    const bool running = st.stepIndex != -1;
    // A probe, or a check while the supply is already known to be gone, only learns
    // that no reply came: the window shows that already.
    if (quiet_ || (waiting_ && !running)) {
        st.commsFault = 1;
        return;
    }

    // No reply: end whatever runs and return the main window to idle.
    const int32_t step = st.stepIndex;
    MainView& v = c.main;
    c.Timer1.setEnabled(false);
    c.stepTimer.setEnabled(false);
    c.Timer3.setEnabled(false);
    st.commsFault = 1;
    // Start, mode and loop controls on, Send and Stop off, the hidden step buttons on,
    // "+", "-" and the fine adjustment off, the editor, this window's menus and the
    // configuration window on, Timer3 on again.
    applyControlSet(c, ControlSet::LinkTimeout);
    // Nothing is known of the supply now: no reading, and no lamp lit.
    v.showVolts(kNoReading);
    v.showAmps(kNoReading);
    v.setLamp(Lamp::Output, false);
    v.setLamp(Lamp::CurrentLimit, false);
    v.resetProgress();
    v.showStep(" ---");
    v.clearComment();
    st.stepIndex = -1;
    c.Timer3.setEnabled(true);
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
        const RunEnded end = c.runner ? c.runner->endForLostLink(step)
                                      : RunEnded{RunEnd::LinkLost, step, 0, 0, 0, {}, {}};
        askOffOnReturn_ = outputSeenOn_;
        tellAborted(end, {});
        c.events.runEnded.publish(end);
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
    st.commsFault = st.comPort == 0 ? 1 : 0;
    if (st.stepIndex != -1)
        return;
    if (st.comPort == 0) {
        c.main.setStatus(kNoPortStatus);
        tellState(LinkState::NoPort);
    } else if (!st.commsSuspended) {
        c.main.setStatus(kWaitingStatus);
    }
}

void Link::checkModel() {
    MainState& st = c.st;
    if (st.comPort == 0 || st.commsSuspended || st.stepIndex != -1 || waiting_)
        return;
    const int32_t fault = st.commsFault;
    const std::optional<std::string> reply = askIdentity(st.comPort);
    if (!reply) {
        // No answer: the idle poll finds the supply silent and says so, as it did before.
        st.commsFault = fault;
        return;
    }
    identification_ = *reply;
    st.connectedModel = identifiedModel(*reply);
    if (st.connectedModel != st.selectedModel) {
        showWrongModel();
        return;
    }
    st.commsFault = 0;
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

std::optional<std::string> Link::askIdentity(int32_t n) {
    MainState& st = c.st;
    TCWSerial& port = c.CWSerial1;
    const FlagScope quiet(quiet_);
    port.PortReset();
    port.ComPort = static_cast<int16_t>(n);
    st.lastLinkError = 0;
    port.PortConfigure();
    if (st.lastLinkError != 0) {
        st.commsFault = 1;
        return std::nullopt;
    }
    st.commsFault = 0;
    SendLineEnd();
    sendCommand(kIdentify);
    std::string reply = port.PortRead(kIdnReplyBytes);
    if (st.commsFault)
        return std::nullopt;
    return reply;
}

bool Link::watchForReturn() {
    MainState& st = c.st;
    MainView& v = c.main;
    if (waiting_ && v.status() == kSuspendedStatus)
        v.setStatus(std::string(kNoCommsStatus) + kWaitingForReturn);
    st.commsFault = 1;
    // A cheap look first: while the device is absent nothing is opened or sent.
    const int32_t n = st.comPort;
    const std::optional<std::string> reply =
        c.CWSerial1.PortExists(n) ? askIdentity(n) : std::nullopt;
    if (!reply) {
        st.commsFault = 1;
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
    st.commsFault = 0;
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
    st.commsFault = 1;
    // Short enough for the status bar.
    v.setStatus(std::string(kMismatchStatus) + ": " + modelText(st.connectedModel) + " found, " +
                modelText(st.selectedModel) + " wanted");
    // Nothing stale: the readouts and lamps say nothing until the models agree.
    v.showVolts(kNoReading);
    v.showAmps(kNoReading);
    v.setLamp(Lamp::Output, false);
    v.setLamp(Lamp::CurrentLimit, false);
    c.presetVolts.setSendEnabled(false);
    c.presetAmps.setSendEnabled(false);
    tellState(LinkState::WrongModel, st.connectedModel, st.selectedModel);
}

void Link::askOutputOff(const SupplyStatus& status) {
    MainState& st = c.st;
    askOffOnReturn_ = false;
    if (!status.outputValid || !status.outputOn)
        return;
    // What the supply holds now: the run may have been cut before a setting it sent
    // arrived. A missing reply loses the link again, and the question waits for the
    // next return; a reply of another form is no setting to quote.
    const std::string volts = query(kVoltsSetQuery, kStatusReplyBytes);
    const std::string amps =
        st.commsFault ? std::string() : query(kAmpsSetQuery, kStatusReplyBytes);
    if (st.commsFault) {
        askOffOnReturn_ = true;
        return;
    }
    const std::optional<std::string> v = settingOf(volts, 'V'), a = settingOf(amps, 'I');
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
        } else if (linkEpoch != linkEpoch_ || st.commsFault || st.commsSuspended || waiting_ ||
                   wrongModel_) {
            askOffOnReturn_ = true;
            c.main.showNotice("The output was not switched off: the link to the PSU changed "
                              "while the question was open. You are asked again when it answers");
        } else if (sendCommand(kOutputOff)) {
            sent = true;
            st.outputOn = 0;
            c.main.setLamp(Lamp::Output, false);
        }
    }
    c.events.outputOffAsked.publish({sent});
}

bool Link::sendCommand(std::string_view command, std::string_view value) {
    const uint64_t errors = linkErrors_;
    for (const std::string& bytes : commandWrites(command, value, c.st.lineEndMode))
        c.CWSerial1.PortWrite(bytes);
    const bool arrived = linkErrors_ == errors;
    if (arrived && (command == kSetVolts || command == kSetAmps)) {
        (command == kSetVolts ? c.st.sentVolts : c.st.sentAmps) = value;
        c.events.settingSent.publish({command == kSetVolts, std::string(value)});
    }
    return arrived;
}

std::string Link::query(std::string_view command, int32_t count) {
    MainState& st = c.st;
    if (st.stepIndex == -1 || quiet_) {
        sendCommand(command);
        return c.CWSerial1.PortRead(count);
    }
    // During a run one glitch (a reply cut short, or later than the time-out) does not
    // end it: the same query is asked once more.
    missed_ = false;
    std::string reply;
    {
        const FlagScope first(firstTry_);
        sendCommand(command);
        reply = c.CWSerial1.PortRead(count);
    }
    if (!missed_)
        return reply;
    missed_ = false;
    st.commsFault = 0;
    c.events.queryRetried.publish({std::string(command)});
    sendCommand(command);
    return c.CWSerial1.PortRead(count);
}

void Link::takeOutputReply(const std::string& reply, SupplyStatus& status) {
    SupplyStatus told;
    parseOutputReply(reply, told);
    if (!told.outputValid)
        return;
    status.outputValid = true;
    status.outputOn = told.outputOn;
    outputSeenOn_ = told.outputOn;
    // A reply cut short by a lost link lights no lamp: the lamps are dark without a link.
    if (!c.st.commsFault)
        c.main.setLamp(Lamp::Output, told.outputOn);
    c.st.outputOn = told.outputOn ? 1 : 0;
}

void Link::takeModeReply(const std::string& reply, SupplyStatus& status) {
    SupplyStatus told;
    parseModeReply(reply, told);
    if (!told.regulationValid)
        return;
    const bool limit = told.regulation == Regulation::ConstantCurrent;
    status.regulationValid = true;
    status.regulation = told.regulation;
    if (!c.st.commsFault)
        c.main.setLamp(Lamp::CurrentLimit, limit);
    c.st.currentLimit = limit ? 1 : 0;
}

void Link::showVolts(SupplyStatus& status, std::string_view text, bool measured) {
    c.main.showVolts(text);
    status.voltsValid = true;
    status.voltsMeasured = measured;
    status.voltsText = std::string(text);
    status.volts = leadingFloat(text);
}

void Link::showAmps(SupplyStatus& status, std::string_view text, bool measured) {
    c.main.showAmps(text);
    status.ampsValid = true;
    status.ampsMeasured = measured;
    status.ampsText = std::string(text);
    status.amps = leadingFloat(text);
}

void Link::publishReading(const SupplyStatus& status) {
    c.events.readingTaken.publish(
        {status, std::chrono::steady_clock::now(), std::chrono::system_clock::now()});
}

void Link::PollStatus() {
    SupplyStatus status;
    pollStatus(status);
    if (!c.st.commsFault)
        publishReading(status);
}

void Link::pollStatus(SupplyStatus& status) {
    MainState& st = c.st;
    // Without a link (a fault, or no reply now) the output counts as on, so that ON/OFF
    // sends "OFF". A reply that came is taken only in its expected form.
    if (st.commsFault) {
        st.outputOn = 1;
        return;
    }
    const std::string out = query(kOutputQuery, kStatusReplyBytes);
    if (st.commsFault)
        st.outputOn = 1;
    takeOutputReply(out, status);
    if (!st.commsFault)
        takeModeReply(query(kModeQuery, kModeReplyBytes), status);
    if (st.commsFault)
        return;

    // The setting texts are shown with two decimals. A reading is shown only when its
    // reply came: after a time-out the readouts keep the ". . ." of the error handling,
    // since a reply cut short is no reading.
    if (st.currentLimit == 0) {
        st.voltsText = format42(leadingFloat(st.voltsText));
        showVolts(status, st.voltsText, false);
        if (st.outputOn == 1) {
            const std::string amps = query(kAmpsReadQuery, kStatusReplyBytes);
            if (!st.commsFault)
                showAmps(status, readoutText(amps), true);
        } else {
            st.ampsText = format42(leadingFloat(st.ampsText));
            showAmps(status, st.ampsText, false);
        }
    } else {
        st.ampsText = st.outputOn == 1 ? format32(leadingFloat(st.ampsText))
                                       : format42(leadingFloat(st.ampsText));
        showAmps(status, st.ampsText, false);
        const std::string volts = query(kVoltsReadQuery, kStatusReplyBytes);
        if (!st.commsFault)
            showVolts(status, readoutText(volts), true);
    }
}

void Link::Timer3Timer() {
    MainState& st = c.st;
    c.Timer3.setEnabled(false);
    if (st.commsSuspended) {
        c.main.setStatus(kSuspendedStatus);
        c.Timer3.setEnabled(true);
        tellState(LinkState::Suspended);
        return;
    }
    // Nothing is sent to a port the user did not choose.
    if (st.comPort == 0) {
        st.commsFault = 1;
        // A first run's welcome says where the port is chosen: it stays until one is.
        if (c.main.status() != kWelcomeStatus)
            c.main.setStatus(kNoPortStatus);
        tellState(LinkState::NoPort);
        c.Timer3.setEnabled(true);
        return;
    }
    if ((waiting_ || wrongModel_) && !watchForReturn()) {
        c.Timer3.setEnabled(true);
        return;
    }

    SupplyStatus status;
    st.commsFault = 0;
    const std::string out = query(kOutputQuery, kStatusReplyBytes);
    if (!st.commsFault) {
        takeOutputReply(out, status);
        // The character test is made on whatever the read returned, reply or not.
        takeModeReply(query(kModeQuery, kModeReplyBytes), status);
        if (!st.commsFault)
            c.main.setStatus(kWaitingStatus);
    }

    pollStatus(status);

    if (!st.commsFault) {
        c.presetVolts.setSendEnabled(true);
        c.presetAmps.setSendEnabled(true);
        if (st.currentLimit == 1 || st.outputOn == 0) {
            const std::string amps = query(kAmpsSetQuery, kStatusReplyBytes);
            if (!st.commsFault)
                showAmps(status, readoutText(amps), true);
        }
        // The exchange stops at the first missing reply.
        if (st.currentLimit == 0 && !st.commsFault) {
            const std::string volts = query(kVoltsSetQuery, kStatusReplyBytes);
            if (!st.commsFault)
                showVolts(status, readoutText(volts), true);
        }
    }
    if (!st.commsFault) {
        tellState(LinkState::Connected);
        publishReading(status);
        if (askOffOnReturn_ && !offAsked_)
            askOutputOff(status);
    }
    c.Timer3.setEnabled(true);
}

void Link::Timer1Timer() {
    c.Timer1.setEnabled(false);
    // Stop was pressed: its handler comes next and ends the run.
    if (c.runner && c.runner->stopAsked())
        return;
    PollStatus();
    if (!c.st.commsFault)
        c.Timer1.setEnabled(true);
}

void Link::IdentifyInstrument() {
    MainState& st = c.st;
    MainView& v = c.main;
    if (st.comPort == 0) {
        // No port chosen: none is opened and nothing is sent; Start may be pressed again.
        st.commsFault = 1;
        v.setStatus(kNoPortStatus);
        v.setStartEnabled(true);
        tellState(LinkState::NoPort);
        c.Timer3.setEnabled(true);
        return;
    }
    c.CWSerial1.PortReset();
    c.CWSerial1.PortConfigure();
    v.setStatus(kConnectingStatus);
    // The reply is awaited without events: show the text now.
    v.repaintStatus();
    ++takeOvers_;
    // A bare line end first: it ends whatever an earlier session left in the supply's
    // input (with no line end, an "*idn?" that never ran), so "*idn?" arrives alone.
    SendLineEnd();
    sendCommand(kIdentify);
    st.commsFault = 0;
    st.connectedModel = 0;
    const std::string reply = c.CWSerial1.PortRead(kIdnReplyBytes);
    identification_ = st.commsFault ? std::string() : reply;
    if (st.commsFault) {
        // The idle poll watches for the supply (the time-out has set it so, or it did
        // already); Start may be pressed again.
        v.setStatus(std::string(kNoPsuStatus) + kWaitingForReturn);
        v.setStartEnabled(true);
        c.Timer3.setEnabled(true);
        st.connectedModel = 0;
    } else {
        st.connectedModel = identifiedModel(reply);
    }
    if (!st.commsFault && st.selectedModel != st.connectedModel) {
        showWrongModel();
        v.setStartEnabled(true);
        // The idle poll asks again until the models agree.
        c.Timer3.setEnabled(true);
    } else if (!st.commsFault) {
        // The user takes the supply over: nothing is left to watch for or to ask.
        waiting_ = false;
        wrongModel_ = false;
        askOffOnReturn_ = false;
        tellState(LinkState::Connected);
    }
}

} // namespace kadenzo
