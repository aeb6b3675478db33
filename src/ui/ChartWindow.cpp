/*
 * Plots supply readings and the set values of runs against wall-clock seconds on one QCustomPlot
 * with six graphs. The events constructor subscribes handlers that forward to takeReading,
 * runStarted, stepApplied and runEnded, which add points to the ChartCurve behind each of the
 * first four graphs and marker impulses straight to the last two. Run state (run_, planned_,
 * planEndS_, lastStepS_) carries from runStarted through the steps to runEnded. Each change ends
 * in redrawSoon, which follows the newest minute when ticked, lets every curve pick its detail for
 * the visible time range and queues a replot.
 */
#include "ui/ChartWindow.h"

#include "ui/ChartCurve.h"

#include "record/RunPlan.h"
#include "sequence/NumberText.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace kadenzo {
namespace {

// Keys of the time axis are these seconds since the epoch, which is the form the date-time ticker
// reads.
double secondsOf(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    return duration_cast<duration<double>>(t.time_since_epoch()).count();
}

// Run events carry no time of their own, so they are stamped with the moment they are delivered,
// unlike readings, which bring their wallClock.
double nowS() {
    return secondsOf(std::chrono::system_clock::now());
}

// The set-volts curve draws this colour lightened by 150.
const QColor kVoltsColour(0, 90, 200);

} // namespace

namespace {

const QColor kAmpsColour(200, 40, 30);

} // namespace

ChartWindow::ChartWindow(Events& events, const SequenceTable& table, QWidget* parent)
    : ChartWindow(table, parent) {
    // The events outlive nothing of ours: a handler after our end does nothing.
    const QPointer<ChartWindow> self(this);
    // The QPointer turns null once this widget is destroyed, so a handler the events still hold
    // does nothing after that.
    events.readingTaken.subscribe([self](const ReadingTaken& e) {
        if (self)
            self->takeReading(e);
    });
    events.runStarted.subscribe([self](const RunStarted& e) {
        if (self)
            self->runStarted(e, nowS());
    });
    events.stepApplied.subscribe([self](const StepApplied& e) {
        if (self)
            self->stepApplied(e, nowS());
    });
    events.runEnded.subscribe([self](const RunEnded& e) {
        if (self)
            self->runEnded(e, nowS());
    });
}

// Builds the plot, its axes, the six graphs and the control bar, but subscribes to nothing: all
// data comes through the public calls.
ChartWindow::ChartWindow(const SequenceTable& table, QWidget* parent)
    : QWidget(parent, Qt::Window), table_(table) {
    setWindowTitle(QStringLiteral("Chart"));
    setObjectName(QStringLiteral("Chart"));
    resize(800, 480);

    plot_ = new QCustomPlot(this);
    plot_->setObjectName(QStringLiteral("ChartPlot"));
    plot_->setNotAntialiasedElements(QCP::aeAll); // many points: keep drawing quick
    plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    QCPAxisRect* rect = plot_->axisRect();
    // Drag and zoom move time only; the value axes follow what is shown.
    rect->setRangeDrag(Qt::Horizontal);
    rect->setRangeZoom(Qt::Horizontal);

    // Shows each key, in seconds since the epoch, as a time of day.
    QSharedPointer<QCPAxisTickerDateTime> ticker(new QCPAxisTickerDateTime);
    ticker->setDateTimeFormat(QStringLiteral("HH:mm:ss"));
    plot_->xAxis->setTicker(ticker);
    plot_->xAxis->setLabel(QStringLiteral("Time"));
    plot_->yAxis->setLabel(QStringLiteral("Volts"));
    plot_->yAxis2->setLabel(QStringLiteral("Amps"));
    plot_->yAxis2->setVisible(true);
    // Starting ranges for an empty chart; follow and showAll replace them once there are points.
    plot_->yAxis->setRange(0, 1);
    plot_->yAxis2->setRange(0, 0.1);
    // Marker lines run the full height on an axis of their own, not shown.
    markerAxis_ = rect->addAxis(QCPAxis::atRight);
    markerAxis_->setVisible(false);
    // Markers are impulses of value 1.0 on this 0 to 1 range, so each one runs the whole height of
    // the plot.
    markerAxis_->setRange(0, 1);

    struct Curve {
        const char* name;
        QCPAxis* axis;
        QColor colour;
        Qt::PenStyle style;
        QCPGraph::LineStyle line;
    };
    // The order fixes the indices: 0 and 1 measured, 2 and 3 set (the accessors and curves_ rely
    // on it), 4 pass starts, 5 early ends. Left steps hold each set value from its key until the
    // next point.
    const Curve curves[6] = {
        {"Measured V", plot_->yAxis, kVoltsColour, Qt::SolidLine, QCPGraph::lsLine},
        {"Measured A", plot_->yAxis2, kAmpsColour, Qt::SolidLine, QCPGraph::lsLine},
        {"Set V", plot_->yAxis, kVoltsColour.lighter(150), Qt::SolidLine, QCPGraph::lsStepLeft},
        {"Set A", plot_->yAxis2, kAmpsColour.lighter(150), Qt::SolidLine, QCPGraph::lsStepLeft},
        {"Pass start", markerAxis_, QColor(120, 120, 120), Qt::DotLine, QCPGraph::lsImpulse},
        {"Ended early", markerAxis_, QColor(160, 0, 0), Qt::SolidLine, QCPGraph::lsImpulse},
    };
    for (int i = 0; i < 6; ++i) {
        QCPGraph* g = plot_->addGraph(plot_->xAxis, curves[i].axis);
        g->setName(QString::fromLatin1(curves[i].name));
        // Thin pens: a wider one costs many times as much to draw over a day of points.
        QPen pen(curves[i].colour);
        pen.setStyle(curves[i].style);
        pen.setWidth(1);
        pen.setCosmetic(true);
        g->setPen(pen);
        g->setLineStyle(curves[i].line);
        graphs_[i] = g;
        // Only the measured and set graphs get a ChartCurve; markers go into graphs 4 and 5
        // directly with addData.
        if (i < 4)
            curves_[i] = std::make_unique<ChartCurve>(g);
    }
    plot_->legend->setVisible(true);
    plot_->legend->setFont(QFont(font().family(), 8));
    // The legend sits in the plot's top left corner.
    rect->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);

    followBox_ = new QCheckBox(QStringLiteral("&Follow newest"), this);
    followBox_->setChecked(true);
    auto* all = new QPushButton(QStringLiteral("Show &all"), this);
    auto* png = new QPushButton(QStringLiteral("Export &PNG..."), this);
    auto* pdf = new QPushButton(QStringLiteral("Export P&DF..."), this);
    note_ = new QLabel(this);
    auto* bar = new QHBoxLayout;
    bar->addWidget(followBox_);
    bar->addWidget(all);
    bar->addWidget(note_, 1);
    bar->addWidget(png);
    bar->addWidget(pdf);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(plot_, 1);
    layout->addLayout(bar);

    // Unticking only stops following; ticking jumps to the newest minute at once.
    connect(followBox_, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            follow();
    });
    connect(all, &QPushButton::clicked, this, [this] { showAll(); });
    connect(png, &QPushButton::clicked, this, [this] { exportAs("PNG image (*.png)", false); });
    connect(pdf, &QPushButton::clicked, this, [this] { exportAs("PDF document (*.pdf)", true); });
    // Every change of the view, the user's or ours, draws the detail it can show.
    connect(plot_->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            [this] { chooseDetail(); });
    // The user's own drag or zoom stops following.
    connect(plot_, &QCustomPlot::mousePress, this, [this] { followBox_->setChecked(false); });
    connect(plot_, &QCustomPlot::mouseWheel, this, [this] { followBox_->setChecked(false); });
}

ChartWindow::~ChartWindow() = default;

bool ChartWindow::following() const {
    return followBox_->isChecked();
}

void ChartWindow::setFollowing(bool on) {
    followBox_->setChecked(on);
}

void ChartWindow::takeReading(const ReadingTaken& r) {
    const SupplyStatus& s = r.status;
    const double t = secondsOf(r.wallClock);
    // Only what the supply said: a readout showing a setting is no measurement. A reading
    // without one breaks the curve, so that no line is drawn across what was not measured.
    auto take = [t](ChartCurve& c, bool measured, float value, bool& gap) {
        if (measured) {
            c.add(t, value);
            gap = false;
        } else if (!gap && !c.empty()) {
            c.add(t, qQNaN());
            gap = true;
        }
    };
    take(*curves_[0], s.voltsValid && s.voltsMeasured, s.volts, voltsGap_);
    take(*curves_[1], s.ampsValid && s.ampsMeasured, s.amps, ampsGap_);
    // The max keeps newestS_ from moving back when a reading carries an earlier time.
    newestS_ = std::max(newestS_, t);
    redrawSoon();
}

// The start time is not used; the plan is drawn from when step 1 goes out.
void ChartWindow::runStarted(const RunStarted& r, double) {
    run_ = r;
    planned_ = false;
    lastStepS_.reset();
}

void ChartWindow::stepApplied(const StepApplied& s, double atS) {
    newestS_ = std::max(newestS_, atS);
    lastStepS_ = atS;
    // Every step numbered 1 adds a pass-start marker, in manual and automatic runs alike.
    if (s.step == 1)
        passStarts()->addData(atS, 1.0);
    if (run_ && run_->mode == RunMode::Automatic) {
        if (!planned_) {
            // The whole run, drawn ahead from when step 1 went out.
            const RunPlan plan =
                heldPlan_ ? *heldPlan_ : planRun(table_, run_->stepMs, run_->passes);
            // One slot more than the steps, for the closing point below.
            QVector<double> keys, volts, amps;
            keys.reserve(qsizetype(plan.steps.size()) + 1);
            volts.reserve(keys.capacity());
            amps.reserve(keys.capacity());
            for (const PlannedStep& p : plan.steps) {
                keys.push_back(atS + p.startS);
                volts.push_back(p.volts);
                amps.push_back(p.amps);
            }
            if (!plan.steps.empty()) {
                // The closing point repeats the last value, so the last step is drawn out to the
                // plan's end, or to the last listed step's start when the plan was cut. Steps
                // starting at 0, 5 and 10 with endS 15 give keys atS, atS+5, atS+10 and atS+15.
                keys.push_back(atS + (plan.cut ? plan.steps.back().startS : plan.endS));
                volts.push_back(volts.back());
                amps.push_back(amps.back());
            }
            curves_[2]->add(keys, volts);
            curves_[3]->add(keys, amps);
            planned_ = true;
            // follow uses this to show what is still to come.
            planEndS_ = keys.isEmpty() ? atS : keys.back();
            note_->setText(
                plan.cut
                    ? QStringLiteral("Plan shown for its first %1 steps").arg(plan.steps.size())
                    : QString());
        }
    } else {
        // A manual run: each setting as it is applied.
        lastSetV_ = leadingNumber(s.volts);
        lastSetA_ = leadingNumber(s.amps);
        curves_[2]->add(atS, lastSetV_);
        curves_[3]->add(atS, lastSetA_);
    }
    redrawSoon();
}

// Drops the set points after atS and repeats the last remaining value at atS, so the step line
// stops there; an empty curve gets nothing.
void ChartWindow::closePlan(double atS) {
    for (ChartCurve* c : {curves_[2].get(), curves_[3].get()}) {
        c->removeAfter(atS);
        if (!c->empty())
            c->add(atS, c->lastValue());
    }
}

// Does nothing when this run applied no step or its last step is later than the end. For each
// quantity whose held text is not empty, the set curve is cut back to the last step and then shows
// that value from the last step to atS. Last step at 100 with 5 planned, end at 103 holding "4.2":
// points (100, 4.2) and (103, 4.2).
void ChartWindow::holdSent(const RunEnded& e, double atS) {
    if (!lastStepS_ || *lastStepS_ > atS)
        return;
    const std::string* held[] = {&e.volts, &e.amps};
    for (int i = 0; i < 2; ++i) {
        if (held[i]->empty())
            continue;
        const double value = leadingNumber(*held[i]);
        ChartCurve& c = *curves_[2 + i];
        c.removeAfter(*lastStepS_);
        if (c.empty() || c.lastValue() != value)
            c.add(*lastStepS_, value);
        c.add(atS, value);
    }
}

// A completed automatic run keeps its plan as drawn; a completed manual run is closed at its end;
// any other end gets a marker, is closed, and then shows what was sent last.
void ChartWindow::runEnded(const RunEnded& e, double atS) {
    newestS_ = std::max(newestS_, atS);
    const bool automatic = run_ && run_->mode == RunMode::Automatic;
    if (e.how != RunEnd::Completed) {
        earlyEnds()->addData(atS, 1.0);
        closePlan(atS);
        holdSent(e, atS);
    } else if (!automatic) {
        closePlan(atS);
    }
    run_.reset();
    planned_ = false;
    redrawSoon();
}

namespace {

// The values of `graphs` between `from` and `to` (all of them when from > to), with a
// margin, and 0 always in view.
QCPRange valuesShown(std::initializer_list<QCPGraph*> graphs, double from, double to) {
    // Starting from (0, 0) keeps 0 in every range. Values 0 to 12 give -0.6 to 12.6; no values at
    // all give -0.05 to 0.05, as an empty span counts as 1.
    QCPRange range(0, 0);
    for (QCPGraph* g : graphs) {
        bool found = false;
        const QCPRange r = from <= to ? g->getValueRange(found, QCP::sdBoth, QCPRange(from, to))
                                      : g->getValueRange(found);
        if (found)
            range.expand(r);
    }
    const double span = range.size() > 0 ? range.size() : 1.0;
    return {range.lower - 0.05 * span, range.upper + 0.05 * span};
}

} // namespace

void ChartWindow::follow() {
    // During a planned run the last quarter of the view shows what is coming.
    double to = newestS_ + 1.0;
    if (planned_)
        to = std::max(to, std::min(newestS_ + kFollowSpanS / 4, planEndS_ + 1.0));
    const double from = to - kFollowSpanS - 1.0;
    plot_->xAxis->setRange(from, to);
    plot_->yAxis->setRange(valuesShown({measuredVolts(), plannedVolts()}, from, to));
    plot_->yAxis2->setRange(valuesShown({measuredAmps(), plannedAmps()}, from, to));
}

void ChartWindow::showAll() {
    // Unticked first so that redrawSoon does not move the view back; unticking does not call
    // follow.
    followBox_->setChecked(false);
    QCPRange keys;
    bool any = false;
    // The time span covers the measured and set graphs only, not the markers, and is at least one
    // second wide.
    for (int i = 0; i < 4; ++i) {
        bool found = false;
        const QCPRange r = graphs_[i]->getKeyRange(found);
        if (found) {
            keys = any ? QCPRange(std::min(keys.lower, r.lower), std::max(keys.upper, r.upper)) : r;
            any = true;
        }
    }
    if (any)
        plot_->xAxis->setRange(keys.lower, std::max(keys.upper, keys.lower + 1.0));
    // From 1 to 0 asks valuesShown for every value, not just those in a window.
    plot_->yAxis->setRange(valuesShown({measuredVolts(), plannedVolts()}, 1, 0));
    plot_->yAxis2->setRange(valuesShown({measuredAmps(), plannedAmps()}, 1, 0));
    plot_->replot();
}

void ChartWindow::chooseDetail() {
    for (const auto& c : curves_)
        c->choose(plot_->xAxis->range());
}

void ChartWindow::redrawSoon() {
    // While the earlier events are handed over nothing is drawn, so their many calls cost no view
    // work.
    if (catchingUp_)
        return;
    if (following())
        follow();
    chooseDetail();
    // A queued replot draws once on the event loop for any number of changes before it; a hidden
    // window is not replotted.
    if (isVisible())
        plot_->replot(QCustomPlot::rpQueuedReplot);
}

bool ChartWindow::exportPng(const QString& path) {
    // The file has the plot widget's current size in pixels.
    return plot_->savePng(path, plot_->width(), plot_->height());
}

bool ChartWindow::exportPdf(const QString& path) {
    return plot_->savePdf(path, plot_->width(), plot_->height());
}

void ChartWindow::exportAs(const char* filter, bool pdf) {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export chart"),
                                                      QString(), QString::fromLatin1(filter));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    if (!(pdf ? exportPdf(path) : exportPng(path)))
        QMessageBox::warning(this, QStringLiteral("Chart"),
                             QStringLiteral("Cannot write file %1").arg(path));
}

} // namespace kadenzo
