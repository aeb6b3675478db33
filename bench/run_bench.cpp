// How well an automatic run keeps its step time: the whole program on the real serial
// control against kadenzo-psu-sim paced at 9600 baud, the step timer running on its own.
// The times come from the simulator's trace: the interval between successive steps'
// "v " commands (the second send of a pass's last step aside) and the last step's hold
// up to the completion's "OFF". Prints the median and 99th percentile of the error of
// each step and the length of the whole run.
//
// The trace stamps a line when the simulator reads it, so those figures also hold the
// time the bytes spent crossing the pseudo-terminal and waiting for the simulator to run.
// The windows' program's own figures are printed beside them, taken when each step's
// commands had been written, and on Linux the time the program's and the simulator's
// threads spent ready to run but waiting for a CPU: on a busy machine those waits, not
// the step timer, make the large errors.
//
//   run_bench                    200 steps at 100 ms, then 20 steps at 1000 ms
//   run_bench --steps N --ms MS  one run of N steps at MS milliseconds
//   run_bench --headless         each run also by kadenzo-run, its figures beside the windows'
//                                program's
#include "FakePrompts.h"
#include "SimProcess.h"
#include "app/Kadenzo.h"
#include "behaviour/Runner.h"
#include "behaviour/SequenceEditor.h"
#include "sequence/NumberText.h"
#include "sequence/SeqFile.h"
#include "sequence/SequenceTable.h"
#include "serial/QtSerialControl.h"
#include "ui/TForm1.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

using namespace kadenzo;

namespace {

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const size_t i = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

// When each step went out (the second send of a pass's last step included) and when the
// run ended, in milliseconds on one clock.
struct StepTimes {
    std::vector<double> stepAt;
    double offAt = -1;
};

// Prints the step error and the length of the whole run from the times of `steps` steps
// of `ms` milliseconds each; false when the times do not hold them all.
bool summarise(const char* who, const char* source, const StepTimes& t, int steps, int ms) {
    // Steps 1 to N, then the second send of step N.
    if (t.stepAt.size() != static_cast<size_t>(steps) + 1 || t.offAt < 0) {
        std::fprintf(stderr, "run_bench: %s holds %zu step commands, not %d\n", source,
                     t.stepAt.size(), steps + 1);
        return false;
    }
    std::vector<double> held;
    for (int i = 0; i + 1 < steps; ++i)
        held.push_back(t.stepAt[i + 1] - t.stepAt[i]);
    held.push_back(t.offAt - t.stepAt[steps - 1]);
    std::vector<double> error;
    for (double h : held)
        error.push_back(std::fabs(h - ms));
    const double whole = t.offAt - t.stepAt[0];
    const double nominal = static_cast<double>(steps) * ms;
    std::printf("%-11s %4d steps at %5d ms: step error median %6.3f ms, p99 %6.3f ms, max %6.3f "
                "ms; whole run %9.1f ms (%+.3f %% of %.0f), %s\n",
                who, steps, ms, percentile(error, 0.5), percentile(error, 0.99),
                *std::max_element(error.begin(), error.end()), whole,
                (whole - nominal) / nominal * 100.0, nominal, source);
    return true;
}

// The time a thread or process has spent ready to run but waiting for a CPU, in
// milliseconds, from its schedstat file (Linux); -1 where there is none.
double cpuWaitMs(const std::string& schedstat) {
    std::ifstream in(schedstat);
    unsigned long long running = 0;
    unsigned long long waiting = 0;
    if (!(in >> running >> waiting))
        return -1;
    return static_cast<double>(waiting) / 1e6;
}

std::string schedstatOf(pid_t pid) {
    return "/proc/" + std::to_string(pid) + "/schedstat";
}

std::vector<StepTexts> benchSteps(int steps) {
    std::vector<StepTexts> rows;
    for (int i = 1; i <= steps; ++i)
        rows.push_back({format42(i % 30), format32((i % 20) / 10.0), ""});
    return rows;
}

// The windows' program plays the steps automatically, "ON" after the first step (so the
// polls read the output) and "OFF" at completion (it marks the end in the trace). `sent`
// gets the times at which each step's commands and the "OFF" had been written.
bool playWithWindows(int steps, int ms, StepTimes& sent) {
    test::FakePrompts prompts;
    QtSerialControl serial;
    Kadenzo app(serial, prompts);
    Context& c = app.context();
    TForm1* f = app.windows().Form1;
    if (!serial.isOpen()) {
        std::fprintf(stderr, "run_bench: the program could not open COM1\n");
        return false;
    }
    c.Timer3.setEnabled(false);
    c.editor->table().replaceSteps(benchSteps(steps));
    c.runner->RadioButton2Click();
    f->Edit7->setText(QString::number(ms));
    f->CheckBox3->setChecked(true);
    f->CheckBox4->setChecked(true);

    const auto msNow = [] {
        return std::chrono::duration<double, std::milli>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    // Both are told right after the commands were written, on the thread that wrote them.
    c.events.stepApplied.subscribe([&](const StepApplied&) { sent.stepAt.push_back(msNow()); });
    c.events.runEnded.subscribe([&](const RunEnded& e) {
        if (e.how == RunEnd::Completed)
            sent.offAt = msNow();
    });

    c.runner->Button8Click();
    QElapsedTimer limit;
    limit.start();
    const qint64 longest = static_cast<qint64>(steps) * ms * 2 + 5000;
    while (f->status() != "Sequence Complete" && c.st.stepIndex != -1 && limit.elapsed() < longest)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const bool complete = f->status() == "Sequence Complete";
    c.Timer3.setEnabled(false);
    if (!complete)
        std::fprintf(stderr, "run_bench: the run did not complete: %s\n",
                     f->status().toStdString().c_str());
    return complete;
}

// kadenzo-run plays the same steps with the same settings from a sequence file.
bool playHeadless(const test::SimProcess& sim, int steps, int ms) {
    SequenceTable table;
    table.replaceSteps(benchSteps(steps));
    const std::string file = sim.file("bench.seq");
    std::ofstream(file, std::ios::binary) << writeSeq(table, 1);
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(KADENZO_RUN, {"--data-dir", QString::fromStdString(sim.appData() + "/Kadenzo"),
                            "--step-ms", QString::number(ms), "--dc-on", "--dc-off", "--quiet",
                            QString::fromStdString(file)});
    const int longest = static_cast<int>(std::min<long long>(
        static_cast<long long>(steps) * ms * 2 + 5000, std::numeric_limits<int>::max()));
    if (!run.waitForFinished(longest) || run.exitStatus() != QProcess::NormalExit ||
        run.exitCode() != 0) {
        std::fprintf(stderr, "run_bench: kadenzo-run did not complete (exit %d)\n", run.exitCode());
        return false;
    }
    return true;
}

// One automatic run of `steps` steps at `ms`, by the windows' program or by kadenzo-run;
// false when it did not complete.
bool measure(int steps, int ms, bool headless) {
    test::SimProcess sim({"--baud-pace", "--trace", "@/trace.txt"});
    if (!sim.ready()) {
        std::fprintf(stderr, "run_bench: the simulator did not start: %s\n", sim.errors().c_str());
        return false;
    }
    // The program uses the simulator's data folder, whose ports folder names COM1.
    sim.shareDataFolder();
    // The windows' program runs on this thread; kadenzo-run's waits are not seen here.
    const double programWait0 = cpuWaitMs("/proc/thread-self/schedstat");
    const double simWait0 = cpuWaitMs(schedstatOf(sim.pid()));
    StepTimes sent;
    const bool complete =
        headless ? playHeadless(sim, steps, ms) : playWithWindows(steps, ms, sent);
    const double programWait = cpuWaitMs("/proc/thread-self/schedstat") - programWait0;
    const double simWait = cpuWaitMs(schedstatOf(sim.pid())) - simWait0;
    sim.sync();
    sim.finish(SIGTERM);
    if (!complete)
        return false;

    StepTimes traced;
    for (const test::TraceLine& l : test::readTrace(sim.file("trace.txt"))) {
        if (l.text.rfind("v ", 0) == 0)
            traced.stepAt.push_back(l.ms);
        else if (l.text == "OFF\\n")
            traced.offAt = l.ms;
    }
    const char* who = headless ? "kadenzo-run" : "windows";
    if (!summarise(who, "read by the simulator", traced, steps, ms))
        return false;
    if (!headless && !summarise("", "written by the program", sent, steps, ms))
        return false;
    if (programWait0 >= 0 && simWait0 >= 0) {
        if (headless)
            std::printf("%-11s waited for a CPU: simulator %.1f ms\n", "", simWait);
        else
            std::printf("%-11s waited for a CPU: program %.1f ms, simulator %.1f ms\n", "",
                        programWait, simWait);
    }
    return true;
}

int parse(const char* text) {
    try {
        return strToInt(text);
    } catch (const ConversionError& e) {
        std::fprintf(stderr, "run_bench: %s\n", e.what());
        std::exit(2);
    }
}

} // namespace

int main(int argc, char** argv) {
    int steps = 0;
    int ms = 0;
    bool headless = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--steps" && i + 1 < argc) {
            steps = parse(argv[++i]);
        } else if (arg == "--ms" && i + 1 < argc) {
            ms = parse(argv[++i]);
        } else if (arg == "--headless") {
            headless = true;
        } else {
            std::fprintf(stderr, "usage: run_bench [--steps N --ms MS] [--headless]\n");
            return 2;
        }
    }
    if ((steps != 0) != (ms != 0) || (steps != 0 && steps < 2) || (ms != 0 && ms < 100)) {
        std::fprintf(stderr, "run_bench: give --steps N (2 or more) and --ms MS (100 or more)\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);

    std::printf(
        "automatic run against kadenzo-psu-sim --baud-pace, times from its trace and, for the "
        "windows' program, from the program\n");
    // With --headless each run is made by both programs, one after the other.
    auto both = [&](int n, int stepMs) {
        bool done = measure(n, stepMs, false);
        if (headless)
            done = measure(n, stepMs, true) && done;
        return done;
    };
    bool ok = true;
    if (steps != 0) {
        ok = both(steps, ms);
    } else {
        ok = both(200, 100) && ok;
        ok = both(20, 1000) && ok;
    }
    return ok ? 0 : 1;
}
