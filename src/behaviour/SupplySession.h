#pragma once
// The exchanges with the supply: commands, queries, the identification and the status
// poll, and the link error state they leave. Nothing here touches a view: a poll returns
// what the supply said (SupplyStatus) and StatusPresenter shows it.
#include "behaviour/Events.h"
#include "behaviour/MainState.h"
#include "protocol/SupplyStatus.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kadenzo {

class TCWSerial;

// What the program asks of a supply, whatever its protocol. SupplySession is the one
// implementation today (the KM/VD/ZN command set); another supply's protocol would be a
// second one.
class Supply {
public:
    virtual ~Supply() = default;
    // Asks the supply who it is (after a bare line end, which ends whatever an earlier
    // session left unfinished in its input): the reply, or nothing when none came.
    virtual std::optional<std::string> identify() = 0;
    // The settings and the output. True when every write completed with no link error:
    // only then does a setting count as sent.
    virtual bool setVolts(std::string_view text) = 0;
    virtual bool setCurrentLimit(std::string_view text) = 0;
    virtual bool setOutput(bool on) = 0;
    // Output state, regulation mode and the reading the regulation calls for. The setting
    // texts stand in for the reading that is not asked, and are kept in the readouts' form.
    virtual SupplyStatus pollStatus(SettingText& voltsSetting, SettingText& ampsSetting) = 0;
};

class SupplySession final : public Supply {
public:
    // `st` holds the link's fields (port, line end, output, regulation) and the
    // run's step index, which decides whether a missed query is asked again.
    SupplySession(TCWSerial& port, MainState& st, Events& events);
    SupplySession(const SupplySession&) = delete;
    SupplySession& operator=(const SupplySession&) = delete;

    // Binds the serial control's events. `noReply` is told of a time-out that loses the
    // link (not one during a probe, nor a run's first miss, which is asked again).
    void wire(std::function<void()> noReply);

    // Writes the line end that lineEndMode chooses (CR, LF or nothing).
    void sendLineEnd();
    // A command: the command text, the value text, the line end, each as its own write.
    // "v " and "i " always write their value, even an empty one (three writes); other
    // commands write a value only when one is given. True when every write completed with
    // no link error: only then does a setting count as sent (sentVolts, sentAmps, the
    // settingSent event).
    bool sendCommand(std::string_view command, std::string_view value = {});
    // A query: the command and line end, then a read of up to `count` bytes; the reply,
    // or nothing when no complete reply came in time (the fault is set then). During a run
    // a query that misses is asked once more (told as queryRetried); a second miss in a
    // row counts as the link lost.
    std::optional<std::string> query(std::string_view command, int32_t count);

    // Resets and reopens the chosen port, as a start does before it identifies.
    void reopen();
    // Reopens port `n` and identifies the supply there; link errors meanwhile change
    // nothing shown. Nothing when the port could not be opened or no reply came.
    std::optional<std::string> askIdentity(int32_t n);

    // The idle poll's exchange: "out?" and "m?", then the status poll.
    SupplyStatus idleStatus(SettingText& voltsSetting, SettingText& ampsSetting);
    // The settings the supply holds, read back in place of a setting text: "i?" when the
    // current limit regulates or the output is off, then "v?" in voltage regulation. The
    // exchange stops at the first missing reply.
    void readSettings(SupplyStatus& status);

    // The link error state: the last exchange missed its reply, or the supply is of
    // another model. The link sets it when it finds the supply gone or of another model,
    // and clears it when one answers; a probe saves it and puts it back (setFault).
    bool fault() const { return fault_; }
    void markFault() { fault_ = true; }
    void clearFault() { fault_ = false; }
    void setFault(bool fault) { fault_ = fault; }
    // The user suspended communication: nothing is asked of the supply until resumed.
    bool suspended() const { return suspended_; }
    void setSuspended(bool suspended) { suspended_ = suspended; }
    // The code of the serial control's last error event (0: none since a probe began).
    int32_t lastError() const { return lastError_; }
    // The last reply about the output said it was on.
    bool outputSeenOn() const { return outputSeenOn_; }

    std::optional<std::string> identify() override;
    bool setVolts(std::string_view text) override;
    bool setCurrentLimit(std::string_view text) override;
    bool setOutput(bool on) override;
    SupplyStatus pollStatus(SettingText& voltsSetting, SettingText& ampsSetting) override;

private:
    // The serial control's error event, raised nested inside the failing call.
    void onSerialError(int32_t errorCode);
    // A query's reply as the read returned it, whole or not (the fault says which).
    std::string ask(std::string_view command, int32_t count);
    // The character tests of the "out?" and "m?" replies: a reply too short for the
    // tested position, or with another character there, changes nothing.
    void takeOutputReply(const std::string& reply, SupplyStatus& status);
    void takeModeReply(const std::string& reply, SupplyStatus& status);

    TCWSerial& port_;
    MainState& st_;
    Events& events_;
    std::function<void()> noReply_;
    int32_t lastError_ = 0;
    bool fault_ = false;        // see fault()
    bool suspended_ = false;    // see suspended()
    int quiet_ = 0;             // a probe runs: a time-out only sets the fault
    bool outputSeenOn_ = false; // the last reply about the output said it was on
    uint64_t linkErrors_ = 0;   // error events of the serial control so far
    int firstTry_ = 0;          // a run's query is asked the first time: a time-out is retried
    bool missed_ = false;       // it got no complete reply
};

} // namespace kadenzo
