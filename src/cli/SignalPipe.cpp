/*
 * Turns SIGINT, SIGTERM and SIGHUP into calls made from the Qt event loop. The handler marks that
 * a signal came and writes one byte to a non-blocking pipe; the socket notifier drains the pipe,
 * clears the pending time and runs the callback. A signal that finds the one before it untaken for
 * kStuckSeconds makes the handler write a line and exit at once with the constructor's status.
 */
#include "cli/SignalPipe.h"

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace kadenzo {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

int fds[2] = {-1, -1};
// Set by the first signal and never cleared, so received() stays true for the rest of the run.
volatile std::sig_atomic_t got = 0;
// The signal not yet taken by the event loop: when it came (monotonic seconds), 0 for none.
volatile std::sig_atomic_t pendingSince = 0;
volatile std::sig_atomic_t stuckExit = 130;

std::sig_atomic_t nowSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t); // async-signal-safe
    // One is added so that no reading is 0, which pendingSince keeps for none.
    return static_cast<std::sig_atomic_t>(t.tv_sec + 1);
}

extern "C" void onSignalReceived(int) {
    got = 1;
    const std::sig_atomic_t now = nowSeconds();
    if (pendingSince == 0) {
        pendingSince = now;
    } else if (now - pendingSince >= SignalPipe::kStuckSeconds) {
        static const char text[] = "kadenzo-run: stopped while not responding; the supply's "
                                   "output was left as it was\n";
        [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text, sizeof text - 1);
        ::_exit(stuckExit);
    }
    const char byte = 1;
    // Async-signal-safe; a full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t n = ::write(fds[1], &byte, 1);
}

} // namespace

SignalPipe::SignalPipe(std::function<void()> onSignal, int stuckStatus)
    : onSignal_(std::move(onSignal)) {
    stuckExit = stuckStatus;
    // If the pipe cannot be made, no handler is installed and the signals keep their default
    // action.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(fds[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        char buf[64];
        while (::read(fds[0], buf, sizeof buf) > 0) {
        }
        pendingSince = 0;
        if (onSignal_)
            onSignal_();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignalReceived;
    sigemptyset(&sa.sa_mask);
    // Each handler runs with the others held off: the pending time is set once.
    for (const int sig : kStopSignals)
        sigaddset(&sa.sa_mask, sig);
    sa.sa_flags = SA_RESTART;
    for (const int sig : kStopSignals)
        sigaction(sig, &sa, nullptr);
}

SignalPipe::~SignalPipe() {
    // Handlers go before the pipe closes, so none writes to a closed descriptor.
    for (const int sig : kStopSignals)
        std::signal(sig, SIG_DFL);
    notifier_.reset();
    for (int& fd : fds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

bool SignalPipe::received() {
    return got != 0;
}

} // namespace kadenzo
