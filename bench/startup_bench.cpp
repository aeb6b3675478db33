// What starting the program costs, beside a Qt program that only shows an empty main window
// (startup_bare), both started by this benchmark under an X server of its own (Xvfb) that it
// watches through its own X connection. The program's own output plays no part.
//
// Each start is timed from just before the process is spawned to
//   mapped:  the X server telling that a top-level window of that process (its _NET_WM_PID)
//            was mapped, the first one it maps;
//   answers: that window answering a _NET_WM_PING sent to it the moment it was mapped. The
//            answer comes from the windows' thread once it has handled the events before it:
//            the first expose and so the first frame painted, and whatever work the program
//            queued ahead of them.
// The CPU time the process had used when its window answered (all its threads) is taken too:
// it tells the program's own work apart from waits for a CPU on a busy machine.
// The process then runs on for the settle time (the first status poll falls in it), is asked
// to close its window (WM_DELETE_WINDOW) and is waited for: its peak resident set size is
// the ru_maxrss of wait4.
//
// Both run in a desktop session of the benchmark's own: a session bus (dbus-daemon) and a
// runtime folder.
//
// Starts alternate between the two programs (Kadenzo first in even rounds, the bare window
// first in odd ones), after one start of each that is not counted (it warms the caches).
// Every start of Kadenzo has a data folder of its own (APPDATA) holding config.INI "1,1,1":
// model KM 417R, port 1, line feed. Two cases: no supply on port 1, and kadenzo-psu-sim on
// port 1, where the time of the first status poll is also taken from the simulator's trace
// (from a console command written to it just before the spawn to the first "out?" or "v?").
//
// With --text, a third program takes part: the bare window showing one label of text, which
// tells what drawing any text costs (the empty window draws none).
//
//   startup_bench [--runs N] [--settle MS] [--display N] [--case none|sim|both] [--text]
//                 [--program PATH]
//       N        counted starts of each program per case (default 15)
//       MS       how long each process runs on after its window answered (default 1500)
//       display  the private Xvfb's display number (default: a free one, chosen by Xvfb)
//       PATH     the program to start instead of this build's kadenzo (another build of it)
#include "BenchData.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using kadenzo::bench::Clock;
using kadenzo::bench::sortedPercentile;

namespace {

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// What we started and have not reaped yet: ended when we give up.
std::vector<pid_t> started;

[[noreturn]] void fail(const std::string& what) {
    std::fflush(stdout);
    std::fprintf(stderr, "startup_bench: %s\n", what.c_str());
    for (pid_t pid : started)
        kill(pid, SIGKILL);
    std::exit(1);
}

// What a desktop session sets, as the benchmark's own: its session bus, its runtime folder.
std::vector<std::string> desktop;

// The environment of a started program: ours, on the private display, without a platform
// chosen for Qt, in the benchmark's desktop session, with `extra` ("NAME=value") added.
std::vector<std::string> environmentWith(const std::string& display,
                                         const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string var(*e);
        const std::string name = var.substr(0, var.find('='));
        if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "QT_QPA_PLATFORM" ||
            name == "APPDATA" || name == "QT_DEBUG_PLUGINS" || name == "DBUS_SESSION_BUS_ADDRESS" ||
            name == "XDG_RUNTIME_DIR")
            continue;
        env.push_back(var);
    }
    env.push_back("DISPLAY=:" + display);
    env.insert(env.end(), desktop.begin(), desktop.end());
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Spawns `argv` with `env`; standard input from `stdinFd` (or /dev/null), output discarded.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            int stdinFd = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args, vars;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& v : env)
        vars.push_back(const_cast<char*>(v.c_str()));
    vars.push_back(nullptr);
    pid_t pid = -1;
    const int err = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), vars.data());
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0)
        fail("cannot start " + argv[0] + ": " + std::strerror(err));
    started.push_back(pid);
    return pid;
}

// Waits for `pid` up to `timeoutMs`, then kills it; its resource use is returned.
struct Ended {
    rusage usage{};
    bool killed = false;
};
Ended reap(pid_t pid, int timeoutMs) {
    Ended ended;
    const auto start = Clock::now();
    int status = 0;
    for (;;) {
        const pid_t got = wait4(pid, &status, WNOHANG, &ended.usage);
        if (got == pid) {
            started.erase(std::remove(started.begin(), started.end(), pid), started.end());
            return ended;
        }
        if (got < 0 && errno != EINTR)
            fail(std::string("wait4: ") + std::strerror(errno));
        if (msSince(start) > timeoutMs && !ended.killed) {
            kill(pid, SIGKILL);
            ended.killed = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// The private X server and our connection to it.
class Display {
public:
    explicit Display(const std::string& wanted) {
        int ready[2];
        if (pipe(ready) != 0)
            fail("pipe");
        fcntl(ready[0], F_SETFD, FD_CLOEXEC);
        std::vector<std::string> argv = {"/usr/bin/Xvfb"};
        if (!wanted.empty())
            argv.push_back(":" + wanted);
        argv.insert(argv.end(), {"-displayfd", std::to_string(ready[1]), "-screen", "0",
                                 "1280x1024x24", "-nolisten", "tcp"});
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
            env.emplace_back(*e);
        server_ = spawn(argv, env);
        close(ready[1]);
        // Xvfb writes its display number once it accepts connections.
        std::string number;
        char ch;
        while (read(ready[0], &ch, 1) == 1 && ch != '\n')
            number += ch;
        close(ready[0]);
        if (number.empty())
            fail("Xvfb did not start (is the display taken?)");
        number_ = number;
        conn_ = xcb_connect((":" + number_).c_str(), nullptr);
        if (xcb_connection_has_error(conn_))
            fail("cannot connect to Xvfb :" + number_);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
        // Maps of top-level windows; and a ping's answer, which Qt sends to the root for
        // StructureNotify and SubstructureRedirect.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(conn_, root_, XCB_CW_EVENT_MASK, &mask);
        pidAtom_ = atom("_NET_WM_PID");
        protocolsAtom_ = atom("WM_PROTOCOLS");
        pingAtom_ = atom("_NET_WM_PING");
        deleteAtom_ = atom("WM_DELETE_WINDOW");
        xcb_flush(conn_);
    }
    ~Display() {
        xcb_disconnect(conn_);
        kill(server_, SIGTERM);
        reap(server_, 3000);
    }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    const std::string& number() const { return number_; }

    struct Start {
        double mappedMs = -1;
        double answeredMs = -1;
        double cpuMs = -1; // the process's CPU time when its window answered
        double peakRssMb = -1;
        bool closed = true; // ended when asked to
    };

    // Starts `argv`, times its window's map and answer, lets it run `settleMs`, closes it.
    Start time(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               int settleMs) {
        drain();
        Start s;
        const auto t0 = Clock::now();
        const pid_t pid = spawn(argv, env);
        xcb_window_t window = XCB_NONE;
        while (s.answeredMs < 0 && msSince(t0) < 20000) {
            waitForEvent(5);
            while (xcb_generic_event_t* e = xcb_poll_for_event(conn_)) {
                const auto type = e->response_type & 0x7f;
                if (type == XCB_MAP_NOTIFY && window == XCB_NONE) {
                    auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
                    if (!m->override_redirect && pidOf(m->window) == pid) {
                        s.mappedMs = msSince(t0);
                        window = m->window;
                        clientMessage(window, pingAtom_);
                    }
                } else if (type == XCB_CLIENT_MESSAGE && window != XCB_NONE) {
                    auto* c = reinterpret_cast<xcb_client_message_event_t*>(e);
                    if (c->type == protocolsAtom_ && c->data.data32[0] == pingAtom_ &&
                        c->data.data32[2] == window) {
                        s.answeredMs = msSince(t0);
                        s.cpuMs = cpuMsOf(pid);
                    }
                }
                std::free(e);
            }
        }
        if (s.answeredMs < 0) {
            kill(pid, SIGKILL);
            reap(pid, 3000);
            fail("no window of " + argv[0] + " was mapped and answered within 20 s");
        }
        const auto settled = Clock::now();
        while (msSince(settled) < settleMs) {
            waitForEvent(20);
            while (xcb_generic_event_t* e = xcb_poll_for_event(conn_))
                std::free(e);
        }
        clientMessage(window, deleteAtom_);
        const Ended ended = reap(pid, 5000);
        s.closed = !ended.killed;
        s.peakRssMb = static_cast<double>(ended.usage.ru_maxrss) / 1024.0;
        return s;
    }

private:
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            conn_, xcb_intern_atom(conn_, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr);
        if (r == nullptr)
            fail(std::string("cannot intern ") + name);
        const xcb_atom_t a = r->atom;
        std::free(r);
        return a;
    }

    static double cpuMsOf(pid_t pid) {
        clockid_t clock;
        timespec t{};
        if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &t) != 0)
            return -1;
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    }

    pid_t pidOf(xcb_window_t w) {
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            conn_, xcb_get_property(conn_, 0, w, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        pid_t pid = -1;
        if (r != nullptr && xcb_get_property_value_length(r) == 4)
            pid = static_cast<pid_t>(*static_cast<uint32_t*>(xcb_get_property_value(r)));
        std::free(r);
        return pid;
    }

    // A WM_PROTOCOLS message; the window is in the third field, as a ping's answer keeps it.
    void clientMessage(xcb_window_t w, xcb_atom_t protocol) {
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = w;
        m.type = protocolsAtom_;
        m.data.data32[0] = protocol;
        m.data.data32[1] = XCB_CURRENT_TIME;
        m.data.data32[2] = w;
        xcb_send_event(conn_, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
        xcb_flush(conn_);
    }

    void waitForEvent(int ms) {
        pollfd p{xcb_get_file_descriptor(conn_), POLLIN, 0};
        poll(&p, 1, ms);
        if (xcb_connection_has_error(conn_))
            fail("lost the connection to Xvfb");
    }

    void drain() {
        xcb_flush(conn_);
        while (xcb_generic_event_t* e = xcb_poll_for_event(conn_))
            std::free(e);
    }

    pid_t server_ = -1;
    std::string number_;
    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    xcb_atom_t pidAtom_ = XCB_NONE, protocolsAtom_ = XCB_NONE, pingAtom_ = XCB_NONE,
               deleteAtom_ = XCB_NONE;
};

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        fail("cannot write " + path);
}

// A session bus of our own, as a desktop has: without one, every Qt program would start one
// (dbus-launch) on its way up, which is no part of either program's cost.
class SessionBus {
public:
    SessionBus() {
        int out[2];
        if (pipe(out) != 0)
            fail("pipe");
        fcntl(out[0], F_SETFD, FD_CLOEXEC);
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
            env.emplace_back(*e);
        pid_ = spawn({"/usr/bin/dbus-daemon", "--session", "--nofork",
                      "--print-address=" + std::to_string(out[1])},
                     env);
        close(out[1]);
        char ch;
        while (read(out[0], &ch, 1) == 1 && ch != '\n')
            address_ += ch;
        close(out[0]);
        if (address_.empty())
            fail("dbus-daemon did not start");
    }
    ~SessionBus() {
        kill(pid_, SIGTERM);
        reap(pid_, 3000);
    }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;
    const std::string& address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
};

// kadenzo-psu-sim on port 1 of `dataFolder`, tracing; its console is ours.
class Simulator {
public:
    Simulator(const std::string& display, const std::string& dataFolder)
        : trace_(dataFolder + "/trace.txt") {
        int in[2];
        if (pipe(in) != 0)
            fail("pipe");
        fcntl(in[1], F_SETFD, FD_CLOEXEC);
        pid_ = spawn({KADENZO_PSU_SIM, "--port", "1", "--load", "10", "--trace", trace_},
                     environmentWith(display, {"APPDATA=" + dataFolder}), in[0]);
        close(in[0]);
        console_ = in[1];
        const std::string link = dataFolder + "/Kadenzo/ports/COM1";
        struct stat st {};
        const auto start = Clock::now();
        while (lstat(link.c_str(), &st) != 0) {
            if (msSince(start) > 5000)
                fail("the simulator made no port link " + link);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ~Simulator() {
        close(console_); // the end of its input ends it
        reap(pid_, 3000);
    }
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Marks "now" in the trace.
    void mark() {
        const char line[] = "status\n";
        if (write(console_, line, sizeof line - 1) != sizeof line - 1)
            fail("cannot write to the simulator");
    }

    // Milliseconds from the last mark to the first status query after it, by the trace.
    std::optional<double> firstPollAfterMark() {
        std::ifstream in(trace_);
        in.seekg(offset_);
        std::string line;
        std::optional<double> markAt, pollAt;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            double t = 0;
            std::string text;
            fields >> t;
            std::getline(fields >> std::ws, text);
            if (text == "# status")
                markAt = t;
            else if (markAt && !pollAt && (text.rfind("out?", 0) == 0 || text.rfind("v?", 0) == 0))
                pollAt = t;
        }
        in.clear();
        in.seekg(0, std::ios::end);
        offset_ = in.tellg();
        if (!markAt || !pollAt)
            return std::nullopt;
        return *pollAt - *markAt;
    }

private:
    std::string trace_;
    pid_t pid_ = -1;
    int console_ = -1;
    std::streamoff offset_ = 0;
};

struct Series {
    std::vector<double> mapped, answered, cpu, rss;
    void add(const Display::Start& s) {
        mapped.push_back(s.mappedMs);
        answered.push_back(s.answeredMs);
        cpu.push_back(s.cpuMs);
        rss.push_back(s.peakRssMb);
    }
};

struct Figures {
    double median, p99;
};
Figures figures(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {sortedPercentile(v, 0.5), sortedPercentile(v, 0.99)};
}

void printRow(const char* name, const Series& s) {
    const Figures m = figures(s.mapped), a = figures(s.answered), c = figures(s.cpu),
                  r = figures(s.rss);
    std::printf("  %-8s %8.1f %8.1f   %8.1f %8.1f   %8.1f %8.1f   %8.1f %8.1f\n", name, m.median,
                m.p99, a.median, a.p99, c.median, c.p99, r.median, r.p99);
}

void printRatio(const Series& k, const Series& b) {
    auto ratio = [](const std::vector<double>& x, const std::vector<double>& y, bool p99) {
        const Figures fx = figures(x), fy = figures(y);
        return p99 ? fx.p99 / fy.p99 : fx.median / fy.median;
    };
    std::printf("  %-8s %8.2f %8.2f   %8.2f %8.2f   %8.2f %8.2f   %8.2f %8.2f\n", "ratio",
                ratio(k.mapped, b.mapped, false), ratio(k.mapped, b.mapped, true),
                ratio(k.answered, b.answered, false), ratio(k.answered, b.answered, true),
                ratio(k.cpu, b.cpu, false), ratio(k.cpu, b.cpu, true), ratio(k.rss, b.rss, false),
                ratio(k.rss, b.rss, true));
}

void runCase(Display& x, const std::string& program, bool withSim, int runs, int settleMs,
             bool text, const std::string& folder) {
    std::printf("\n%s\n", withSim ? "kadenzo-psu-sim on port 1 (config.INI \"1,1,1\")"
                                  : "no supply on port 1 (config.INI \"1,1,1\")");
    std::optional<Simulator> sim;
    const std::string simFolder = folder + (withSim ? "/sim" : "/nosim");
    mkdir(simFolder.c_str(), 0700);
    mkdir((simFolder + "/Kadenzo").c_str(), 0700);
    if (withSim)
        sim.emplace(x.number(), simFolder);
    Series kadenzo, bare, label;
    std::vector<double> firstPoll;
    int notClosed = 0;
    const auto env = environmentWith(x.number(), {"APPDATA=" + simFolder});
    auto startKadenzo = [&](bool counted) {
        // The simulator's link lives in its own data folder; config.INI is fresh each time.
        writeFile(simFolder + "/Kadenzo/config.INI", "1,1,1");
        if (sim)
            sim->mark();
        const auto s = x.time({program}, env, settleMs);
        if (sim) {
            const auto poll = sim->firstPollAfterMark();
            if (counted && poll)
                firstPoll.push_back(*poll);
        }
        if (!counted)
            return;
        notClosed += s.closed ? 0 : 1;
        kadenzo.add(s);
    };
    auto startBare = [&](bool counted) {
        const auto s = x.time({STARTUP_BARE}, env, settleMs);
        if (counted) {
            notClosed += s.closed ? 0 : 1;
            bare.add(s);
        }
        if (!text)
            return;
        const auto l = x.time({STARTUP_BARE, "--label"}, env, settleMs);
        if (counted) {
            notClosed += l.closed ? 0 : 1;
            label.add(l);
        }
    };
    startKadenzo(false);
    startBare(false);
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            startKadenzo(true);
            startBare(true);
        } else {
            startBare(true);
            startKadenzo(true);
        }
    }
    std::printf("  %-8s %17s   %17s   %17s   %17s\n", "", "mapped, ms", "answers, ms",
                "CPU to answer, ms", "peak RSS, MB");
    std::printf("  %-8s %8s %8s   %8s %8s   %8s %8s   %8s %8s\n", "", "median", "p99", "median",
                "p99", "median", "p99", "median", "p99");
    printRow("bare Qt", bare);
    printRow("Kadenzo", kadenzo);
    printRatio(kadenzo, bare);
    if (text) {
        printRow("Qt label", label);
        std::printf("  (Qt label: the bare window showing one label; ratio to the bare window "
                    "%.2f mapped, %.2f RSS)\n",
                    figures(label.mapped).median / figures(bare.mapped).median,
                    figures(label.rss).median / figures(bare.rss).median);
    }
    if (withSim) {
        if (firstPoll.size() == kadenzo.mapped.size()) {
            const Figures f = figures(firstPoll);
            std::printf("  first status poll after the spawn (simulator's trace): median %.1f ms, "
                        "p99 %.1f ms\n",
                        f.median, f.p99);
        } else {
            std::printf(
                "  first status poll: found in %zu of %zu starts (settle time too short?)\n",
                firstPoll.size(), kadenzo.mapped.size());
        }
    }
    if (notClosed > 0)
        std::printf("  %d starts did not end when asked to close and were killed\n", notClosed);
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int runs = 15;
    int settleMs = 1500;
    std::string display;
    std::string which = "both";
    bool text = false;
    std::string program = KADENZO_PROGRAM;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--runs" && more)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--settle" && more)
            settleMs = std::max(0, std::atoi(argv[++i]));
        else if (a == "--display" && more)
            display = argv[++i];
        else if (a == "--case" && more)
            which = argv[++i];
        else if (a == "--text")
            text = true;
        else if (a == "--program" && more)
            program = argv[++i];
        else {
            std::fprintf(stderr, "usage: startup_bench [--runs N] [--settle MS] [--display N] "
                                 "[--case none|sim|both] [--text] [--program PATH]\n");
            return 2;
        }
    }
    char folderTemplate[] = "/tmp/startup_bench.XXXXXX";
    if (mkdtemp(folderTemplate) == nullptr)
        fail("cannot make a temporary folder");
    const std::string folder = folderTemplate;

    const std::string runtime = folder + "/runtime";
    mkdir(runtime.c_str(), 0700);
    SessionBus bus;
    desktop = {"DBUS_SESSION_BUS_ADDRESS=" + bus.address(), "XDG_RUNTIME_DIR=" + runtime};
    Display x(display);
    std::printf("startup_bench: %s against %s, on Xvfb :%s (1280x1024x24), %d counted starts "
                "of each, alternating, after one of each not counted; each runs %d ms after "
                "its window answered, then is closed.\n",
                program.c_str(), STARTUP_BARE, x.number().c_str(), runs, settleMs);
    std::printf("p99 is the nearest-rank 99th percentile (with 15 starts, the slowest).\n");
    if (which == "none" || which == "both")
        runCase(x, program, false, runs, settleMs, text, folder);
    if (which == "sim" || which == "both")
        runCase(x, program, true, runs, settleMs, text, folder);
    std::filesystem::remove_all(folder);
    return 0;
}
