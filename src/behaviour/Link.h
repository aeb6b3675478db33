#pragma once
// Command transport, link errors, the status polls and the identification of the supply.
#include "behaviour/Context.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kadenzo {

// Status texts of the link.
inline constexpr const char* kWaitingStatus = "Waiting";
inline constexpr const char* kSuspendedStatus = "Comms Suspended";
inline constexpr const char* kNoCommsStatus = "No communication with PSU";
inline constexpr const char* kConnectingStatus = "Connecting to PSU";
inline constexpr const char* kNoPsuStatus = "No PSU detected - Sequence aborted";
inline constexpr const char* kMismatchStatus = "Unit connected and sequence do not match";
// What a readout shows when there is no reading.
inline constexpr const char* kNoReading = ". . .";

class Link {
public:
    explicit Link(Context& c) : c(c) {}
    // Binds the serial control's events and the poll timers (Timer3, Timer1).
    void wire();

    // Writes the line end that lineEndMode chooses (CR, LF or nothing).
    void SendLineEnd();
    // The serial control's error event; runs nested inside the failing call.
    void CWSerial1Error(TCWSerial& sender, int32_t errorCode, const std::string& errMsg);

    // A command: the command text, the value text, the line end, each as its own write.
    // "v " and "i " always write their value, even an empty one (three writes); other
    // commands write a value only when one is given.
    void sendCommand(std::string_view command, std::string_view value = {});
    // A query: the command and line end, then a read of up to `count` bytes.
    // Callers test commsFault afterwards.
    std::string query(std::string_view command, int32_t count);

    // Output state, regulation mode and readouts.
    void PollStatus();
    // The idle poll (Timer3) and the manual run's poll (Timer1).
    void Timer3Timer();
    void Timer1Timer();
    // Resets and reconfigures the port, asks "*idn?" and compares with selectedModel.
    // The verdict is left in commsFault and connectedModel.
    void IdentifyInstrument();
    // The reply of the last identification as it came (empty when none came).
    const std::string& identification() const { return identification_; }

    // Publishes a change of the link's state (nothing when it is the state last told).
    void tellState(LinkState state);

private:
    // The status exchange of PollStatus, adding what it learns to `status`.
    void pollStatus(SupplyStatus& status);
    // The character tests of the "out?" and "m?" replies: a reply too short for the
    // tested position, or with another character there, changes nothing.
    void takeOutputReply(const std::string& reply, SupplyStatus& status);
    void takeModeReply(const std::string& reply, SupplyStatus& status);
    // The readouts show a reply, or a setting text.
    void showVolts(SupplyStatus& status, std::string_view text, bool measured);
    void showAmps(SupplyStatus& status, std::string_view text, bool measured);
    void publishReading(const SupplyStatus& status);

    Context& c;
    bool stateTold_ = false;
    LinkState state_ = LinkState::Connected;
    std::string identification_;
};

} // namespace kadenzo
