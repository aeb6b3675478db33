// A deliberate data race, for ThreadSanitizer to report: the timer slots of the main thread's
// event loop and of a worker thread's both write one counter, with no hand-over between them.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <thread>

namespace {

int shared = 0;

constexpr int Ticks = 50;

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::thread worker([] {
        QEventLoop loop;
        QTimer tick;
        tick.setInterval(1);
        int n = 0;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            ++shared;
            if (++n == Ticks)
                loop.quit();
        });
        tick.start();
        loop.exec();
    });
    QTimer tick;
    tick.setInterval(1);
    int n = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++shared;
        if (++n == Ticks)
            app.quit();
    });
    tick.start();
    app.exec();
    worker.join();
    return 0;
}
