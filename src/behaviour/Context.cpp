#include "behaviour/Context.h"

#include "behaviour/Guard.h"
#include "behaviour/WindowsBridge.h"

#include <vector>

namespace kadenzo {

void Context::onSupply(std::function<void()> job) {
    if (!bridge) {
        guarded(prompts, job);
        return;
    }
    bridge->toSupply([this, job = std::move(job)] { guarded(prompts, job); });
}

void Context::shareSteps() {
    if (!bridge || runTable == &table)
        return;
    std::vector<StepTexts> steps;
    steps.reserve(static_cast<size_t>(table.stepCount()));
    for (int row = 1; row < table.RowCount(); ++row)
        steps.push_back(table.step(row));
    bridge->toSupply([this, steps = std::move(steps), at = table.currentCell()]() mutable {
        runTable->replaceSteps(std::move(steps));
        runTable->setCurrentCell(at.col, at.row);
    });
}

void Context::onWindows(std::function<void()> job) {
    if (!bridge)
        job();
    else
        bridge->toWindows(std::move(job));
}

} // namespace kadenzo
