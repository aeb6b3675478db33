#pragma once
// The chart's feed: what the chart draws, kept from start-up on until the window is made.
#include "behaviour/Events.h"
#include "record/RunPlan.h"
#include "ui/ChartWindow.h"

#include <chrono>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace kadenzo {

class SequenceTable;

// What the chart draws, taken from start-up on, and the chart window made only when it is
// first wanted: until then the events are kept here in brief (a reading's time and the
// measured values; an automatic run's plan as its first step went out), and handed to the
// window when it is made, which then takes the events itself.
class ChartFeed {
public:
    ChartFeed(Events& events, const SequenceTable& table);
    ~ChartFeed();
    ChartFeed(const ChartFeed&) = delete;
    ChartFeed& operator=(const ChartFeed&) = delete;

    // The window, made at the first call with everything that happened before.
    ChartWindow& window();
    bool made() const { return window_ != nullptr; }

private:
    void take(const ReadingTaken& e);
    void take(const RunStarted& e);
    void take(const StepApplied& e);
    void take(const RunEnded& e);

    struct Reading {
        std::chrono::system_clock::time_point wallClock;
        float volts, amps;
        bool voltsMeasured, ampsMeasured; // valid and measured
    };
    struct Started {
        RunStarted run;
        double atS;
    };
    struct Step {
        StepApplied step;
        double atS;
        std::optional<RunPlan> plan; // the first step of an automatic run
    };
    struct Ended {
        RunEnded end;
        double atS;
    };

    const SequenceTable& table_;
    std::vector<std::variant<Reading, Started, Step, Ended>> held_;
    std::optional<RunStarted> run_; // the run going on, for its plan
    bool planned_ = false;
    std::unique_ptr<ChartWindow> window_;
    std::shared_ptr<ChartFeed*> alive_; // the events' handlers reach us through it
};

} // namespace kadenzo
