/*
 * Hands jobs to the dispatcher: supply jobs run inside guarded(), so their exceptions become
 * prompts, while window jobs run unwrapped.
 */
#include "behaviour/Context.h"

#include "behaviour/Guard.h"

namespace kadenzo {

void Context::onSupply(std::function<void()> job) {
    // Captures `this`, so the Context must outlive any job still posted.
    dispatcher->onSupply([this, job = std::move(job)] { guarded(prompts, job); });
}

void Context::onWindows(std::function<void()> job) {
    dispatcher->onWindows(std::move(job));
}

} // namespace kadenzo
