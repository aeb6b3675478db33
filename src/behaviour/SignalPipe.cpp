#include "behaviour/SignalPipe.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace kadenzo {
namespace {

// A closed terminal or session (SIGHUP) ends the program as SIGTERM does.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
int fds[2] = {-1, -1};
volatile std::sig_atomic_t got = 0;
// The signal not yet taken by the event loop: when it came (monotonic seconds), 0 for none.
volatile std::sig_atomic_t pendingSince = 0;
volatile std::sig_atomic_t stuckExit = 130;
// What a stuck program says as it ends, made before any signal can come.
char stuckText[160];
std::size_t stuckTextSize = 0;

std::sig_atomic_t nowSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t); // async-signal-safe
    return static_cast<std::sig_atomic_t>(t.tv_sec + 1);
}

sigset_t ourSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kSignals)
        sigaddset(&set, signal);
    return set;
}

extern "C" void onSignalReceived(int) {
    got = 1;
    const std::sig_atomic_t now = nowSeconds();
    if (pendingSince == 0) {
        pendingSince = now;
    } else if (now - pendingSince >= SignalPipe::kStuckSeconds) {
        [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, stuckText, stuckTextSize);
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
    const int made = std::snprintf(stuckText, sizeof stuckText,
                                   "%s: stopped while not responding; the supply's output was "
                                   "left as it was\n",
                                   program_invocation_short_name);
    stuckTextSize = made > 0 ? std::min(static_cast<std::size_t>(made), sizeof stuckText - 1) : 0;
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
    // Each handler runs with the others held off: the pending time is set once.
    sa.sa_mask = ourSignals();
    sa.sa_flags = SA_RESTART;
    for (int signal : kSignals)
        sigaction(signal, &sa, nullptr);
    // This thread takes them, however they were held back.
    sigset_t set = ourSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void SignalPipe::holdBackFromOtherThreads() {
    sigset_t set = ourSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

SignalPipe::~SignalPipe() {
    for (int signal : kSignals)
        std::signal(signal, SIG_DFL);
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
