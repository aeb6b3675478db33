#pragma once
// Jobs handed from one thread to another and run, in the order they were posted, on the
// thread the mailbox was made on, inside that thread's event loop. The queue is guarded by
// a std::mutex and the receiving thread is woken through an eventfd, so every handover
// is one a thread checker can see.
#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

class QSocketNotifier;

namespace kadenzo {

class Mailbox : public QObject {
    Q_OBJECT
public:
    using Job = std::function<void()>;

    // Made on the thread that runs the jobs; that thread needs an event loop.
    Mailbox();
    ~Mailbox() override;
    Mailbox(const Mailbox&) = delete;
    Mailbox& operator=(const Mailbox&) = delete;

    // From any thread.
    void post(Job job);
    // On the mailbox's own thread: runs every job posted so far, one at a time (a job that
    // runs an event loop of its own lets later jobs run inside it, still in order).
    void runPending();

private:
    bool takeOne(Job& job);

    std::mutex mutex_;
    std::deque<Job> jobs_;
    int wake_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace kadenzo
