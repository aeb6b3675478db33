#include "ui/ChartWindow.h"

#include "behaviour/RunPlan.h"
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

double secondsOf(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    return duration_cast<duration<double>>(t.time_since_epoch()).count();
}

double nowS() {
    return secondsOf(std::chrono::system_clock::now());
}

const QColor kVoltsColour(0, 90, 200);

// Views holding more points than this draw each curve's summary instead of every point.
constexpr int kDetailLimit = 50'000;

} // namespace

// A curve's points in full and their summary: the lowest and the highest point of each
// block of kBlock points, in time order (a gap, NaN, kept as it is). A view wide enough to
// hold more than kDetailLimit points cannot show more detail than the summary keeps, and
// drawing it costs a sixty-fourth.
class ChartCurve {
public:
    static constexpr int kBlock = 64;

    explicit ChartCurve(QCPGraph* g)
        : g_(g), full_(g->data()), summary_(new QCPGraphDataContainer) {}

    void add(double key, double value) {
        full_->add(QCPGraphData(key, value));
        summarise(key, value);
    }
    void add(const QVector<double>& keys, const QVector<double>& values) {
        QVector<QCPGraphData> points;
        points.reserve(keys.size());
        for (qsizetype i = 0; i < keys.size(); ++i) {
            points.push_back(QCPGraphData(keys[i], values[i]));
            summarise(keys[i], values[i]);
        }
        full_->add(points, true);
    }
    void removeAfter(double key) {
        flush();
        full_->removeAfter(key);
        summary_->removeAfter(key);
    }
    bool empty() const { return full_->isEmpty(); }
    double lastValue() const { return (full_->constEnd() - 1)->value; }

    // The graph draws the summary when the view holds more than kDetailLimit points.
    void choose(const QCPRange& view) {
        const bool wide = full_->size() > kDetailLimit &&
                          full_->findEnd(view.upper) - full_->findBegin(view.lower) > kDetailLimit;
        const auto& want = wide ? summary_ : full_;
        if (g_->data() != want)
            g_->setData(want);
    }

private:
    void summarise(double key, double value) {
        if (std::isnan(value)) {
            flush();
            summary_->add(QCPGraphData(key, value));
            return;
        }
        if (n_ == 0 || value < low_.value)
            low_ = QCPGraphData(key, value);
        if (n_ == 0 || value > high_.value)
            high_ = QCPGraphData(key, value);
        if (++n_ == kBlock)
            flush();
    }
    void flush() {
        if (n_ == 0)
            return;
        const QCPGraphData& first = low_.key <= high_.key ? low_ : high_;
        const QCPGraphData& second = low_.key <= high_.key ? high_ : low_;
        summary_->add(first);
        if (second.key != first.key)
            summary_->add(second);
        n_ = 0;
    }

    QCPGraph* g_;
    QSharedPointer<QCPGraphDataContainer> full_;
    QSharedPointer<QCPGraphDataContainer> summary_;
    QCPGraphData low_, high_;
    int n_ = 0;
};

namespace {

const QColor kAmpsColour(200, 40, 30);

} // namespace

ChartWindow::ChartWindow(Events& events, const SequenceTable& table, QWidget* parent)
    : ChartWindow(table, parent) {
    // The events outlive nothing of ours: a handler after our end does nothing.
    const QPointer<ChartWindow> self(this);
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

    QSharedPointer<QCPAxisTickerDateTime> ticker(new QCPAxisTickerDateTime);
    ticker->setDateTimeFormat(QStringLiteral("HH:mm:ss"));
    plot_->xAxis->setTicker(ticker);
    plot_->xAxis->setLabel(QStringLiteral("Time"));
    plot_->yAxis->setLabel(QStringLiteral("Volts"));
    plot_->yAxis2->setLabel(QStringLiteral("Amps"));
    plot_->yAxis2->setVisible(true);
    plot_->yAxis->setRange(0, 1);
    plot_->yAxis2->setRange(0, 0.1);
    // Marker lines run the full height on an axis of their own, not shown.
    markerAxis_ = rect->addAxis(QCPAxis::atRight);
    markerAxis_->setVisible(false);
    markerAxis_->setRange(0, 1);

    struct Curve {
        const char* name;
        QCPAxis* axis;
        QColor colour;
        Qt::PenStyle style;
        QCPGraph::LineStyle line;
    };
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
        if (i < 4)
            curves_[i] = std::make_unique<ChartCurve>(g);
    }
    plot_->legend->setVisible(true);
    plot_->legend->setFont(QFont(font().family(), 8));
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
    newestS_ = std::max(newestS_, t);
    redrawSoon();
}

void ChartWindow::runStarted(const RunStarted& r, double) {
    run_ = r;
    planned_ = false;
    lastStepS_.reset();
}

void ChartWindow::stepApplied(const StepApplied& s, double atS) {
    newestS_ = std::max(newestS_, atS);
    lastStepS_ = atS;
    if (s.step == 1)
        passStarts()->addData(atS, 1.0);
    if (run_ && run_->mode == RunMode::Automatic) {
        if (!planned_) {
            // The whole run, drawn ahead from when step 1 went out.
            const RunPlan plan =
                heldPlan_ ? *heldPlan_ : planRun(table_, run_->stepMs, run_->passes);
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
                keys.push_back(atS + (plan.cut ? plan.steps.back().startS : plan.endS));
                volts.push_back(volts.back());
                amps.push_back(amps.back());
            }
            curves_[2]->add(keys, volts);
            curves_[3]->add(keys, amps);
            planned_ = true;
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

void ChartWindow::closePlan(double atS) {
    for (ChartCurve* c : {curves_[2].get(), curves_[3].get()}) {
        c->removeAfter(atS);
        if (!c->empty())
            c->add(atS, c->lastValue());
    }
}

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
    followBox_->setChecked(false);
    QCPRange keys;
    bool any = false;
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
    plot_->yAxis->setRange(valuesShown({measuredVolts(), plannedVolts()}, 1, 0));
    plot_->yAxis2->setRange(valuesShown({measuredAmps(), plannedAmps()}, 1, 0));
    plot_->replot();
}

void ChartWindow::chooseDetail() {
    for (const auto& c : curves_)
        c->choose(plot_->xAxis->range());
}

void ChartWindow::redrawSoon() {
    if (catchingUp_)
        return;
    if (following())
        follow();
    chooseDetail();
    if (isVisible())
        plot_->replot(QCustomPlot::rpQueuedReplot);
}

bool ChartWindow::exportPng(const QString& path) {
    return plot_->savePng(path, plot_->width(), plot_->height());
}

bool ChartWindow::exportPdf(const QString& path) {
    return plot_->savePdf(path, plot_->width(), plot_->height());
}

void ChartWindow::exportAs(const char* filter, bool pdf) {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export chart"),
                                                      QString(), QString::fromLatin1(filter));
    if (path.isEmpty())
        return;
    if (!(pdf ? exportPdf(path) : exportPng(path)))
        QMessageBox::warning(this, QStringLiteral("Chart"),
                             QStringLiteral("Cannot write file %1").arg(path));
}

// ---------------------------------------------------------------- the feed

ChartFeed::ChartFeed(Events& events, const SequenceTable& table)
    : table_(table), alive_(std::make_shared<ChartFeed*>(this)) {
    // The events outlive nothing of ours: a handler after our end does nothing.
    const std::weak_ptr<ChartFeed*> self = alive_;
    const auto follow = [&self](auto& hub) {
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
