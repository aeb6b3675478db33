#include "behaviour/SupplySession.h"

#include "platform/CountScope.h"
#include "protocol/SupplyProtocol.h"
#include "sequence/NumberText.h"
#include "serial/TCWSerial.h"

namespace kadenzo {

using namespace protocol;

namespace {

void takeVolts(SupplyStatus& status, std::string_view text, bool measured) {
    status.voltsValid = true;
    status.voltsMeasured = measured;
    status.voltsText = std::string(text);
    status.volts = leadingFloat(text);
}

void takeAmps(SupplyStatus& status, std::string_view text, bool measured) {
    status.ampsValid = true;
    status.ampsMeasured = measured;
    status.ampsText = std::string(text);
    status.amps = leadingFloat(text);
}

} // namespace

SupplySession::SupplySession(TCWSerial& port, MainState& st, Events& events)
    : port_(port), st_(st), events_(events) {}

void SupplySession::wire(std::function<void()> noReply) {
    noReply_ = std::move(noReply);
    port_.OnError = [this](TCWSerial&, int32_t code, const std::string&) { onSerialError(code); };
    // The data-ready and write-complete events play no part: every read is made at once.
    port_.OnDataReady = [] {};
    port_.OnWriteComplete = [] {};
}

void SupplySession::onSerialError(int32_t errorCode) {
    ++linkErrors_;
    fault_ = false;
    lastError_ = errorCode;
    if (errorCode != serr::Timeout)
        return;
    fault_ = true;
    // A run's query missed once: it is asked again before the link counts as lost.
    if (firstTry_) {
        missed_ = true;
        return;
    }
    // A probe only learns that no reply came.
    if (quiet_)
        return;
    if (noReply_)
        noReply_();
}

void SupplySession::sendLineEnd() {
    if (const std::string_view end = lineEnd(st_.lineEndMode); !end.empty())
        port_.PortWrite(end);
}

bool SupplySession::sendCommand(std::string_view command, std::string_view value) {
    const uint64_t errors = linkErrors_;
    for (const std::string& bytes : commandWrites(command, value, st_.lineEndMode))
        port_.PortWrite(bytes);
    const bool arrived = linkErrors_ == errors;
    if (arrived && (command == kSetVolts || command == kSetAmps)) {
        (command == kSetVolts ? st_.sentVolts : st_.sentAmps) = value;
        events_.settingSent.publish({command == kSetVolts, std::string(value)});
    }
    return arrived;
}

bool SupplySession::setVolts(std::string_view text) {
    return sendCommand(kSetVolts, text);
}

bool SupplySession::setCurrentLimit(std::string_view text) {
    return sendCommand(kSetAmps, text);
}

bool SupplySession::setOutput(bool on) {
    return sendCommand(on ? kOutputOn : kOutputOff);
}

std::string SupplySession::ask(std::string_view command, int32_t count) {
    if (st_.stepIndex == -1 || quiet_) {
        sendCommand(command);
        return port_.PortRead(count);
    }
    // During a run one glitch (a reply cut short, or later than the time-out) does not
    // end it: the same query is asked once more.
    missed_ = false;
    std::string reply;
    {
        const CountScope first(firstTry_);
        sendCommand(command);
        reply = port_.PortRead(count);
    }
    if (!missed_)
        return reply;
    missed_ = false;
    fault_ = false;
    events_.queryRetried.publish({std::string(command)});
    sendCommand(command);
    return port_.PortRead(count);
}

std::optional<std::string> SupplySession::query(std::string_view command, int32_t count) {
    std::string reply = ask(command, count);
    if (fault())
        return std::nullopt;
    return reply;
}

void SupplySession::reopen() {
    port_.PortReset();
    port_.PortConfigure();
}

std::optional<std::string> SupplySession::identify() {
    fault_ = false;
    // A bare line end first: it ends whatever an earlier session left in the supply's
    // input (with no line end, an "*idn?" that never ran), so "*idn?" arrives alone.
    sendLineEnd();
    sendCommand(kIdentify);
    std::string reply = port_.PortRead(kIdnReplyBytes);
    if (fault())
        return std::nullopt;
    return reply;
}

std::optional<std::string> SupplySession::askIdentity(int32_t n) {
    const CountScope quiet(quiet_);
    port_.PortReset();
    port_.ComPort = static_cast<int16_t>(n);
    lastError_ = 0;
    port_.PortConfigure();
    if (lastError_ != 0) {
        fault_ = true;
        return std::nullopt;
    }
    return identify();
}

void SupplySession::takeOutputReply(const std::string& reply, SupplyStatus& status) {
    SupplyStatus told;
    parseOutputReply(reply, told);
    if (!told.outputValid)
        return;
    status.outputValid = true;
    status.outputOn = told.outputOn;
    outputSeenOn_ = told.outputOn;
    st_.outputOn = told.outputOn;
}

void SupplySession::takeModeReply(const std::string& reply, SupplyStatus& status) {
    SupplyStatus told;
    parseModeReply(reply, told);
    if (!told.regulationValid)
        return;
    status.regulationValid = true;
    status.regulation = told.regulation;
    st_.currentLimit = told.regulation == Regulation::ConstantCurrent;
}

SupplyStatus SupplySession::pollStatus(SettingText& voltsSetting, SettingText& ampsSetting) {
    SupplyStatus status;
    // Without a link (a fault, or no reply now) the output counts as on, so that ON/OFF
    // sends "OFF". A reply that came is taken only in its expected form, even one cut
    // short by a time-out.
    if (fault()) {
        st_.outputOn = true;
        return status;
    }
    const std::string out = ask(kOutputQuery, kStatusReplyBytes);
    if (fault())
        st_.outputOn = true;
    takeOutputReply(out, status);
    if (!fault())
        takeModeReply(ask(kModeQuery, kModeReplyBytes), status);
    if (fault())
        return status;

    // The setting texts are shown with two decimals. A reading is taken only when its
    // reply came: a reply cut short is no reading.
    if (!st_.currentLimit) {
        voltsSetting = format42(leadingFloat(voltsSetting));
        takeVolts(status, voltsSetting, false);
        if (st_.outputOn) {
            if (const auto amps = query(kAmpsReadQuery, kStatusReplyBytes))
                takeAmps(status, readoutText(*amps), true);
        } else {
            ampsSetting = format42(leadingFloat(ampsSetting));
            takeAmps(status, ampsSetting, false);
        }
    } else {
        ampsSetting = st_.outputOn ? format32(leadingFloat(ampsSetting))
                                   : format42(leadingFloat(ampsSetting));
        takeAmps(status, ampsSetting, false);
        if (const auto volts = query(kVoltsReadQuery, kStatusReplyBytes))
            takeVolts(status, readoutText(*volts), true);
    }
    return status;
}

SupplyStatus SupplySession::idleStatus(SettingText& voltsSetting, SettingText& ampsSetting) {
    SupplyStatus first;
    fault_ = false;
    const std::string out = ask(kOutputQuery, kStatusReplyBytes);
    if (!fault()) {
        takeOutputReply(out, first);
        // The character test is made on whatever the read returned, reply or not.
        takeModeReply(ask(kModeQuery, kModeReplyBytes), first);
    }
    SupplyStatus status = pollStatus(voltsSetting, ampsSetting);
    // A part the second asking did not carry keeps what the first one said.
    if (!status.outputValid && first.outputValid) {
        status.outputValid = true;
        status.outputOn = first.outputOn;
    }
    if (!status.regulationValid && first.regulationValid) {
        status.regulationValid = true;
        status.regulation = first.regulation;
    }
    return status;
}

void SupplySession::readSettings(SupplyStatus& status) {
    if (st_.currentLimit || !st_.outputOn) {
        if (const auto amps = query(kAmpsSetQuery, kStatusReplyBytes))
            takeAmps(status, readoutText(*amps), true);
    }
    // The exchange stops at the first missing reply.
    if (!st_.currentLimit && !fault()) {
        if (const auto volts = query(kVoltsSetQuery, kStatusReplyBytes))
            takeVolts(status, readoutText(*volts), true);
    }
}

} // namespace kadenzo
