#pragma once
// Where work runs. The behaviour runs on two threads when the windows have a supply
// thread beside them: the supply's (every exchange, the timers) and the windows' own. The
// behaviour only says on which side a job belongs; a dispatcher takes it there.
#include <functional>

namespace kadenzo {

class Dispatcher {
public:
    using Job = std::function<void()>;
    virtual ~Dispatcher() = default;
    // Runs `job` on the supply's thread: at once when already there, else after the jobs
    // handed over before it.
    virtual void onSupply(Job job) = 0;
    // Runs `job` on the windows' thread: at once when already there, else posted there.
    virtual void onWindows(Job job) = 0;
};

// One thread for everything (tests, kadenzo-run): every job runs at once.
class InlineDispatcher final : public Dispatcher {
public:
    void onSupply(Job job) override { job(); }
    void onWindows(Job job) override { job(); }
};

} // namespace kadenzo
