#pragma once
// What an automatic run will set and when, worked out before it plays: step k of pass p
// starts ((p - 1) * steps + k - 1) step times after step 1 went out and holds for one
// step time; the run ends passes * steps step times after it started.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kadenzo {

class SequenceTable;

struct PlannedStep {
    double startS = 0.0; // seconds after step 1 went out
    double volts = 0.0;
    double amps = 0.0;
    int32_t pass = 1;
    int32_t step = 1;
};

struct RunPlan {
    std::vector<PlannedStep> steps; // in time order
    double endS = 0.0;              // when the last step's time is over
    bool cut = false;               // steps holds only the first maxSteps of the run
};

// The plan of `passes` passes of the table's steps at `stepMs` each. Cells read as the
// runner sends them; a cell that holds no number plans as 0. At most `maxSteps` steps
// are listed (a long table with many passes would otherwise fill the memory).
RunPlan planRun(const SequenceTable& table, int32_t stepMs, int32_t passes,
                size_t maxSteps = 2'000'000);

} // namespace kadenzo
