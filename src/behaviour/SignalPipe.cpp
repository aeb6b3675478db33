#include "behaviour/SignalPipe.h"

#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace kadenzo {
namespace {

// A closed terminal or session (SIGHUP) ends the program as SIGTERM does.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
int fds[2] = {-1, -1};
volatile std::sig_atomic_t got = 0;

sigset_t ourSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kSignals)
        sigaddset(&set, signal);
    return set;
}

extern "C" void onSignalReceived(int) {
    got = 1;
    const char byte = 1;
    // Async-signal-safe; a full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t n = ::write(fds[1], &byte, 1);
}

} // namespace

SignalPipe::SignalPipe(std::function<void()> onSignal) : onSignal_(std::move(onSignal)) {
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(fds[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        char buf[64];
        while (::read(fds[0], buf, sizeof buf) > 0) {
        }
        if (onSignal_)
            onSignal_();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignalReceived;
    sigemptyset(&sa.sa_mask);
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
