#pragma once
// A manual run: its start after Start's checks, "+" and "-", and its completion past the
// last step of the last pass. Part of the runner, whose state it plays on.
namespace kadenzo {

class Runner;
struct Context;

class ManualStepping {
public:
    ManualStepping(Runner& runner, Context& c) : r(runner), c(c) {}

    // Identification, step 1, the control set and the run's status poll.
    void begin();
    // "+": the next step, past the last one the next pass or the completion.
    void stepUp();
    // "-": the step before, none before step 1.
    void stepDown();

private:
    void complete();

    Runner& r;
    Context& c;
};

} // namespace kadenzo
