#include "behaviour/Link.h"

#include "behaviour/ControlSets.h"
#include "behaviour/Guard.h"
#include "behaviour/Runner.h"
#include "protocol/SupplyProtocol.h"
#include "sequence/NumberText.h"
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

void Link::tellState(LinkState state) {
    if (stateTold_ && state == state_)
        return;
    stateTold_ = true;
    state_ = state;
    c.events.linkStateChanged.publish({state});
}

void Link::SendLineEnd() {
    if (const std::string_view end = lineEnd(c.st.lineEndMode); !end.empty())
        c.CWSerial1.PortWrite(end);
}

void Link::CWSerial1Error(TCWSerial&, int32_t errorCode, const std::string&) {
    MainState& st = c.st;
    st.commsFault = 0;
    st.lastLinkError = errorCode;
    if (errorCode != serr::Timeout)
        return;

    // No reply: end whatever runs and return the main window to idle.
    const bool running = st.stepIndex != -1;
    const int32_t step = st.stepIndex;
    MainView& v = c.main;
    c.Timer1.setEnabled(false);
    c.Timer2.setEnabled(false);
    c.Timer3.setEnabled(false);
    v.setStatus(kNoCommsStatus);
    st.commsFault = 1;
    // Start, mode and loop controls on, Send and Stop off, the hidden step buttons on,
    // "+" and "-" off, the editor, this window's menus and the configuration window on,
    // Timer3 on again.
    applyControlSet(c, ControlSet::LinkTimeout);
    v.showVolts(kNoReading);
    v.showAmps(kNoReading);
    v.resetProgress();
    v.showStep(" ---");
    st.stepIndex = -1;
    c.Timer3.setEnabled(true);
    tellState(LinkState::Lost);
    if (running)
        c.events.runEnded.publish({RunEnd::LinkLost, step, c.runner ? c.runner->pass() : 0});
}

void Link::sendCommand(std::string_view command, std::string_view value) {
    for (const std::string& bytes : commandWrites(command, value, c.st.lineEndMode))
        c.CWSerial1.PortWrite(bytes);
    if (command == "v " || command == "i ")
        c.events.settingSent.publish({command == "v ", std::string(value)});
}

std::string Link::query(std::string_view command, int32_t count) {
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
    }
    c.Timer3.setEnabled(true);
}

void Link::Timer1Timer() {
    c.Timer1.setEnabled(false);
    PollStatus();
    if (!c.st.commsFault)
        c.Timer1.setEnabled(true);
}

void Link::IdentifyInstrument() {
    MainState& st = c.st;
    MainView& v = c.main;
    c.CWSerial1.PortReset();
    c.CWSerial1.PortConfigure();
    v.setStatus(kConnectingStatus);
    // The reply is awaited without events: show the text now.
    v.repaintStatus();
    sendCommand(kIdentify);
    st.commsFault = 0;
    st.connectedModel = 0;
    const std::string reply = c.CWSerial1.PortRead(kIdnReplyBytes);
    identification_ = st.commsFault ? std::string() : reply;
    if (st.commsFault) {
        v.setStatus(kNoPsuStatus);
        st.connectedModel = 0;
    } else {
        st.connectedModel = identifiedModel(reply);
    }
    if (!st.commsFault && st.selectedModel != st.connectedModel) {
        v.setStatus(kMismatchStatus);
        st.commsFault = 1;
        v.setStartEnabled(true);
        tellState(LinkState::WrongModel);
    } else if (!st.commsFault) {
        tellState(LinkState::Connected);
    }
}

} // namespace kadenzo
