#include "behaviour/Mailbox.h"

#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

namespace kadenzo {

Mailbox::Mailbox() : wake_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (wake_ < 0)
        throw std::runtime_error("Cannot create the event file of a thread's mailbox");
    notifier_ = new QSocketNotifier(wake_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        std::uint64_t count = 0;
        // Non-blocking: a wake already taken by an earlier run leaves nothing to read.
        [[maybe_unused]] const ssize_t n = ::read(wake_, &count, sizeof count);
        runPending();
    });
}

Mailbox::~Mailbox() {
    delete notifier_;
    ::close(wake_);
}

void Mailbox::post(Job job) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
}

bool Mailbox::takeOne(Job& job) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (jobs_.empty())
        return false;
    job = std::move(jobs_.front());
    jobs_.pop_front();
    return true;
}

void Mailbox::runPending() {
    Job job;
    while (takeOne(job)) {
        // Posters run their work inside guarded(); this only keeps a stray exception from
        // crossing the event loop.
        try {
            job();
        } catch (...) {
        }
        job = nullptr;
    }
}

} // namespace kadenzo
