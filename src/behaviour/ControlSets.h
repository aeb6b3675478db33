#pragma once
// The groups of enable and disable changes applied whole when a run starts or ends.
namespace kadenzo {

struct Context;

enum class ControlSet {
    AutomaticStart,
    ManualStart,
    Stop,
    AutomaticCompletion,
    ManualCompletion,
    LinkTimeout,
};

// Applies the set: the behaviour's timers here, the windows' controls through the main
// view. Timers are switched as the set says, with two exceptions left to the caller
// because they must come at a later moment of the start: the step timer's interval and
// start (automatic start) and the manual poll's start after the first step (manual start).
void applyControlSet(Context& c, ControlSet set);

} // namespace kadenzo
