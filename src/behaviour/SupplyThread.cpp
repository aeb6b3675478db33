#include "behaviour/SupplyThread.h"

#include <QEventLoop>

#include <chrono>

namespace kadenzo {

SupplyThread::SupplyThread(Mailbox& windows) : windows_(windows) {
    thread_ = std::thread([this] { run(); });
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [this] { return mailbox_ != nullptr; });
}

void SupplyThread::run() {
    // Qt gives this thread an event dispatcher with its first event loop.
    QEventLoop loop;
    Mailbox mailbox;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        loop_ = &loop;
        qthread_ = QThread::currentThread();
        id_ = std::this_thread::get_id();
        mailbox_ = &mailbox;
    }
    ready_.notify_all();
    loop.exec();
    // Jobs posted before the mailbox closed still run; later ones are dropped.
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        mailbox_ = nullptr;
    }
    mailbox.runPending();
}

SupplyThread::~SupplyThread() {
    // The thread may be waiting for an answer from the windows' thread: their jobs go on
    // until it has ended.
    call([this] { loop_->quit(); });
    thread_.join();
}

bool SupplyThread::post(Mailbox::Job job) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!mailbox_)
        return false;
    mailbox_->post(std::move(job));
    return true;
}

void SupplyThread::call(Mailbox::Job job) {
    if (isCurrent()) {
        job();
        return;
    }
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    const bool posted = post([&] {
        job();
        const std::lock_guard<std::mutex> lock(m);
        done = true;
        cv.notify_all();
    });
    if (!posted)
        return;
    std::unique_lock<std::mutex> lock(m);
    while (!done) {
        if (cv.wait_for(lock, std::chrono::milliseconds(2), [&] { return done; }))
            break;
        lock.unlock();
        windows_.runPending();
        lock.lock();
    }
}

} // namespace kadenzo
