/*
 * Holds chart events until the chart window is first asked for, then replays them into it. The
 * constructor subscribes take() to four event hubs through a weak pointer, so a handler that fires
 * after the feed is destroyed does nothing. Until window() runs, each take() stores its event in
 * held_, stamped with the current time; after that, each one forwards straight to the window.
 * window() creates the window, replays held_ in order with catchingUp_ set, then frees held_.
 */
#include "ui/ChartFeed.h"

#include <chrono>

namespace kadenzo {
namespace {

double nowS() {
    using namespace std::chrono;
    return duration_cast<duration<double>>(system_clock::now().time_since_epoch()).count();
}

} // namespace

ChartFeed::ChartFeed(Events& events, const SequenceTable& table)
    : table_(table), alive_(std::make_shared<ChartFeed*>(this)) {
    // The events outlive nothing of ours: a handler after our end does nothing.
    const std::weak_ptr<ChartFeed*> self = alive_;
    const auto follow = [&self](auto& hub) {
        // Each subscription copies the weak pointer into its own handler, so the reference to the
        // local self is not used after the constructor returns.
        hub.subscribe([self](const auto& e) {
            if (auto feed = self.lock())
                (*feed)->take(e);
        });
    };
    follow(events.readingTaken);
    follow(events.runStarted);
    follow(events.stepApplied);
    follow(events.runEnded);
}

void ChartFeed::take(const ReadingTaken& e) {
    if (window_) {
        window_->takeReading(e);
        return;
    }
    const SupplyStatus& s = e.status;
    // A value counts as measured only when it is both valid and measured; the replay sets both
    // flags from this single value.
    held_.push_back(Reading{e.wallClock, s.volts, s.amps, s.voltsValid && s.voltsMeasured,
                            s.ampsValid && s.ampsMeasured});
}

void ChartFeed::take(const RunStarted& e) {
    if (window_) {
        window_->runStarted(e, nowS());
        return;
    }
    run_ = e;
    planned_ = false;
    held_.push_back(Started{e, nowS()});
}

void ChartFeed::take(const StepApplied& e) {
    if (window_) {
        window_->stepApplied(e, nowS());
        return;
    }
    Step step{e, nowS(), std::nullopt};
    // The plan from the steps as they are now, as the window would have drawn it.
    if (run_ && run_->mode == RunMode::Automatic && !planned_) {
        step.plan = planRun(table_, run_->stepMs, run_->passes);
        planned_ = true;
    }
    held_.push_back(std::move(step));
}

void ChartFeed::take(const RunEnded& e) {
    if (window_) {
        window_->runEnded(e, nowS());
        return;
    }
    run_.reset();
    planned_ = false;
    held_.push_back(Ended{e, nowS()});
}

ChartFeed::~ChartFeed() = default;

ChartWindow& ChartFeed::window() {
    if (window_)
        return *window_;
    window_ = std::make_unique<ChartWindow>(table_);
    ChartWindow& w = *window_;
    w.catchingUp_ = true;
    for (const auto& held : held_) {
        if (const auto* r = std::get_if<Reading>(&held)) {
            ReadingTaken e;
            e.wallClock = r->wallClock;
            e.status.voltsValid = e.status.voltsMeasured = r->voltsMeasured;
            e.status.ampsValid = e.status.ampsMeasured = r->ampsMeasured;
            e.status.volts = r->volts;
            e.status.amps = r->amps;
            w.takeReading(e);
        } else if (const auto* s = std::get_if<Started>(&held)) {
            w.runStarted(s->run, s->atS);
        } else if (const auto* a = std::get_if<Step>(&held)) {
            // heldPlan_ points into held_ only for this one call and is cleared before held_ is
            // freed.
            w.heldPlan_ = a->plan ? &*a->plan : nullptr;
            w.stepApplied(a->step, a->atS);
            w.heldPlan_ = nullptr;
        } else if (const auto* e = std::get_if<Ended>(&held)) {
            w.runEnded(e->end, e->atS);
        }
    }
    held_.clear();
    held_.shrink_to_fit();
    w.catchingUp_ = false;
    w.redrawSoon();
    return w;
}

} // namespace kadenzo
