#pragma once
// When the steps of an automatic run fall due. Step 1 is held one step time from when it
// was sent; each tick on time keeps the schedule, so that nothing adds up over a run; a
// late tick starts it anew from its own time, so that no step is cut short.
#include <chrono>
#include <cstdint>

namespace kadenzo {

class WindowTimer;

class StepSchedule {
public:
    using Clock = std::chrono::steady_clock;

    // Step 1 is being sent now.
    void firstStepSent() { firstStepAt_ = Clock::now(); }
    // The run's steps last `stepMs` each; the next tick falls due one step time after
    // step 1 was sent (its poll is part of its step time, as the ticks' polls are of theirs).
    void begin(int32_t stepMs);
    int32_t stepMs() const { return stepMs_; }
    // At a tick: waits out the little the timer fired early, and sets when the next
    // tick falls due.
    void tick();
    // Arms `timer` so that its next tick falls due at the next step's time.
    void arm(WindowTimer& timer) const;

private:
    int32_t stepMs_ = 100;
    Clock::time_point firstStepAt_; // when step 1 was sent
    Clock::time_point due_;         // when the next tick falls due
};

} // namespace kadenzo
