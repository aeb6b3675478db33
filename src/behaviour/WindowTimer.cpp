#include "behaviour/WindowTimer.h"

namespace kadenzo {

WindowTimer::WindowTimer(int intervalMs, Qt::TimerType type, QObject* parent) : QObject(parent) {
    // A child, so that the timer goes with this object to another thread.
    timer_.setParent(this);
    timer_.setInterval(intervalMs);
    timer_.setTimerType(type);
    connect(&timer_, &QTimer::timeout, this, &WindowTimer::timeout);
}

void WindowTimer::setEnabled(bool on) {
    if (on && !timer_.isActive())
        timer_.start();
    else if (!on)
        timer_.stop();
}

void WindowTimer::setInterval(int ms) {
    timer_.setInterval(ms);
}

} // namespace kadenzo
