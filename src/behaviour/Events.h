#pragma once
// What the behaviour publishes as it happens, for whatever observes it without a window
// (a run log, a chart, a command-line runner). Observers are called at once, inside the
// behaviour's own call, in the order they subscribed; they must not throw.
#include "protocol/SupplyStatus.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kadenzo {

// A list of observers of one kind of event.
template <class Event> class Observers {
public:
    using Observer = std::function<void(const Event&)>;
    void subscribe(Observer o) { observers_.push_back(std::move(o)); }
    void publish(const Event& e) const {
        for (const Observer& o : observers_)
            o(e);
    }

private:
    std::vector<Observer> observers_;
};

// A status exchange with the supply ended; `status` says what its replies told.
struct ReadingTaken {
    SupplyStatus status;
    std::chrono::steady_clock::time_point monotonic;
    std::chrono::system_clock::time_point wallClock;
};

// A step's settings were sent: the writes of both completed with no link error.
struct StepApplied {
    int32_t pass = 1; // 1 for the first pass
    int32_t step = 0; // 1 for the first step
    std::string volts;
    std::string amps;
    std::string comment;
};

enum class RunMode { Manual, Automatic };

struct RunStarted {
    RunMode mode = RunMode::Manual;
    int32_t passes = 1;
    int32_t steps = 0;
    int32_t stepMs = 0; // automatic runs: each step's time in milliseconds
    bool loop = false;  // "Loop" was ticked
    // What the run plays and on what, as the run started: observers (the run log) take
    // them from here, never from the objects that hold them.
    bool autoOn = false;          // "Auto DC ON" was ticked
    bool autoOff = false;         // "Auto DC OFF" was ticked
    std::string sequenceFile{};   // the .seq file the steps came from; empty: none
    std::string sequenceSha256{}; // of the steps saved as .seq for the model, lower-case hex
    std::string identification{}; // the supply's reply to the identification
    std::string port{};           // "COM1 (/dev/ttyUSB0)"
    std::string lineEnd{};        // "CR", "LF" or "none"
    std::string model{};          // the selected model's caption
};

enum class RunEnd {
    Completed, // every pass played
    Stopped,   // "Stop"
    LinkLost,  // the supply stopped answering
};

struct RunEnded {
    RunEnd how = RunEnd::Completed;
    int32_t step = 0; // the step applied last
    int32_t pass = 0;
    int32_t steps = 0;  // steps of a pass
    int32_t passes = 0; // passes the run was started for
    // The settings the supply took last in this run: their writes completed with no link
    // error (empty: none did).
    std::string volts;
    std::string amps;
    bool programClosed = false; // Stopped: by the program's close, not by Stop
};

enum class LinkState {
    Connected,   // the supply answers
    Lost,        // a reply did not come: the program watches for the supply's return
    Suspended,   // the user suspended communication
    WrongModel,  // the supply identified as another model than the selected one
    Reconnected, // the supply answered again after it was lost, without a user's action
    NoPort,      // no port is chosen: nothing is sent anywhere
};

// A voltage or current-limit setting reached the supply ("v " or "i " with its value):
// every write of the command completed with no link error.
struct SettingSent {
    bool volts = true; // false: the current limit
    std::string text;  // the value as sent
};

// The supply stopped answering during a run: the runner ends the run at `step`.
struct LinkLost {
    int32_t step = 0; // the table row applied last
};

struct LinkStateChanged {
    LinkState state = LinkState::Connected;
    // WrongModel: the model found (0: none known) and the one the sequence is for.
    int32_t foundModel = 0;
    int32_t wantedModel = 0;
};

// After a run aborted with the output on, the supply came back and the user was asked
// whether to switch it off.
struct OutputOffAsked {
    bool switchedOff = false;
};

// During a run a query got no complete reply in time and was asked once more; a second
// miss in a row ends the run as a lost link.
struct QueryRetried {
    std::string command; // for example "out?"
};

struct Events {
    Observers<ReadingTaken> readingTaken;
    Observers<StepApplied> stepApplied;
    Observers<RunStarted> runStarted;
    Observers<RunEnded> runEnded;
    Observers<LinkStateChanged> linkStateChanged;
    Observers<LinkLost> linkLost;
    Observers<SettingSent> settingSent;
    Observers<OutputOffAsked> outputOffAsked;
    Observers<QueryRetried> queryRetried;
};

} // namespace kadenzo
