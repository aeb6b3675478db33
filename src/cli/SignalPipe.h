#pragma once
// SIGINT, SIGTERM and SIGHUP as events of the Qt event loop: the handler only writes a byte
// to a pipe, whose reading end a socket notifier watches.
#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace kadenzo {

class SignalPipe {
public:
    // Installs the handlers; `onSignal` runs in the event loop, once per signal received.
    // `stuckStatus`: the exit status when the loop does not take a signal (see below).
    SignalPipe(std::function<void()> onSignal, int stuckStatus);
    ~SignalPipe();
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

    // Whether a signal has come (before the event loop could tell it).
    static bool received();

    // A signal that finds the one before it still untaken by the event loop this long after
    // it came ends the program at once with `stuckStatus`: the loop is stuck, and a stop asked
    // for must still stop it.
    static constexpr int kStuckSeconds = 2;

private:
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> onSignal_;
};

} // namespace kadenzo
