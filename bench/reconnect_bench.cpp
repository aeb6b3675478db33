// What waiting for a vanished supply costs: the program runs its own idle timer against
// kadenzo-psu-sim after the supply's cable was pulled ("unplug"), and the bench measures
// the CPU time the process uses over a span of wall-clock time, then how long each check
// blocks the UI thread (medians and 99th percentiles). For comparison, a check with the
// device present but the supply silent ("mute"), which waits for its read time-out.
//
//   reconnect_bench [--seconds S] [--checks N]   (defaults 60 and 301)
#include "FakePrompts.h"
#include "SimProcess.h"
#include "app/Kadenzo.h"
#include "behaviour/Link.h"
#include "sequence/NumberText.h"
#include "serial/QtSerialControl.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

using namespace kadenzo;

namespace {

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Spread {
    double median, p99, max;
};

Spread spread(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    const size_t p99 = std::min(ms.size() - 1, (ms.size() * 99 + 99) / 100 - 1);
    return {ms[ms.size() / 2], ms[p99], ms.back()};
}

// `checks` idle ticks run by hand, each timed; the status each must leave.
std::vector<double> timeChecks(Context& c, int checks, const std::string& status, int& unexpected) {
    std::vector<double> ms;
    for (int i = 0; i < checks; ++i) {
        const auto start = std::chrono::steady_clock::now();
        c.link->idlePoll();
        const auto end = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        unexpected += c.main.status() != status;
        c.idlePollTimer.setEnabled(false);
    }
    return ms;
}

void waitMs(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv) {
    int seconds = 60;
    int checks = 301;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        try {
            if (arg == "--seconds" && i + 1 < argc) {
                seconds = std::max(1, strToInt(argv[++i]));
                continue;
            }
            if (arg == "--checks" && i + 1 < argc) {
                checks = std::max(1, strToInt(argv[++i]));
                continue;
            }
        } catch (const ConversionError& e) {
            std::fprintf(stderr, "reconnect_bench: %s\n", e.what());
            return 2;
        }
        std::fprintf(stderr, "usage: reconnect_bench [--seconds S] [--checks N]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);

    test::SimProcess sim;
    if (!sim.ready()) {
        std::fprintf(stderr, "reconnect_bench: the simulator did not start: %s\n",
                     sim.errors().c_str());
        return 1;
    }
    sim.shareDataFolder();

    test::FakePrompts prompts;
    QtSerialControl serial;
    int code = 0;
    {
        Kadenzo app(serial, prompts);
        Context& c = app.context();
        if (!serial.isOpen()) {
            std::fprintf(stderr, "reconnect_bench: the program could not open COM1\n");
            return 1;
        }
        const std::string waiting = std::string(kNoCommsStatus) + kWaitingForReturn;

        // The supply vanishes; the program's own idle timer notices and waits for it.
        sim.command("unplug");
        if (!sim.waitForLine("unplugged")) {
            std::fprintf(stderr, "reconnect_bench: the simulator did not unplug\n");
            return 1;
        }
        waitMs(2500);
        if (c.main.status() != waiting) {
            std::fprintf(stderr, "reconnect_bench: not waiting: %s\n", c.main.status().c_str());
            return 1;
        }

        std::printf("waiting for a vanished supply (kadenzo-psu-sim unplugged), the idle timer "
                    "running:\n");
        const double cpu0 = cpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        waitMs(seconds * 1000);
        const double cpu = cpuSeconds() - cpu0;
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        std::printf("  CPU time %.3f s over %.1f s: %.3f %% of one core\n", cpu, wall,
                    100.0 * cpu / wall);

        c.idlePollTimer.setEnabled(false);
        int unexpected = 0;
        const Spread gone = spread(timeChecks(c, checks, waiting, unexpected));
        std::printf("  one check (idlePoll)     median %8.3f ms   p99 %8.3f ms   max %8.3f ms"
                    "   (%d checks)\n",
                    gone.median, gone.p99, gone.max, checks);

        // For comparison: the device back but the supply silent. Each check reopens the port
        // and asks "*idn?", so it waits for the read time-out.
        sim.command("mute");
        sim.command("plug");
        if (!sim.waitForLine("plugged")) {
            std::fprintf(stderr, "reconnect_bench: the simulator did not plug\n");
            return 1;
        }
        const int silentChecks = std::max(1, checks / 10);
        const Spread silent = spread(timeChecks(c, silentChecks, waiting, unexpected));
        std::printf("device present, supply silent (read time-out %d ms):\n",
                    QtSerialControl::ReadTimeoutMs);
        std::printf("  one check (idlePoll)     median %8.3f ms   p99 %8.3f ms   max %8.3f ms"
                    "   (%d checks)\n",
                    silent.median, silent.p99, silent.max, silentChecks);
        if (unexpected) {
            std::printf("  %d checks left an unexpected status\n", unexpected);
            code = 1;
        }
        if (!prompts.shown.empty())
            code = 1;
    }
    sim.finish(SIGTERM);
    return code;
}
