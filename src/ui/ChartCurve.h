#pragma once
// One curve of the chart: its points in full and a summary that a wide view draws.
#include <qcustomplot.h>

#include <cmath>

namespace kadenzo {

// A curve's points in full and their summary: the lowest and the highest point of each
// block of kBlock points, in time order (a gap, NaN, kept as it is). A view wide enough to
// hold more than kDetailLimit points cannot show more detail than the summary keeps, and
// drawing it costs a sixty-fourth.
class ChartCurve {
public:
    static constexpr int kBlock = 64;
    // Views holding more points than this draw the summary instead of every point.
    static constexpr int kDetailLimit = 50'000;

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

} // namespace kadenzo
