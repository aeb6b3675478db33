// SIGINT, SIGTERM and SIGHUP reach the event loop as one call each, on the thread that made
// the pipe, even when another thread could have taken them.
#include "behaviour/SignalPipe.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <pthread.h>
#include <thread>

using namespace kadenzo;

namespace {

bool waitFor(const int& calls, int want) {
    QElapsedTimer t;
    t.start();
    while (calls < want && t.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return calls == want;
}

TEST(SignalPipe, EachSignalEndsAsACallInTheEventLoop) {
    int calls = 0;
    {
        SignalPipe pipe([&calls] { ++calls; });
        int want = 0;
        for (int signal : {SIGHUP, SIGTERM, SIGINT}) {
            SCOPED_TRACE(signal);
            std::raise(signal);
            EXPECT_TRUE(waitFor(calls, ++want));
            EXPECT_TRUE(SignalPipe::received());
        }
    }
}

// A thread started after the hold never takes them (its waits are not broken off); the
// pipe's thread does.
TEST(SignalPipe, OtherThreadsStartedAfterTheHoldDoNotTakeThem) {
    SignalPipe::holdBackFromOtherThreads();
    bool otherHolds = false;
    std::thread other([&otherHolds] {
        sigset_t now;
        pthread_sigmask(SIG_BLOCK, nullptr, &now);
        otherHolds = sigismember(&now, SIGTERM) == 1 && sigismember(&now, SIGHUP) == 1;
    });
    other.join();
    EXPECT_TRUE(otherHolds);
    int calls = 0;
    SignalPipe pipe([&calls] { ++calls; });
    sigset_t here;
    pthread_sigmask(SIG_BLOCK, nullptr, &here);
    EXPECT_EQ(sigismember(&here, SIGTERM), 0) << "the pipe's own thread takes them";
    ::kill(::getpid(), SIGTERM);
    EXPECT_TRUE(waitFor(calls, 1));
}

} // namespace
