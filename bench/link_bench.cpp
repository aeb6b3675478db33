// What the idle status poll costs, with the program as it runs for the user: its exchanges
// on the supply's thread, against kadenzo-psu-sim paced at 9600 baud through the real
// serial control.
//
// First the supply's side: how long one idle poll (idlePoll) takes on the supply's
// thread, and what the run log adds to a poll (the log's handling of one reading, and a
// manual run's poll with and without it). Then the windows' side: the idle timer runs on
// its own on the supply's thread while a 1 ms timer on the windows' thread records how
// late each of its ticks comes. Per case (the idle timer off, which shows what the machine
// alone does to the thread; supply answering, answering 100 ms late, muted)
// it prints, over the polls, the median, 99th percentile and maximum of the longest delay
// each poll brought, as measured and less the time the thread waited for a CPU (the
// machine's share, not the program's). Last, the same with everything on one thread, as
// the program ran before, the supply answering.
//
//   link_bench [--ticks N] [--polls P]
//       N  idle polls timed one by one on the supply's thread per case (default 31)
//       P  idle polls the windows' thread is watched over per case (default 20; half as
//          many with one thread)
#include "BenchData.h"
#include "FakePrompts.h"
#include "SimProcess.h"
#include "app/Kadenzo.h"
#include "behaviour/Link.h"
#include "behaviour/Runner.h"
#include "record/RunLog.h"
#include "sequence/NumberText.h"
#include "serial/QtSerialControl.h"
#include "ui/TForm1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace kadenzo;
using bench::Clock;

namespace {

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return bench::sortedPercentile(ms, 0.5);
}

double p99(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return bench::sortedPercentile(ms, 0.99);
}

// Runs `job` on the supply's thread (at once with one thread) and waits for it.
template <class F> void onSupplyAndWait(Kadenzo& app, F job) {
    app.context().onSupply(job);
    app.syncSupply();
}

// `ticks` idle polls run one after another on the supply's thread, each timed there, the
// idle timer kept off between them.
void workerTicks(Kadenzo& app, const char* name, int ticks, const std::string& expectedStatus) {
    Context& c = app.context();
    std::vector<double> ms;
    int unexpected = 0;
    for (int i = 0; i < ticks; ++i) {
        onSupplyAndWait(app, [&] {
            const auto start = Clock::now();
            c.link->idlePoll();
            ms.push_back(msSince(start));
            unexpected += c.main.status() != expectedStatus;
            c.idlePollTimer.setEnabled(false);
        });
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %7.1f ms   p99 %7.1f   max %7.1f   (%d polls", name,
                bench::sortedPercentile(ms, 0.5), bench::sortedPercentile(ms, 0.99), ms.back(),
                ticks);
    if (unexpected)
        std::printf(", %d with an unexpected status", unexpected);
    std::printf(")\n");
}

// The log's own work on each reading of a run: what it adds to the poll that took it.
std::vector<double> logShare(const std::string& folder, int readings) {
    Events events;
    RunLog log(events, "Kadenzo bench");
    log.setFolder(folder);
    events.runStarted.publish({RunMode::Automatic, 1, 1, 100, false});
    events.stepApplied.publish({1, 1, "12.00", "1.00", "a step, with a comma"});
    SupplyStatus s;
    s.outputValid = s.outputOn = s.regulationValid = true;
    s.ampsValid = s.ampsMeasured = s.voltsValid = true;
    s.volts = 12.0f;
    s.amps = 0.5f;
    std::vector<double> ms;
    for (int i = 0; i < readings; ++i) {
        const ReadingTaken r{s, Clock::now(), std::chrono::system_clock::now()};
        const auto start = Clock::now();
        events.readingTaken.publish(r);
        ms.push_back(msSince(start));
    }
    events.runEnded.publish({RunEnd::Completed, 1, 1, 1, 1, "12.00", "1.00"});
    return ms;
}

// A manual run's polls (manualPoll) on the supply's thread, the program's log on or off.
std::vector<double> manualPolls(Kadenzo& app, bool logged, int ticks) {
    Context& c = app.context();
    onSupplyAndWait(app, [&] {
        app.runLog().setEnabled(logged);
        c.runner->startManualRun();
    });
    std::vector<double> ms;
    for (int i = 0; i < ticks; ++i) {
        onSupplyAndWait(app, [&] {
            const auto start = Clock::now();
            c.link->manualPoll();
            ms.push_back(msSince(start));
            c.manualPollTimer.setEnabled(false);
        });
    }
    onSupplyAndWait(app, [&] {
        c.runner->stop();
        c.idlePollTimer.setEnabled(false);
    });
    return ms;
}

// A poll's usual period, supply answering: the idle timer's second and the exchange.
constexpr double kSpanMs = 1050;

// The time this thread has spent running and ready to run but waiting for a CPU, in
// milliseconds, from its schedstat file (Linux); read again at every call.
class ThreadTimes {
public:
    ThreadTimes() : fd_(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}
    ~ThreadTimes() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ThreadTimes(const ThreadTimes&) = delete;
    ThreadTimes& operator=(const ThreadTimes&) = delete;
    // Running and waiting; both 0 where they are not known.
    std::pair<double, double> read() const {
        char text[128];
        const ssize_t n = fd_ >= 0 ? ::pread(fd_, text, sizeof text - 1, 0) : -1;
        if (n <= 0)
            return {0, 0};
        text[n] = '\0';
        unsigned long long running = 0;
        unsigned long long waiting = 0;
        if (std::sscanf(text, "%llu %llu", &running, &waiting) != 2)
            return {0, 0};
        return {static_cast<double>(running) / 1e6, static_cast<double>(waiting) / 1e6};
    }

private:
    int fd_;
};

// The idle timer runs on its own for `polls` polls; meanwhile a 1 ms timer on the windows'
// thread records how late each of its ticks comes, and how much of that the thread spent
// waiting for a CPU (taken by other programs, not by this one). A tick's delay goes to the
// poll that ended last before it, so each poll's share holds the windows' work that poll
// caused (or, with one thread, the poll itself). Prints, over the polls, the median, 99th
// percentile and maximum of the longest delay in each poll's share, as measured and less
// the CPU waits; then the delay over all ticks. Without `idleTimer` nothing polls: the same
// watch over spans of a poll's usual length shows what the machine alone does.
void windowsDelay(Kadenzo& app, const char* name, int polls, bool idleTimer = true) {
    Context& c = app.context();
    std::atomic<int> polled{0};
    // On the idle timer's thread, after the poll (connected after the link's handler).
    const QMetaObject::Connection counter = QObject::connect(
        &c.idlePollTimer, &WindowTimer::timeout, &c.idlePollTimer, [&polled] { ++polled; });

    const ThreadTimes times;
    std::vector<double> late;
    std::vector<double> worst(static_cast<size_t>(polls) + 1, 0.0);
    std::vector<double> worstBusy(static_cast<size_t>(polls) + 1, 0.0);
    double waitedAll = 0;
    QEventLoop loop;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    auto start = Clock::now();
    auto last = start;
    auto lastTimes = times.read();
    QObject::connect(&probe, &QTimer::timeout, &loop, [&] {
        const auto now = Clock::now();
        const auto nowTimes = times.read();
        const double ms = std::max(
            0.0, std::chrono::duration<double, std::milli>(now - last).count() - probe.interval());
        const double waited = nowTimes.second - lastTimes.second;
        last = now;
        lastTimes = nowTimes;
        // The poll after the last whole share ends the watch.
        if (!idleTimer)
            polled = static_cast<int>(msSince(start) / kSpanMs);
        const int poll = polled.load();
        if (poll > polls) {
            loop.quit();
            return;
        }
        late.push_back(ms);
        waitedAll += waited;
        const auto at = static_cast<size_t>(poll);
        worst[at] = std::max(worst[at], ms);
        worstBusy[at] = std::max(worstBusy[at], std::max(0.0, ms - waited));
    });
    // A bound, should the timer stop polling.
    QTimer::singleShot(polls * 3000 + 5000, &loop, &QEventLoop::quit);
    onSupplyAndWait(app, [&] { c.idlePollTimer.setEnabled(idleTimer); });
    start = Clock::now();
    last = start;
    lastTimes = times.read();
    probe.start();
    loop.exec();
    probe.stop();
    const double seconds = msSince(start) / 1000.0;
    onSupplyAndWait(app, [&] { c.idlePollTimer.setEnabled(false); });
    QObject::disconnect(counter);

    // The share before the first poll holds no poll's work.
    const int whole = std::min(polled.load(), polls);
    for (std::vector<double>* v : {&worst, &worstBusy}) {
        v->erase(v->begin());
        v->resize(static_cast<size_t>(whole));
        std::sort(v->begin(), v->end());
    }
    std::sort(late.begin(), late.end());
    const auto line = [](const char* what, const std::vector<double>& v) {
        std::printf("  %-34s median %6.2f ms, p99 %6.2f, max %6.2f\n", what,
                    bench::sortedPercentile(v, 0.5), bench::sortedPercentile(v, 0.99),
                    v.empty() ? 0.0 : v.back());
    };
    std::printf("%s (%d %s in %.1f s)\n", name, whole, idleTimer ? "polls" : "spans", seconds);
    line("longest delay per poll:", worst);
    line("  less the CPU waits:", worstBusy);
    std::printf("  %-34s median %6.3f ms, p99 %6.3f (%zu ticks; %.0f ms waiting for a CPU)\n",
                "every tick's delay:", bench::sortedPercentile(late, 0.5),
                bench::sortedPercentile(late, 0.99), late.size(), waitedAll);
}

bool console(test::SimProcess& sim, const std::string& line) {
    sim.command(line);
    return sim.sync().has_value();
}

// Whether the program opened its port (asked where the serial control lives).
bool portOpen(Kadenzo& app, QtSerialControl& serial) {
    bool open = false;
    onSupplyAndWait(app, [&] { open = serial.isOpen(); });
    if (!open)
        std::fprintf(stderr, "link_bench: the program could not open COM1\n");
    return open;
}

} // namespace

int main(int argc, char** argv) {
    int ticks = 31;
    int polls = 20;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        int* value = arg == "--ticks" ? &ticks : arg == "--polls" ? &polls : nullptr;
        if (value && i + 1 < argc) {
            try {
                *value = std::max(1, strToInt(argv[++i]));
            } catch (const ConversionError& e) {
                std::fprintf(stderr, "link_bench: %s\n", e.what());
                return 2;
            }
        } else {
            std::fprintf(stderr, "usage: link_bench [--ticks N] [--polls P]\n");
            return 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);

    test::SimProcess sim({"--baud-pace"});
    if (!sim.ready()) {
        std::fprintf(stderr, "link_bench: the simulator did not start: %s\n", sim.errors().c_str());
        return 1;
    }
    // The program uses the simulator's data folder, whose ports folder names COM1.
    sim.shareDataFolder();

    test::FakePrompts prompts;
    const std::string muted = std::string(kNoCommsStatus) + kWaitingForReturn;
    int code = 0;
    {
        QtSerialControl serial;
        Kadenzo app(serial, prompts, Kadenzo::Threads::SupplyThread);
        Context& c = app.context();
        if (!portOpen(app, serial))
            return 1;
        // The polls are run by the bench until the windows' side is watched.
        onSupplyAndWait(app, [&] { c.idlePollTimer.setEnabled(false); });

        std::printf("idle poll (idlePoll) on the supply's thread against kadenzo-psu-sim "
                    "--baud-pace, read time-out %d ms\n",
                    QtSerialControl::ReadTimeoutMs);
        workerTicks(app, "warm-up:", 3, kWaitingStatus);
        workerTicks(app, "supply answering, output off:", ticks, kWaitingStatus);
        onSupplyAndWait(app, [&] {
            c.session->setVolts("12");
            c.session->setCurrentLimit("1");
        });
        if (!console(sim, "output on") || !console(sim, "load 24")) {
            std::fprintf(stderr, "link_bench: the simulator's console did not answer\n");
            return 1;
        }
        workerTicks(app, "supply answering, output on, 24 ohm load:", ticks, kWaitingStatus);

        QTemporaryDir logs;
        std::printf("\nthe run log's share of a poll (a row written and flushed)\n");
        std::vector<double> share;
        onSupplyAndWait(app, [&] {
            share = logShare(logs.path().toStdString(), 2000);
            app.runLog().setFolder(logs.path().toStdString());
        });
        std::printf("%-44s median %7.4f ms   p99 %7.4f ms   (%zu readings)\n",
                    "log handling one reading:", median(share), p99(share), share.size());
        const std::vector<double> without = manualPolls(app, false, ticks);
        const std::vector<double> with = manualPolls(app, true, ticks);
        std::printf("%-44s median %7.2f ms   p99 %7.2f ms\n",
                    "manual run poll, no log:", median(without), p99(without));
        std::printf("%-44s median %7.2f ms   p99 %7.2f ms\n",
                    "manual run poll, logged:", median(with), p99(with));

        std::printf("\nthe windows' thread while the idle timer polls on its own: how late a 1 ms "
                    "timer's ticks come\n");
        windowsDelay(app, "idle timer off (the machine alone):", polls, false);
        windowsDelay(app, "supply answering:", polls);

        if (!console(sim, "slow 100"))
            return 1;
        windowsDelay(app, "supply answering 100 ms late:", polls);
        workerTicks(app, "  its idle poll on the supply's thread:", std::max(1, ticks / 3),
                    kWaitingStatus);

        if (!console(sim, "slow 2") || !console(sim, "mute"))
            return 1;
        windowsDelay(app, "supply muted:", polls);
        workerTicks(app, "  its idle poll on the supply's thread:", std::max(1, ticks / 3), muted);
        if (!console(sim, "unmute"))
            return 1;
    }
    {
        // As the program ran before: the polls on the windows' thread.
        QtSerialControl serial;
        Kadenzo app(serial, prompts);
        if (!serial.isOpen()) {
            std::fprintf(stderr, "link_bench: the program could not open COM1\n");
            return 1;
        }
        app.context().idlePollTimer.setEnabled(false);
        std::printf("\nfor comparison, everything on one thread\n");
        windowsDelay(app, "supply answering:", std::max(1, polls / 2));
    }
    if (!prompts.shown.empty()) {
        std::fprintf(stderr, "link_bench: %zu unexpected messages were shown\n",
                     prompts.shown.size());
        code = 1;
    }
    sim.finish(SIGTERM);
    return code;
}
