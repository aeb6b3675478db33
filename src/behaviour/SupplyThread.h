#pragma once
// The thread that talks to the supply. It runs an event loop of its own, in which the
// serial control, the three timers and every exchange live, so the windows' thread never
// waits for the serial line. Work reaches it as jobs, in order; the windows hear back
// through their own mailbox.
#include "behaviour/Mailbox.h"

#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class QEventLoop;

namespace kadenzo {

class SupplyThread {
public:
    // Starts the thread and waits until it takes jobs. `windows` is the mailbox of the
    // windows' thread, which makes the object.
    explicit SupplyThread(Mailbox& windows);
    // Ends the thread's loop after the jobs already posted, and waits for it.
    ~SupplyThread();
    SupplyThread(const SupplyThread&) = delete;
    SupplyThread& operator=(const SupplyThread&) = delete;

    // From any thread: `job` runs on the supply's thread after every job posted before it.
    // Once the thread has ended, a job is dropped (false).
    bool post(Mailbox::Job job);
    // From the windows' thread: runs `job` on the supply's thread and returns when it has
    // run (at once, without running it, once the thread has ended). The windows' own jobs go on
    // meanwhile, so a job that asks the user cannot stall.
    void call(Mailbox::Job job);
    // Waits until every job posted so far has run.
    void sync() {
        call([] {});
    }
    bool isCurrent() const { return std::this_thread::get_id() == id_; }
    // The thread objects are moved to, so their timers and notifiers run here.
    QThread* qthread() const { return qthread_; }
    Mailbox& windows() { return windows_; }

private:
    void run();

    Mailbox& windows_;
    std::mutex mutex_;
    std::condition_variable ready_;
    Mailbox* mailbox_ = nullptr; // lives on the thread, made and deleted there
    QEventLoop* loop_ = nullptr;
    QThread* qthread_ = nullptr;
    std::thread::id id_;
    std::thread thread_;
};

} // namespace kadenzo
