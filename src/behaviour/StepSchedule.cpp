#include "behaviour/StepSchedule.h"

#include "behaviour/WindowTimer.h"

#include <algorithm>
#include <limits>
#include <thread>

namespace kadenzo {
namespace {

// A tick up to this much past its due time still counts as on time (see tick()).
constexpr auto kLateTick = std::chrono::milliseconds(1);
// The step timer counts whole milliseconds: it is armed to fire this much before the due
// time, and the tick waits out the rest itself.
constexpr auto kTimerLead = std::chrono::milliseconds(2);

} // namespace

void StepSchedule::begin(int32_t stepMs) {
    stepMs_ = stepMs;
    due_ = firstStepAt_ + std::chrono::milliseconds(stepMs_);
}

void StepSchedule::tick() {
    // The timer fires a little before the step is due (it counts whole milliseconds);
    // the rest is waited out here, so that no step is cut short.
    Clock::time_point now = Clock::now();
    if (now < due_ && due_ - now <= kTimerLead + std::chrono::milliseconds(1)) {
        std::this_thread::sleep_until(due_);
        now = Clock::now();
    }
    // A tick on time (up to kLateTick past its due time) keeps the schedule: the next one
    // is due one step time after this one was due. A later tick, or one run by hand
    // before it was due, starts the schedule anew from now: lateness is not made up by
    // cutting the next step short.
    const auto late = now - due_;
    const bool onTime = late >= std::chrono::milliseconds(0) && late <= kLateTick;
    due_ = (onTime ? due_ : now) + std::chrono::milliseconds(stepMs_);
}

void StepSchedule::arm(WindowTimer& timer) const {
    using namespace std::chrono;
    const auto wait = floor<milliseconds>(due_ - Clock::now() - kTimerLead).count();
    const auto ms = std::clamp<long long>(wait, 0, std::numeric_limits<int>::max());
    timer.setEnabled(false);
    timer.setInterval(static_cast<int>(ms));
    timer.setEnabled(true);
}

} // namespace kadenzo
