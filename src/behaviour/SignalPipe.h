#pragma once
// SIGINT, SIGTERM and SIGHUP as events of the Qt event loop: the handler only writes a byte
// to a pipe, whose reading end a socket notifier watches. One per program.
#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace kadenzo {

class SignalPipe {
public:
    // Installs the handlers; `onSignal` runs in the event loop, once per signal received.
    // `stuckStatus`: the exit status when the loop does not take a signal (see below).
    explicit SignalPipe(std::function<void()> onSignal, int stuckStatus = 130);
    ~SignalPipe();
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

    // Whether a signal has come (before the event loop could tell it).
    static bool received();
    // Called before any other thread starts: the signals are held back from every thread
    // but the one that makes the SignalPipe (they inherit the hold), so that none breaks
    // off another thread's wait, such as a serial exchange on the supply's thread.
    static void holdBackFromOtherThreads();

    // A signal that finds the one before it still untaken by the event loop this long after
    // it came ends the program at once with `stuckStatus`: the loop is stuck, and a stop asked
    // for must still stop it.
    static constexpr int kStuckSeconds = 2;

private:
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> onSignal_;
};

} // namespace kadenzo
