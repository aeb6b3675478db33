/*
 * Expands a sequence table into the timed list of steps an automatic run will set, pass by pass,
 * listing at most maxSteps entries.
 */
#include "record/RunPlan.h"

#include "sequence/NumberText.h"
#include "sequence/SequenceTable.h"

#include <algorithm>

namespace kadenzo {

RunPlan planRun(const SequenceTable& table, int32_t stepMs, int32_t passes, size_t maxSteps) {
    RunPlan plan;
    const int32_t n = table.stepCount();
    // Fewer than one pass plans as one, and a negative step time as 0 s.
    passes = std::max<int32_t>(passes, 1);
    const double stepS = std::max<int32_t>(stepMs, 0) / 1000.0;
    std::vector<PlannedStep> one;
    one.reserve(static_cast<size_t>(n));
    for (int32_t k = 1; k <= n; ++k)
        one.push_back({0.0, leadingNumber(table.cell(VoltsColumn, k)),
                       leadingNumber(table.cell(AmpsColumn, k)), 1, k});
    // The count is taken in 64 bits. With n = 3, passes 2 and 500 ms, i = 4 is step 2 of pass 2 at
    // 2.0 s, and endS is 3.0 s even when the list is cut.
    const long long total = static_cast<long long>(n) * passes;
    plan.cut = static_cast<unsigned long long>(total) > maxSteps;
    const long long listed = plan.cut ? static_cast<long long>(maxSteps) : total;
    plan.steps.reserve(static_cast<size_t>(listed));
    for (long long i = 0; i < listed; ++i) {
        PlannedStep s = one[static_cast<size_t>(i % n)];
        s.pass = static_cast<int32_t>(i / n) + 1;
        s.startS = static_cast<double>(i) * stepS;
        plan.steps.push_back(s);
    }
    plan.endS = static_cast<double>(total) * stepS;
    return plan;
}

} // namespace kadenzo
