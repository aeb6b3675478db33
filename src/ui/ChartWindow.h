#pragma once
// The "Chart" window: measured volts and amps against time, and the planned profile of
// the running sequence (set volts and current limit as steps) drawn ahead for the whole
// of an automatic run; markers where a pass starts and where a run ended early. Idle
// readings are charted too. Zoom and pan with the mouse, follow the newest minute,
// export as PNG and PDF. It observes the behaviour's events and sends nothing.
#include "behaviour/Events.h"
#include "record/RunPlan.h"

#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QCheckBox;
class QCustomPlot;
class QCPAxis;
class QCPGraph;
class QLabel;

namespace kadenzo {

class SequenceTable;
class ChartCurve;

class ChartWindow : public QWidget {
public:
    // Keys are seconds since the epoch; the newest minute is what following shows.
    static constexpr double kFollowSpanS = 60.0;

    ChartWindow(Events& events, const SequenceTable& table, QWidget* parent = nullptr);
    // A chart fed by its caller only.
    explicit ChartWindow(const SequenceTable& table, QWidget* parent = nullptr);
    ~ChartWindow() override;

    QCustomPlot* plot() const { return plot_; }
    // The graphs. A view of more than 50,000 points of a curve draws the lowest and highest
    // point of each 64 instead: its graph then holds that summary.
    QCPGraph* measuredVolts() const { return graphs_[0]; }
    QCPGraph* measuredAmps() const { return graphs_[1]; }
    QCPGraph* plannedVolts() const { return graphs_[2]; }
    QCPGraph* plannedAmps() const { return graphs_[3]; }
    QCPGraph* passStarts() const { return graphs_[4]; }
    QCPGraph* earlyEnds() const { return graphs_[5]; }

    // Follow the newest reading: the time axis shows the last minute (and, during an
    // automatic run, the next quarter minute of its plan). Dragging or zooming with the
    // mouse stops following.
    bool following() const;
    void setFollowing(bool on);
    // Shows everything charted.
    void showAll();

    // What the events deliver, also callable directly (benchmarks).
    void takeReading(const ReadingTaken& r);
    void runStarted(const RunStarted& r, double atS);
    void stepApplied(const StepApplied& s, double atS);
    void runEnded(const RunEnded& e, double atS);

    // Writes the chart as shown; false when the file cannot be written.
    bool exportPng(const QString& path);
    bool exportPdf(const QString& path);

private:
    friend class ChartFeed;
    void exportAs(const char* filter, bool pdf);
    // Moves the time axis to the newest minute and the value axes to what it shows.
    void follow();
    void redrawSoon();
    // Each curve draws its points, or its summary when the view holds too many.
    void chooseDetail();
    // Closes the planned curves at `atS`, dropping what was planned after it.
    void closePlan(double atS);
    // A run ended early: from the step applied last, the set curves show what the supply
    // took last (a step whose writes failed was never applied, whatever was planned).
    void holdSent(const RunEnded& e, double atS);

    const SequenceTable& table_;
    QCustomPlot* plot_ = nullptr;
    QCPAxis* markerAxis_ = nullptr;
    QCPGraph* graphs_[6] = {};
    std::unique_ptr<ChartCurve> curves_[4]; // the first four graphs' points

    QCheckBox* followBox_ = nullptr;
    QLabel* note_ = nullptr;
    double newestS_ = 0.0;
    bool voltsGap_ = false; // the measured curves are broken after their last point
    bool ampsGap_ = false;

    // The run going on.
    std::optional<RunStarted> run_;
    bool planned_ = false;  // an automatic run's plan is drawn
    double planEndS_ = 0.0; // and ends here
    double lastSetV_ = 0.0; // a manual run's settings as last applied
    double lastSetA_ = 0.0;
    // While what happened before the window was made is handed over: the plan an automatic
    // run had when its first step went out, and no redraw until the end.
    const RunPlan* heldPlan_ = nullptr;
    bool catchingUp_ = false;
    std::optional<double> lastStepS_; // when the run's last step was applied
};

} // namespace kadenzo
