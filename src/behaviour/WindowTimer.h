#pragma once
// A timer with on/off semantics. Enabling one that runs leaves it running (its next tick
// does not move); disabling stops it; changing the interval of a running timer starts it
// anew.
#include <QObject>
#include <QTimer>

namespace kadenzo {

class WindowTimer : public QObject {
    Q_OBJECT
public:
    explicit WindowTimer(int intervalMs, Qt::TimerType type = Qt::CoarseTimer,
                         QObject* parent = nullptr);
    void setEnabled(bool on);
    bool enabled() const { return timer_.isActive(); }
    void setInterval(int ms);
    int interval() const { return timer_.interval(); }
    QTimer& timer() { return timer_; }

signals:
    void timeout();

private:
    QTimer timer_;
};

} // namespace kadenzo
