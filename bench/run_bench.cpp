// How well an automatic run keeps its step time: the whole program as the user runs it (its
// exchanges and the step timer on the supply's thread) on the real serial control against
// kadenzo-psu-sim paced at 9600 baud, the step timer running on its own. The times come
// from the simulator's trace: the interval between successive steps' "v " commands (the
// second send of a pass's last step aside) and the last step's hold up to the completion's
// "OFF". Prints the median, 99th percentile and maximum of the error of each step and the
// error of the length of the whole run.
//
// The trace stamps a line when the simulator reads it, so those figures also hold the
// time the bytes spent crossing the pseudo-terminal and waiting for the simulator to run.
// The windows' program's own figures are printed beside them, taken on the supply's
// thread when each step's commands had been written, and on Linux the time the program's
// threads and the simulator spent ready to run but waiting for a CPU: on a busy machine
// those waits, not the step timer, make the large errors.
//
// Each run is made three times on a quiet machine, then three times while two processes
// (as many as the machine has cores, at least two) busy the CPUs at the bench's own
// niceness; they are started and ended by the bench.
//
//   run_bench                    200 steps at 100 ms, then 20 steps at 1000 ms
//   run_bench --steps N --ms MS  runs of N steps at MS milliseconds
//   run_bench --runs R           each run R times (default 3)
//   run_bench --no-load          the quiet runs only
//   run_bench --load-only        the loaded runs only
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
#include <QEventLoop>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The errors of one run, in milliseconds, and of its whole length, in per cent.
struct RunFigures {
    double median = 0, p99 = 0, max = 0, wholePercent = 0;
};

// Prints the step error and the length of the whole run from the times of `steps` steps
// of `ms` milliseconds each; nothing when the times do not hold them all.
std::optional<RunFigures> summarise(const std::string& who, const char* source, const StepTimes& t,
                                    int steps, int ms) {
    // Steps 1 to N, then the second send of step N.
    if (t.stepAt.size() != static_cast<size_t>(steps) + 1 || t.offAt < 0) {
        std::fprintf(stderr, "run_bench: %s holds %zu step commands, not %d\n", source,
                     t.stepAt.size(), steps + 1);
        return std::nullopt;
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
    const RunFigures f{percentile(error, 0.5), percentile(error, 0.99),
                       *std::max_element(error.begin(), error.end()),
                       (whole - nominal) / nominal * 100.0};
    std::printf("%-20s %4d steps at %5d ms: step error median %6.3f ms, p99 %6.3f ms, max %7.3f "
                "ms; whole run %9.1f ms (%+.3f %% of %.0f), %s\n",
                who.c_str(), steps, ms, f.median, f.p99, f.max, whole, f.wholePercent, nominal,
                source);
    return f;
}

// The time a thread or process has spent running and ready to run but waiting for a CPU,
// in milliseconds, from its schedstat file (Linux); -1 where there is none.
struct CpuTimes {
    double running = -1, waiting = -1;
};

CpuTimes cpuTimes(const std::string& schedstat) {
    std::ifstream in(schedstat);
    unsigned long long running = 0;
    unsigned long long waiting = 0;
    if (!(in >> running >> waiting))
        return {};
    return {static_cast<double>(running) / 1e6, static_cast<double>(waiting) / 1e6};
}

double cpuWaitMs(const std::string& schedstat) {
    return cpuTimes(schedstat).waiting;
}

std::string schedstatOf(pid_t pid) {
    return "/proc/" + std::to_string(pid) + "/schedstat";
}

std::string threadSchedstat(long tid) {
    return "/proc/self/task/" + std::to_string(tid) + "/schedstat";
}

long currentThreadId() {
    return static_cast<long>(::syscall(SYS_gettid));
}

// Processes that keep the CPUs busy while they live, at the bench's own niceness.
class CpuLoad {
public:
    explicit CpuLoad(int processes) {
        for (int i = 0; i < processes; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                // Ends with the bench, whatever becomes of it.
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (::getppid() == 1)
                    ::_exit(0);
                volatile unsigned long spin = 0;
                for (;;)
                    spin = spin + 1;
            }
            if (pid > 0)
                pids_.push_back(pid);
        }
    }
    ~CpuLoad() {
        for (pid_t pid : pids_)
            ::kill(pid, SIGKILL);
        for (pid_t pid : pids_)
            ::waitpid(pid, nullptr, 0);
    }
    CpuLoad(const CpuLoad&) = delete;
    CpuLoad& operator=(const CpuLoad&) = delete;
    size_t size() const { return pids_.size(); }

private:
    std::vector<pid_t> pids_;
};

std::vector<StepTexts> benchSteps(int steps) {
    std::vector<StepTexts> rows;
    for (int i = 1; i <= steps; ++i)
        rows.push_back({format42(i % 30), format32((i % 20) / 10.0), ""});
    return rows;
}

// What the windows' program's two threads spent running and waiting for a CPU over a run.
struct ProgramWaits {
    CpuTimes supply, windows;
};

// The windows' program plays the steps automatically, "ON" after the first step (so the
// polls read the output) and "OFF" at completion (it marks the end in the trace), started
// by its Start button. `sent` gets the times at which each step's commands and the "OFF"
// had been written, taken on the supply's thread.
bool playWithWindows(int steps, int ms, StepTimes& sent, ProgramWaits& waits) {
    test::FakePrompts prompts;
    QtSerialControl serial;
    Kadenzo app(serial, prompts, Kadenzo::Threads::SupplyThread);
    Context& c = app.context();
    TForm1* f = app.windows().Form1;
    bool open = false;
    long supplyThread = 0;
    const auto msNow = [] {
        return std::chrono::duration<double, std::milli>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    // The supply's side is reached on its own thread only.
    c.onSupply([&] {
        open = serial.isOpen();
        supplyThread = currentThreadId();
        c.idlePollTimer.setEnabled(false);
        // Both are told right after the commands were written, on the thread that wrote them.
        c.events.stepApplied.subscribe([&](const StepApplied&) { sent.stepAt.push_back(msNow()); });
        c.events.runEnded.subscribe([&](const RunEnded& e) {
            if (e.how == RunEnd::Completed)
                sent.offAt = msNow();
        });
    });
    app.syncSupply();
    if (!open) {
        std::fprintf(stderr, "run_bench: the program could not open COM1\n");
        return false;
    }
    // As the user sets it up: the steps in the editor, the window's choices.
    c.editor->table().replaceSteps(benchSteps(steps));
    f->RadioButton2->click();
    f->Edit7->setText(QString::number(ms));
    f->CheckBox3->setChecked(true);
    f->CheckBox4->setChecked(true);
    // The windows' thread waits in its event loop, as the program's does (processEvents
    // with a time limit would not wait: it would keep a CPU busy).
    QEventLoop loop;
    std::optional<RunEnd> ended;
    c.windowEvents->runEnded.subscribe([&](const RunEnded& e) {
        ended = e.how;
        loop.quit();
    });

    const CpuTimes supply0 = cpuTimes(threadSchedstat(supplyThread));
    const CpuTimes windows0 = cpuTimes("/proc/thread-self/schedstat");
    f->Button8->click();
    const int longest = static_cast<int>(std::min<long long>(
        static_cast<long long>(steps) * ms * 2 + 5000, std::numeric_limits<int>::max()));
    QTimer::singleShot(longest, &loop, &QEventLoop::quit);
    if (!ended)
        loop.exec();
    app.syncSupply();
    const auto since = [](const CpuTimes& from, const CpuTimes& to) {
        return from.running < 0 || to.running < 0
                   ? CpuTimes{}
                   : CpuTimes{to.running - from.running, to.waiting - from.waiting};
    };
    waits.supply = since(supply0, cpuTimes(threadSchedstat(supplyThread)));
    waits.windows = since(windows0, cpuTimes("/proc/thread-self/schedstat"));
    // Whatever the supply's side posted last is shown before the status is read.
    QApplication::processEvents();
    const bool complete = ended == RunEnd::Completed && f->status() == "Sequence Complete";
    c.onSupply([&] { c.idlePollTimer.setEnabled(false); });
    app.syncSupply();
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
// the simulator's figures, or nothing when it did not complete.
std::optional<RunFigures> measure(int steps, int ms, bool headless, const std::string& label) {
    test::SimProcess sim({"--baud-pace", "--trace", "@/trace.txt"});
    if (!sim.ready()) {
        std::fprintf(stderr, "run_bench: the simulator did not start: %s\n", sim.errors().c_str());
        return std::nullopt;
    }
    // The program uses the simulator's data folder, whose ports folder names COM1.
    sim.shareDataFolder();
    const double simWait0 = cpuWaitMs(schedstatOf(sim.pid()));
    StepTimes sent;
    ProgramWaits waits;
    const bool complete =
        headless ? playHeadless(sim, steps, ms) : playWithWindows(steps, ms, sent, waits);
    const double simWait = cpuWaitMs(schedstatOf(sim.pid())) - simWait0;
    sim.sync();
    sim.finish(SIGTERM);
    if (!complete)
        return std::nullopt;

    StepTimes traced;
    for (const test::TraceLine& l : test::readTrace(sim.file("trace.txt"))) {
        if (l.text.rfind("v ", 0) == 0)
            traced.stepAt.push_back(l.ms);
        else if (l.text == "OFF\\n")
            traced.offAt = l.ms;
    }
    const std::string who = label + (headless ? " kadenzo-run" : " windows");
    const std::optional<RunFigures> figures =
        summarise(who, "read by the simulator", traced, steps, ms);
    if (!figures)
        return std::nullopt;
    if (!headless && !summarise("", "written by the program", sent, steps, ms))
        return std::nullopt;
    if (simWait0 >= 0) {
        if (headless)
            std::printf("%-20s waited for a CPU: simulator %.1f ms\n", "", simWait);
        else if (waits.supply.running >= 0 && waits.windows.running >= 0)
            std::printf("%-20s waited for a CPU: supply's thread %.1f ms, windows' thread %.1f "
                        "ms, simulator %.1f ms; ran: supply's thread %.1f ms, windows' thread "
                        "%.1f ms\n",
                        "", waits.supply.waiting, waits.windows.waiting, simWait,
                        waits.supply.running, waits.windows.running);
    }
    return figures;
}

// Whether a run's figures keep to the targets: median step error under 1 ms, 99th
// percentile under `p99Ms`, the whole run within 0.5 %.
bool onTarget(const RunFigures& f, double p99Ms) {
    return f.median < 1.0 && f.p99 < p99Ms && std::fabs(f.wholePercent) <= 0.5;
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
    int runs = 3;
    bool headless = false;
    bool quiet = true;
    bool loaded = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--steps" && i + 1 < argc) {
            steps = parse(argv[++i]);
        } else if (arg == "--ms" && i + 1 < argc) {
            ms = parse(argv[++i]);
        } else if (arg == "--runs" && i + 1 < argc) {
            runs = parse(argv[++i]);
        } else if (arg == "--headless") {
            headless = true;
        } else if (arg == "--no-load") {
            loaded = false;
        } else if (arg == "--load-only") {
            quiet = false;
        } else {
            std::fprintf(stderr, "usage: run_bench [--steps N --ms MS] [--runs R] [--no-load | "
                                 "--load-only] [--headless]\n");
            return 2;
        }
    }
    if ((steps != 0) != (ms != 0) || (steps != 0 && steps < 2) || (ms != 0 && ms < 100)) {
        std::fprintf(stderr, "run_bench: give --steps N (2 or more) and --ms MS (100 or more)\n");
        return 2;
    }
    if (runs < 1 || (!quiet && !loaded)) {
        std::fprintf(stderr, "run_bench: give --runs 1 or more, and at most one of --no-load "
                             "and --load-only\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);

    std::printf(
        "automatic run against kadenzo-psu-sim --baud-pace, times from its trace and, for the "
        "windows' program, from the program\n");
    struct Case {
        int steps, ms;
    };
    const std::vector<Case> cases =
        steps != 0 ? std::vector<Case>{{steps, ms}} : std::vector<Case>{{200, 100}, {20, 1000}};
    struct Outcome {
        std::string what;
        int onTarget = 0, made = 0;
    };
    std::vector<Outcome> outcomes;
    bool ok = true;
    // Each case `runs` times, by the windows' program and, with --headless, by kadenzo-run.
    auto play = [&](const char* condition, double p99Ms) {
        for (const Case& k : cases) {
            for (const bool byHeadless : {false, true}) {
                if (byHeadless && !headless)
                    continue;
                Outcome o{std::string(condition) + " " + (byHeadless ? "kadenzo-run" : "windows") +
                          " " + std::to_string(k.steps) + " x " + std::to_string(k.ms) + " ms"};
                for (int r = 1; r <= runs; ++r) {
                    const std::string label = std::string(condition) + " " + std::to_string(r);
                    const std::optional<RunFigures> f = measure(k.steps, k.ms, byHeadless, label);
                    ok = f.has_value() && ok;
                    o.onTarget += f && onTarget(*f, p99Ms);
                    o.made += f.has_value();
                }
                outcomes.push_back(o);
            }
        }
    };
    if (quiet)
        play("quiet", 5.0);
    if (loaded) {
        const int cores = std::max(2, static_cast<int>(std::thread::hardware_concurrency()));
        CpuLoad load(cores);
        std::printf("\nwith %zu processes keeping the CPUs busy\n", load.size());
        play("loaded", 10.0);
    }
    std::printf("\nruns on target (simulator's figures: median step error < 1 ms, p99 < 5 ms "
                "quiet / < 10 ms loaded, whole run within 0.5 %%)\n");
    for (const Outcome& o : outcomes)
        std::printf("  %-36s %d of %d\n", o.what.c_str(), o.onTarget, o.made);
    return ok ? 0 : 1;
}
