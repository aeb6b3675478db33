// The chart window fed events: what its curves hold, its markers, following and export.
#include "behaviour/Events.h"
#include "record/RunPlan.h"
#include "sequence/SequenceTable.h"
#include "ui/ChartFeed.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <qcustomplot.h>

#include <chrono>
#include <cmath>

using namespace kadenzo;

namespace {

using Points = std::vector<std::pair<double, double>>;

// A curve's points, keys relative to `origin`, rounded to the millisecond.
Points points(QCPGraph* g, double origin = 0.0) {
    // Collects every stored point and rounds both key and value to thousandths, so float noise
    // cannot break exact comparisons. For example, a key of t0 + 0.5099999 with origin t0 becomes
    // 0.51.
    Points out;
    for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it)
        out.emplace_back(std::round((it->key - origin) * 1000.0) / 1000.0,
                         std::round(it->value * 1000.0) / 1000.0);
    return out;
}

// Builds a reading whose volts and amps are both valid. Each of them can be flagged as measured or
// only set, which is what the chart uses to decide between a point and a gap.
ReadingTaken reading(double atS, float volts, bool voltsMeasured, float amps, bool ampsMeasured) {
    ReadingTaken r;
    r.status.voltsValid = r.status.ampsValid = true;
    r.status.voltsMeasured = voltsMeasured;
    r.status.ampsMeasured = ampsMeasured;
    r.status.volts = volts;
    r.status.amps = amps;
    // Turns seconds since the epoch into a system_clock time point. duration_cast truncates any
    // fraction finer than the clock's tick.
    r.wallClock = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<double>(atS)));
    return r;
}

// Declaration order matters: `chart` keeps references to `events` and `table`, so both must be
// built before it, and they are, because members are initialised in declaration order.
class ChartFed : public ::testing::Test {
protected:
    ChartFed() {
        // Three steps (volts, amps, label). Later plans are traced against these values:
        // 1.00/0.10, 2.50/0.20 and 3.00/0.35.
        table.replaceSteps({{"1.00", "0.10", "a"}, {"2.50", "0.20", "b"}, {"3.00", "0.35", "c"}});
    }
    Events events;
    SequenceTable table;
    ChartWindow chart{events, table};
    // Every key in these tests is an offset from t0, and points() subtracts it back out.
    const double t0 = 1'800'000'000.0; // seconds since the epoch
};

TEST_F(ChartFed, AnAutomaticRunDrawsItsWholePlanWhenStepOneGoesOut) {
    // The expected plan below is 2 passes of 3 steps at 0.5 s each, so the starts are 0, 0.5, ...,
    // 2.5 and the end is 2 × 3 × 0.5 = 3 s.
    chart.runStarted({RunMode::Automatic, 2, 3, 500}, t0);
    // The plan is timed from the moment step one goes out (t0 + 0.01), not from runStarted, so
    // that time is used as the origin.
    chart.stepApplied({1, 1, "1.00", "0.10", "a"}, t0 + 0.01);
    // Every step of both passes, and the last held to the run's end.
    EXPECT_EQ(points(chart.plannedVolts(), t0 + 0.01),
              (Points{{0, 1}, {0.5, 2.5}, {1, 3}, {1.5, 1}, {2, 2.5}, {2.5, 3}, {3, 3}}));
    EXPECT_EQ(
        points(chart.plannedAmps(), t0 + 0.01),
        (Points{{0, 0.1}, {0.5, 0.2}, {1, 0.35}, {1.5, 0.1}, {2, 0.2}, {2.5, 0.35}, {3, 0.35}}));
    // Step-left style holds each set value flat until the next key, matching how a supply keeps a
    // setting.
    EXPECT_EQ(chart.plannedVolts()->lineStyle(), QCPGraph::lsStepLeft);
    // Later steps of the run add nothing to the plan; passes are marked where they start.
    chart.stepApplied({1, 2, "2.50", "0.20", "b"}, t0 + 0.51);
    chart.stepApplied({2, 1, "1.00", "0.10", "a"}, t0 + 1.52);
    EXPECT_EQ(chart.plannedVolts()->dataCount(), 7);
    // One marker per pass start: 0.01 s for pass 1 and 1.52 s for pass 2. Steps inside a pass add
    // no marker.
    EXPECT_EQ(points(chart.passStarts(), t0), (Points{{0.01, 1}, {1.52, 1}}));
    chart.runEnded({RunEnd::Completed, 3, 2, 3, 2, "3.00", "0.35"}, t0 + 3.02);
    // A Completed end neither trims the plan nor adds an early-end marker.
    EXPECT_EQ(chart.plannedVolts()->dataCount(), 7) << "a complete run keeps its plan";
    EXPECT_EQ(chart.earlyEnds()->dataCount(), 0);
}

TEST_F(ChartFed, ARunEndedEarlyIsMarkedAndItsPlanEndsThere) {
    // A fresh window for each kind of end keeps the markers from one case out of the next.
    for (RunEnd how : {RunEnd::Stopped, RunEnd::LinkLost}) {
        SCOPED_TRACE(static_cast<int>(how));
        ChartWindow c(events, table);
        c.runStarted({RunMode::Automatic, 1, 3, 1000}, t0);
        c.stepApplied({1, 1, "1.00", "0.10", "a"}, t0);
        c.stepApplied({1, 2, "2.50", "0.20", "b"}, t0 + 1);
        // Ending at 1.4 s cuts the plan there. Its last point repeats step 2's values at 1.4, and
        // one early-end marker appears at the same time.
        c.runEnded({how, 2, 1, 3, 1, "2.50", "0.20"}, t0 + 1.4);
        EXPECT_EQ(points(c.plannedVolts(), t0), (Points{{0, 1}, {1, 2.5}, {1.4, 2.5}}));
        EXPECT_EQ(points(c.plannedAmps(), t0), (Points{{0, 0.1}, {1, 0.2}, {1.4, 0.2}}));
        EXPECT_EQ(points(c.earlyEnds(), t0), (Points{{1.4, 1}}));
    }
}

TEST_F(ChartFed, AManualRunDrawsEachSettingAsItIsApplied) {
    // In manual mode no step time is known, so the plan gains one point per applied step instead
    // of being drawn ahead.
    chart.runStarted({RunMode::Manual, 1, 3, 0}, t0);
    chart.stepApplied({1, 1, "1.00", "0.10", "a"}, t0);
    EXPECT_EQ(chart.plannedVolts()->dataCount(), 1) << "nothing is known ahead";
    chart.stepApplied({1, 2, "2.50", "0.20", "b"}, t0 + 7);
    chart.runEnded({RunEnd::Completed, 2, 1, 3, 1, "2.50", "0.20"}, t0 + 9);
    // The final point at 9 s comes from runEnded and holds the last applied setting.
    EXPECT_EQ(points(chart.plannedVolts(), t0), (Points{{0, 1}, {7, 2.5}, {9, 2.5}}));
    EXPECT_EQ(points(chart.plannedAmps(), t0), (Points{{0, 0.1}, {7, 0.2}, {9, 0.2}}));
    EXPECT_EQ(chart.earlyEnds()->dataCount(), 0);
}

TEST_F(ChartFed, OnlyWhatTheSupplySaidIsChartedAsMeasuredIdleOrNot) {
    // Through the events, as the program feeds it.
    events.readingTaken.publish(reading(t0, 5.0f, true, 0.5f, true));
    events.readingTaken.publish(reading(t0 + 1, 5.0f, false, 0.25f, true)); // volts: setting
    events.readingTaken.publish(reading(t0 + 2, 4.5f, true, 0.3f, false));  // amps: setting
    events.readingTaken.publish(reading(t0 + 3, 4.0f, true, 0.3f, false));
    // A reading without a measured value breaks the curve once (NaN): no line is drawn
    // across what was not measured.
    const double gap = std::nan("");
    // NaN never compares equal to itself, so plain vector equality would reject expected gaps.
    // This lambda counts two NaNs as a match.
    auto same = [](const Points& a, const Points& b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].first != b[i].first || (a[i].second != b[i].second &&
                                             !(std::isnan(a[i].second) && std::isnan(b[i].second))))
                return false;
        return true;
    };
    // At 1 s the volts were only set, so the curve holds a NaN gap there instead of 5 V.
    EXPECT_TRUE(same(points(chart.measuredVolts(), t0), {{0, 5}, {1, gap}, {2, 4.5}, {3, 4}}));
    // Amps at 2 s and 3 s are both unmeasured, but they give a single gap at 2 s and no point at 3
    // s.
    EXPECT_TRUE(same(points(chart.measuredAmps(), t0), {{0, 0.5}, {1, 0.25}, {2, gap}}));
}

TEST_F(ChartFed, FollowingShowsTheNewestMinuteUntilTheMouseMovesTheChart) {
    // The window must be shown and exposed so the plot has a real size for the mouse clicks
    // further down.
    chart.resize(600, 400);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    // 301 readings one second apart, with volts cycling through 10..16.
    for (int i = 0; i <= 300; ++i)
        chart.takeReading(reading(t0 + i, 10.0f + float(i % 7), true, 0.1f, true));
    EXPECT_TRUE(chart.following());
    const QCPRange x = chart.plot()->xAxis->range();
    // The followed view ends one second past the newest reading (t0 + 300).
    EXPECT_NEAR(x.lower, t0 + 300 - ChartWindow::kFollowSpanS, 1e-6);
    EXPECT_NEAR(x.upper, t0 + 301, 1e-6);
    // The volts axis holds what the minute shows (10..16 V).
    EXPECT_LE(chart.plot()->yAxis->range().lower, 10.0);
    EXPECT_GE(chart.plot()->yAxis->range().upper, 16.0);

    // A click on the plot counts as the user moving the chart, which turns following off.
    QTest::mousePress(chart.plot(), Qt::LeftButton, {}, QPoint(300, 200));
    QTest::mouseRelease(chart.plot(), Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_FALSE(chart.following());
    chart.takeReading(reading(t0 + 400, 1.0f, true, 0.1f, true));
    // With following off, a new reading must leave the x range exactly as it was.
    EXPECT_EQ(chart.plot()->xAxis->range(), x) << "the user's view stays";

    // Show-all spans from the first reading to the last: t0 to t0 + 400.
    chart.showAll();
    EXPECT_NEAR(chart.plot()->xAxis->range().lower, t0, 1e-6);
    EXPECT_NEAR(chart.plot()->xAxis->range().upper, t0 + 400, 1e-6);
    chart.setFollowing(true);
    // Turning following back on jumps to one second past the newest reading, t0 + 400.
    EXPECT_NEAR(chart.plot()->xAxis->range().upper, t0 + 401, 1e-6);

    // During an automatic run the view reaches a quarter minute into the plan ahead,
    // no further than the plan's end.
    chart.runStarted({RunMode::Automatic, 1, 3, 10'000}, t0 + 401);
    chart.stepApplied({1, 1, "1.00", "0.10", "a"}, t0 + 401);
    EXPECT_NEAR(chart.plot()->xAxis->range().upper, t0 + 401 + 15, 1e-6);
    EXPECT_NEAR(chart.plot()->xAxis->range().size(), ChartWindow::kFollowSpanS + 1, 1e-6);
    chart.takeReading(reading(t0 + 425, 1.0f, true, 0.1f, true));
    // A reading at t0 + 425 plus a quarter minute would reach past the plan's end, so the view
    // stops near t0 + 431 instead.
    EXPECT_NEAR(chart.plot()->xAxis->range().upper, t0 + 401 + 30 + 1, 1e-6);
}

TEST_F(ChartFed, AWideViewDrawsEachBlocksLowestAndHighestPointAndANarrowOneEveryPoint) {
    // 60,000 readings 0.1 s apart cover 6,000 s. There is one 30 V spike at index 54,321, and
    // indices 1000..1010 (11 readings) have unmeasured volts.
    constexpr int n = 60'000; // more than a view draws in full
    for (int i = 0; i < n; ++i)
        chart.takeReading(reading(t0 + i * 0.1, i == 54'321 ? 30.0f : 10.0f + float(i % 5) * 0.1f,
                                  i < 1000 || i > 1010, 0.5f, true));
    chart.showAll();
    const QCPGraph* volts = chart.measuredVolts();
    // The limit is n / 20 = 3,000. Keeping two points out of every 64 gives about 1,875.
    EXPECT_LT(volts->dataCount(), n / 20); // two of each 64
    bool spike = false, gap = false;
    double lowest = 100, highest = 0;
    for (auto it = volts->data()->constBegin(); it != volts->data()->constEnd(); ++it) {
        spike = spike || it->value == 30.0f;
        gap = gap || std::isnan(it->value);
        if (!std::isnan(it->value)) {
            lowest = std::min(lowest, it->value);
            highest = std::max(highest, it->value);
        }
    }
    // Keeping each block's lowest and highest points lets a lone spike survive the reduction.
    EXPECT_TRUE(spike) << "a single high reading stays in the summary";
    EXPECT_TRUE(gap) << "and so does a gap";
    EXPECT_NEAR(lowest, 10.0, 1e-6);
    EXPECT_NEAR(highest, 30.0, 1e-6);

    // Following the newest minute shows every point again.
    chart.setFollowing(true);
    // All 60,000 points come back, except the 11 unmeasured ones, which collapse into one NaN gap:
    // 59,990 in total.
    EXPECT_EQ(volts->dataCount(), n - 11 + 1); // 11 readings without volts: one gap
    const double last = (volts->data()->constEnd() - 1)->key;
    // The newest key is t0 + 5999.9. The 1e-3 tolerance absorbs floating-point error on a key this
    // large.
    EXPECT_NEAR(last, t0 + (n - 1) * 0.1, 1e-3);
}

TEST_F(ChartFed, ExportsPngAndPdf) {
    chart.resize(600, 400);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    chart.takeReading(reading(t0, 5.0f, true, 0.5f, true));
    chart.takeReading(reading(t0 + 1, 6.0f, true, 0.5f, true));
    QTemporaryDir dir;
    const QString png = dir.filePath("chart.png"), pdf = dir.filePath("chart.pdf");
    ASSERT_TRUE(chart.exportPng(png));
    ASSERT_TRUE(chart.exportPdf(pdf));
    QFile a(png), b(pdf);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    // Only the standard PNG and PDF file signatures are checked, not the drawn contents.
    EXPECT_TRUE(a.read(8).startsWith("\x89PNG"));
    EXPECT_TRUE(b.read(5).startsWith("%PDF-"));
    // Writing into a folder that does not exist must report failure.
    EXPECT_FALSE(chart.exportPng(dir.filePath("missing/chart.png")));
}

TEST(RunPlanTable, StepsPassesAndCut) {
    SequenceTable t;
    t.replaceSteps({{"1.00", "0.10", ""}, {"2.00", "0.20", ""}});
    struct Case {
        int32_t stepMs, passes;
        size_t maxSteps;
        std::vector<double> starts;
        std::vector<int32_t> passOf;
        double endS;
        bool cut;
    };
    const Case cases[] = {
        {1000, 1, 100, {0, 1}, {1, 1}, 2, false},
        {250, 3, 100, {0, .25, .5, .75, 1, 1.25}, {1, 1, 2, 2, 3, 3}, 1.5, false},
        {100, 0, 100, {0, .1}, {1, 1}, .2, false}, // no pass count: one pass
        {100, 32767, 3, {0, .1, .2}, {1, 1, 2}, 6553.4, true},
    };
    for (const Case& k : cases) {
        const RunPlan p = planRun(t, k.stepMs, k.passes, k.maxSteps);
        std::vector<double> starts;
        std::vector<int32_t> passOf;
        for (const PlannedStep& s : p.steps) {
            starts.push_back(s.startS);
            passOf.push_back(s.pass);
            // Step 1 came from "1.00" and step 2 from "2.00", so each planned step's volts show
            // which table row it was built from.
            EXPECT_EQ(s.volts, s.step == 1 ? 1.0 : 2.0);
        }
        EXPECT_EQ(starts, k.starts);
        EXPECT_EQ(passOf, k.passOf);
        EXPECT_DOUBLE_EQ(p.endS, k.endS);
        EXPECT_EQ(p.cut, k.cut);
    }
}

// A chart window made late, through the feed, shows what one made at start-up shows: the
// feed keeps the readings and the run, and the plan as it stood when the run's first step
// went out, though the steps have changed since.
TEST_F(ChartFed, AFeedsWindowMadeLateShowsWhatOneMadeAtOnceShows) {
    // The feed subscribes now but builds no window yet. Everything below is held until a window is
    // asked for.
    ChartFeed feed(events, table);
    events.readingTaken.publish(reading(t0, 1.0f, true, 0.10f, true));
    events.readingTaken.publish(reading(t0 + 1, 5.0f, false, 0.20f, true));
    events.readingTaken.publish(reading(t0 + 2, 2.0f, true, 0.30f, true));
    events.runStarted.publish({RunMode::Automatic, 2, 3, 500});
    events.stepApplied.publish({1, 1, "1.00", "0.10", "a"});
    events.stepApplied.publish({1, 2, "2.50", "0.20", "b"});
    events.runEnded.publish({RunEnd::Stopped, 2, 1, 3, 2, "2.50", "0.20"});
    events.runStarted.publish({RunMode::Manual, 1, 3, 0});
    events.stepApplied.publish({1, 1, "1.00", "0.10", "a"});
    // Replacing the steps after the run started must not change the plan the late window draws.
    table.replaceSteps({{"9.00", "0.90", "z"}});
    EXPECT_FALSE(feed.made());

    // The first call to window() builds the window and replays what the feed kept.
    ChartWindow& late = feed.window();
    EXPECT_TRUE(feed.made());
    // Events after the window was made reach it directly.
    events.readingTaken.publish(reading(t0 + 3, 3.0f, true, 0.40f, true));
    events.runEnded.publish({RunEnd::Completed, 1, 1, 3, 1, "1.00", "0.10"});
    // Later calls return the same window instead of building another one.
    EXPECT_EQ(&feed.window(), &late);

    // The run's times are taken as the events come, microseconds apart for the two windows.
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        QCPGraph* got = late.plot()->graph(i);
        QCPGraph* want = chart.plot()->graph(i);
        ASSERT_EQ(got->dataCount(), want->dataCount());
        ASSERT_GT(want->dataCount(), 0);
        for (int k = 0; k < want->dataCount(); ++k) {
            const double g = got->data()->at(k)->value, w = want->data()->at(k)->value;
            EXPECT_NEAR(got->data()->at(k)->key, want->data()->at(k)->key, 0.05);
            if (std::isnan(w))
                EXPECT_TRUE(std::isnan(g));
            else
                EXPECT_DOUBLE_EQ(g, w);
        }
    }
    EXPECT_EQ(late.following(), chart.following());
}

} // namespace
