#include "behaviour/ControlSets.h"

#include "behaviour/Context.h"

#include <array>

namespace kadenzo {
namespace {

// What a set does to a timer: leave it, start it, stop it.
enum Act : char { _ = 0, On, Off };

struct Row {
    // Order of the columns: automatic start, manual start, stop, automatic completion,
    // manual completion, link time-out.
    std::array<Act, 6> acts;
    WindowTimer Context::*timer;
};

constexpr Row kTimers[] = {
    // manualPollTimer: the manual start arms it itself after the first step.
    {{_, _, Off, Off, Off, Off}, &Context::manualPollTimer},
    // stepTimer: the automatic start sets the step time and arms it itself.
    {{_, _, Off, Off, _, Off}, &Context::stepTimer},
    {{Off, Off, On, On, On, On}, &Context::idlePollTimer},
};

} // namespace

void applyControlSet(Context& c, ControlSet set) {
    c.main.applyControlSet(set);
    const auto column = static_cast<size_t>(set);
    for (const Row& row : kTimers) {
        if (row.acts[column] != _)
            (c.*row.timer).setEnabled(row.acts[column] == On);
    }
}

} // namespace kadenzo
