#pragma once
// Command transport, link errors, the status polls and the identification of the supply.
#include "behaviour/Context.h"

#include <cstdint>
#include <optional>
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
// Said after a status while the program watches for a lost supply to answer again.
inline constexpr const char* kWaitingForReturn = " - waiting for it to return";
inline constexpr const char* kWaitingForPsu = " - waiting for the PSU to return";
inline constexpr const char* kNoPortStatus = "No port chosen - Comms, Configure";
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
    // commands write a value only when one is given. True when every write completed with
    // no link error: only then does a setting count as sent (sentVolts, sentAmps, the
    // settingSent event).
    bool sendCommand(std::string_view command, std::string_view value = {});
    // A query: the command and line end, then a read of up to `count` bytes.
    // Callers test commsFault afterwards. During a run a query that gets no complete
    // reply in time is asked once more (told as queryRetried); a second miss in a row
    // counts as the link lost.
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
    void tellState(LinkState state, int32_t foundModel = 0, int32_t wantedModel = 0);

    // The supply stopped answering (or its device went away) and the program watches for
    // it: each idle tick looks whether the port's device is present and, when it is,
    // reopens it and asks "*idn?". Nothing else is sent meanwhile.
    bool waiting() const { return waiting_; }
    // The supply last identified as another model than the selected one; each idle tick
    // asks "*idn?" again until the models agree.
    bool wrongModel() const { return wrongModel_; }
    // A port was chosen (or released) by the user: whatever was watched for is forgotten,
    // and the next idle tick polls the new port.
    void portChosen();
    // The supply on the chosen port identified as `model` (0: unknown) outside a start:
    // another model than the selected one is said at once, as at a start.
    void identified(int32_t model);
    // The port was opened (at start-up, or another port chosen) or another model selected:
    // the supply is asked "*idn?" once, so that another model is said at once. Nothing is
    // asked during a run, while suspended, with no port, or while the supply is watched for.
    void checkModel();
    // The user took the supply over (a start, ON/OFF): the answer to a question still open
    // about the output left on sends nothing.
    void takenOver() { ++takeOvers_; }
    // The question about the output left on is open (its answer has not come back yet).
    bool outputQuestionOpen() const { return offAsked_; }
    // Reopens port `n` and asks "*idn?" (after a bare line end, which ends whatever a
    // earlier session left unfinished in the supply's input); the reply, or nothing when none came
    // (or the port could not be opened). Link errors meanwhile change nothing shown.
    std::optional<std::string> askIdentity(int32_t n);
    // A run ended before its end (a time-out or Stop): the status and a notice say at
    // which step and pass, and what was sent last.
    // `outcome` is said after the settings when given.
    void tellAborted(const RunEnded& end, std::string_view outcome);

private:
    // One idle tick while watching for the supply: true when it is back, identified as
    // the selected model.
    bool watchForReturn();
    // The supply is of another model: nothing stale is shown and the status says which.
    void showWrongModel();
    // After the supply's return: the question about an output left on by an aborted run,
    // with the settings the supply holds, read back ("v?", "i?").
    void askOutputOff(const SupplyStatus& status);
    // Its answer, which comes back later with a supply thread: "OFF" goes out only when
    // nothing changed meanwhile (asked at `linkEpoch`, `takeOvers`).
    void outputOffAnswered(bool off, uint64_t linkEpoch, uint64_t takeOvers);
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
    int32_t foundModel_ = 0, wantedModel_ = 0;
    bool waiting_ = false;
    bool wrongModel_ = false;
    bool quiet_ = false;        // a probe runs: a time-out only sets commsFault
    bool outputSeenOn_ = false; // the last reply about the output said it was on
    // An automatic or manual run was aborted by a time-out with the output on: asked
    // about once, when the supply answers again.
    bool askOffOnReturn_ = false;
    bool offAsked_ = false;   // that question is open
    uint64_t linkErrors_ = 0; // error events of the serial control so far
    uint64_t linkEpoch_ = 0;  // times the link was lost or changed
    uint64_t takeOvers_ = 0;  // see takenOver()
    bool firstTry_ = false;   // a run's query is asked the first time: a time-out is retried
    bool missed_ = false;     // it got no complete reply
};

} // namespace kadenzo
