#pragma once
// The link's policy: the idle and manual polls, the watch for a lost supply's return,
// the wrong-model display and the identification at a start. The exchanges themselves are
// SupplySession's; what a poll learns is shown by StatusPresenter.
#include "behaviour/Context.h"
#include "behaviour/StatusPresenter.h"
#include "behaviour/SupplySession.h"

#include <cstdint>
#include <functional>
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

class Link {
public:
    Link(Context& c, SupplySession& session)
        : c(c), session_(session), presenter_(c.main, c.events) {}
    // Binds the serial control's events (through the session) and the poll timers.
    void wire();
    // The manual poll skips its tick while `stopAsked` says Stop was pressed (its handler
    // comes next and ends the run).
    void skipManualPollWhen(std::function<bool()> stopAsked) { stopAsked_ = std::move(stopAsked); }

    // A status poll: what the session's poll learns is shown and published, unless the
    // link failed meanwhile.
    void pollStatus();
    // The idle poll (idlePollTimer) and the manual run's poll (manualPollTimer).
    void idlePoll();
    void manualPoll();
    // Resets and reconfigures the port, asks "*idn?" and compares with selectedModel.
    // The verdict is left in the session's fault() and connectedModel.
    void identify();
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
    // A run ended before its end (a time-out or Stop): the status and a notice say at
    // which step and pass, and what was sent last.
    // `outcome` is said after the settings when given.
    void tellAborted(const RunEnded& end, std::string_view outcome);

private:
    // A time-out lost the link: whatever runs ends (told as linkLost during a run) and the
    // main window returns to idle, watching for the supply.
    void noReply();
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

    Context& c;
    SupplySession& session_;
    StatusPresenter presenter_;
    std::function<bool()> stopAsked_;
    bool stateTold_ = false;
    LinkState state_ = LinkState::Connected;
    std::string identification_;
    int32_t foundModel_ = 0, wantedModel_ = 0;
    bool waiting_ = false;
    bool wrongModel_ = false;
    // An automatic or manual run was aborted by a time-out with the output on: asked
    // about once, when the supply answers again.
    bool askOffOnReturn_ = false;
    bool offAsked_ = false;  // that question is open
    uint64_t linkEpoch_ = 0; // times the link was lost or changed
    uint64_t takeOvers_ = 0; // see takenOver()
};

} // namespace kadenzo
