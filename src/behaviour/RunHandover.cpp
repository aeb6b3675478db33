/*
 * Carries what a run needs from the main window to the runner. The settings, and at a start a copy
 * of the editor's steps, are read on the windows' thread and captured by value in jobs passed to
 * c.onSupply.
 */
#include "behaviour/RunHandover.h"

#include "behaviour/Context.h"
#include "behaviour/Runner.h"

#include <optional>
#include <utility>
#include <vector>

namespace kadenzo {

void handOverRunSettings(Context& c, Runner& runner) {
    c.onSupply([&runner, s = runSettingsOf(c.main)] { runner.takeSettings(s); });
}

void startFromWindows(Context& c, Runner& runner, void (Runner::*start)()) {
    std::optional<std::vector<StepTexts>> steps;
    // Steps are copied only when the runner plays its own table; when runTable is the editor's
    // table, the runner reads that table directly.
    if (c.runTable != &c.table) {
        steps.emplace();
        steps->reserve(static_cast<size_t>(c.table.stepCount()));
        for (int row = 1; row < c.table.RowCount(); ++row)
            steps->push_back(c.table.step(row));
    }
    c.onSupply([&c, &runner, start, s = runSettingsOf(c.main), steps = std::move(steps),
                at = c.table.currentCell()]() mutable {
        if (steps) {
            c.runTable->replaceSteps(std::move(*steps));
            c.runTable->setCurrentCell(at.col, at.row);
        }
        runner.takeSettings(s);
        (runner.*start)();
    });
}

} // namespace kadenzo
