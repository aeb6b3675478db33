// kadenzo-psu-sim: a simulated bench supply behind a pseudo-terminal.
//
// It opens a pseudo-terminal, links "<data folder>/ports/COM<N>" to its slave
// (the program's port rule), answers the supply's command set on it, and takes
// fault commands on its standard input. Single-threaded around poll().
#include "platform/DataFolder.h"
#include "sequence/NumberText.h"
#include "sim/Control.h"
#include "sim/Engine.h"
#include "sim/Text.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <util.h>
#else
#include <pty.h>
#endif

namespace {

using namespace kadenzo;
using namespace kadenzo::sim;

constexpr const char* Name = "kadenzo-psu-sim";
// Upper bound of --port; the link is named "COM" plus the port number.
constexpr int MaxPort = 256;
// One byte at 9600 baud, 8N1: a start bit, 8 data bits and a stop bit.
constexpr double ByteMicros = 10.0 * 1'000'000.0 / 9600.0;
// Bytes that may wait for a reader that does not read; beyond this replies are dropped.
constexpr size_t MaxQueuedBytes = 64 * 1024;

// Self-pipe: onSignal writes to index 1, and run polls index 0. Both stay -1 until main creates
// the pipe.
int signalPipe[2] = {-1, -1};

// Does only a write, which may be called from a signal handler, and restores errno so the
// interrupted code sees its own value. The write's result is ignored: if the non-blocking pipe is
// full, a byte already waiting still wakes poll.
extern "C" void onSignal(int sig) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    [[maybe_unused]] ssize_t n = write(signalPipe[1], &byte, 1);
    errno = saved;
}

void complain(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", Name, text.c_str());
}

// Reads errno when it is called, so it must run straight after the failing call, before anything
// else can change errno.
std::string lastError() {
    return std::strerror(errno);
}

struct Options {
    int port = 1;
    Model model = Model::KM417;
    Firmware firmware = Firmware::Any;
    // Empty means no load; a value is passed to the engine as given.
    std::optional<double> load;
    double latencyMs = 2.0;
    bool baudPace = false;
    // Empty means no trace file is written.
    std::string trace;
    std::string dataDir; // replaces the per-user data folder
};

const char* usage() {
    return "usage: kadenzo-psu-sim [--port N] [--model 417|826] [--firmware new|old|any]\n"
           "                       [--load OHMS] [--latency MS] [--baud-pace] [--trace FILE]\n"
           "                       [--data-dir DIR]\n"
           "Simulates a bench supply on a pseudo-terminal linked as port N (default 1) in\n"
           "the ports folder of Kadenzo's data folder (or of DIR). Commands on standard input:\n";
}

// Parses the command line; nothing after printing a message (exit code in `code`).
std::optional<Options> parseOptions(int argc, char** argv, int& code) {
    Options o;
    // Every error return leaves exit code 2; only --help sets 0.
    code = 2;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        // "--port=3" splits into "--port" and "3". Only arguments that begin with "--" are split,
        // so "-h=x" stays whole and is unknown.
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            hasValue = true;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage(), stdout);
            std::fputs(std::string(controlHelp()).c_str(), stdout);
            code = 0;
            return std::nullopt;
        }
        if (arg == "--baud-pace") {
            o.baudPace = true;
            continue;
        }
        const bool known = arg == "--port" || arg == "--model" || arg == "--firmware" ||
                           arg == "--load" || arg == "--latency" || arg == "--trace" ||
                           arg == "--data-dir";
        if (!known) {
            complain("unknown option '" + arg + "'");
            std::fputs(usage(), stderr);
            return std::nullopt;
        }
        if (!hasValue) {
            if (i + 1 >= argc) {
                complain(arg + " needs a value");
                return std::nullopt;
            }
            // The next argument is taken whatever it looks like, so "--trace --port" names a trace
            // file "--port".
            value = argv[++i];
        }
        bool ok = true;
        if (arg == "--port") {
            try {
                // strToInt throws ConversionError on text that is not a number, and the range
                // check then limits the port to 1 through MaxPort.
                o.port = strToInt(value);
                ok = o.port >= 1 && o.port <= MaxPort;
            } catch (const ConversionError&) {
                ok = false;
            }
        } else if (arg == "--model") {
            auto m = parseModel(value);
            ok = m.has_value();
            o.model = m.value_or(o.model);
        } else if (arg == "--firmware") {
            auto f = parseFirmware(value);
            ok = f.has_value();
            o.firmware = f.value_or(o.firmware);
        } else if (arg == "--load") {
            auto l = parseLoad(value);
            ok = l.has_value();
            if (ok)
                o.load = *l;
        } else if (arg == "--latency") {
            auto ms = parseMilliseconds(value);
            ok = ms.has_value();
            o.latencyMs = ms.value_or(o.latencyMs);
        } else if (arg == "--data-dir") {
            struct stat st {};
            // The folder must already exist; stat follows links, so a link to a folder is
            // accepted.
            ok = stat(value.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            o.dataDir = value;
        } else {
            o.trace = value;
            ok = !value.empty();
        }
        if (!ok) {
            complain("bad value '" + value + "' for " + arg);
            return std::nullopt;
        }
    }
    return o;
}

bool setNonBlocking(int fd) {
    int flags = fcntl(fd, F_GETFL);
    // Fails at the first failing call. F_SETFD sets the descriptor flags to exactly FD_CLOEXEC.
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 &&
           fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

// mkdir -p
bool makeFolders(const std::string& path) {
    // pos starts at 1, so the leading "/" of an absolute path is never tried as an empty name;
    // "/a/b" creates "/a" and then "/a/b".
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos < path.size() && path[pos] != '/')
            continue;
        std::string part = path.substr(0, pos);
        // EEXIST is accepted even when the existing entry is a file, which is why the final stat
        // checks that the path is a folder.
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> linkTarget(const std::string& link) {
    std::vector<char> buf(4096);
    // readlink writes no terminating NUL, so the returned length bounds the string. It fails on a
    // path that is missing or is not a link.
    ssize_t n = readlink(link.c_str(), buf.data(), buf.size() - 1);
    if (n < 0)
        return std::nullopt;
    return std::string(buf.data(), static_cast<size_t>(n));
}

// Owns the pseudo-terminal, the port link, the optional trace file and the engine. Replies wait in
// outgoing_ with due times, and run's poll loop wakes to send them.
class Simulator {
public:
    Simulator(const Options& options, std::string link)
        : options_(options), link_(std::move(link)), engine_(options.model, options.firmware),
          latencyMicros_(options.latencyMs * 1000.0), start_(std::chrono::steady_clock::now()) {
        engine_.setLoad(options.load);
    }

    // unplug(false) closes the terminal and deletes the link only when it still leads to this
    // simulator's device or to its unplugged target.
    ~Simulator() {
        unplug(false);
        if (trace_)
            std::fclose(trace_);
    }

    bool openTrace() {
        if (options_.trace.empty())
            return true;
        // Mode "w" empties an existing trace file.
        trace_ = std::fopen(options_.trace.c_str(), "w");
        if (!trace_) {
            complain("cannot write the trace '" + options_.trace + "': " + lastError());
            return false;
        }
        return true;
    }

    // Refuses to replace a file or folder that is not a link (it is not ours).
    bool linkPlaceIsFree() const {
        struct stat st {};
        // lstat looks at the link itself, not at its target. A missing path passes.
        if (lstat(link_.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
            complain(link_ + " exists and is no symbolic link; not replacing it");
            return false;
        }
        return true;
    }

    bool plug() {
        if (master_ >= 0) {
            complain("already plugged in");
            // Being plugged in already counts as success, so console's check is the one that
            // decides.
            return true;
        }
        int master = -1;
        int slave = -1;
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
            complain("cannot open a pseudo-terminal: " + lastError());
            return false;
        }
        // Raw, so that bytes pass unchanged: no echo, no line editing, no CR/LF mapping.
        termios tio{};
        // When tcgetattr fails, the slave keeps its default settings and plugging goes on.
        if (tcgetattr(slave, &tio) == 0) {
            cfmakeraw(&tio);
            cfsetispeed(&tio, B9600);
            cfsetospeed(&tio, B9600);
            tcsetattr(slave, TCSANOW, &tio);
        }
        // The slave's path is what the link will point at.
        const char* name = ttyname(slave);
        if (!name || !setNonBlocking(master) || fcntl(slave, F_SETFD, FD_CLOEXEC) != 0) {
            complain("cannot set up the pseudo-terminal: " + lastError());
            close(master);
            close(slave);
            return false;
        }
        std::string device = name;
        // The link is pointed before any member is set, so on failure both descriptors close and
        // the simulator stays unplugged.
        if (!pointLink(device)) {
            close(master);
            close(slave);
            return false;
        }
        master_ = master;
        slave_ = slave; // held open so the master never sees a hang-up between the program's opens
        device_ = device;
        // Discards partial command bytes left from an earlier connection.
        engine_.clearInput();
        event("plug " + device_);
        std::printf("device: %s\n", device_.c_str());
        return true;
    }

    // Closes the pseudo-terminal. Unplugged for a while (`say`), the link stays
    // but leads nowhere: the port is then absent, and neither falls back to
    // another device nor leads to the freed terminal, which another program may
    // get next. At the end the link goes.
    void unplug(bool say) {
        // The target is read before device_ is cleared, because ours compares it with device_.
        const auto target = linkTarget(link_);
        // A link that now leads elsewhere was replaced by someone else and is left alone.
        const bool ours = target && (*target == device_ || *target == unpluggedTarget());
        if (master_ >= 0) {
            close(master_);
            close(slave_);
            master_ = slave_ = -1;
            // Pending replies die with the terminal, and the byte count goes back to zero to
            // match.
            outgoing_.clear();
            queuedBytes_ = 0;
            writeBlocked_ = false;
            device_.clear();
        }
        if (say) {
            if (ours)
                pointLink(unpluggedTarget());
            event("unplug");
            std::printf("unplugged\n");
        } else if (ours) {
            unlink(link_.c_str());
        }
    }

    int run() {
        bool stdinOpen = true;
        std::string stdinBuf;
        while (!quit_) {
            // One timestamp serves the sends, the poll set and the timeout of this pass.
            long long now = micros();
            sendDue(now);
            if (quit_)
                break;

            pollfd fds[3];
            nfds_t n = 0;
            // The signal pipe is always fds[0]; the other two slots are present only when needed.
            fds[n++] = {signalPipe[0], POLLIN, 0};
            int stdinIndex = -1;
            int masterIndex = -1;
            if (stdinOpen) {
                stdinIndex = static_cast<int>(n);
                fds[n++] = {STDIN_FILENO, POLLIN, 0};
            }
            // While quiet, leave the master out: a hang-up is reported whatever is asked.
            if (master_ >= 0 && (now >= quietUntil_ || writeBlocked_)) {
                // While quiet but blocked on writing, only POLLOUT is asked for.
                short events = now >= quietUntil_ ? POLLIN : 0;
                if (writeBlocked_)
                    events |= POLLOUT;
                masterIndex = static_cast<int>(n);
                fds[n++] = {master_, events, 0};
            }
            int rc = poll(fds, n, timeoutMs(now));
            if (rc < 0) {
                // Signals arrive without SA_RESTART, so poll returns EINTR and the loop rechecks
                // quit_.
                if (errno == EINTR)
                    continue;
                complain("poll failed: " + lastError());
                return 1;
            }
            if (fds[0].revents & POLLIN) {
                unsigned char sig = 0;
                // Drains the pipe until it is empty; any byte at all means quit.
                while (read(signalPipe[0], &sig, 1) == 1)
                    quit_ = true;
            }
            if (masterIndex >= 0 && fds[masterIndex].revents != 0) {
                // Clearing the flag lets the next sendDue try again.
                if (fds[masterIndex].revents & POLLOUT)
                    writeBlocked_ = false;
                // A hang-up or error also goes to readMaster, which sees the failed read and sets
                // a quiet time.
                if (fds[masterIndex].revents & (POLLIN | POLLHUP | POLLERR))
                    readMaster();
            }
            if (stdinIndex >= 0 && fds[stdinIndex].revents != 0)
                stdinOpen = readStdin(stdinBuf);
        }
        event("quit");
        return 0;
    }

private:
    struct Outgoing {
        long long due = 0; // microseconds since start
        std::string bytes;
        size_t sent = 0;
        bool traced = false;
    };

    // A link target that never exists, beside the link.
    std::string unpluggedTarget() const {
        // A relative target such as "COM1.unplugged" for the link ".../ports/COM1", so it resolves
        // in the link's own folder.
        return link_.substr(link_.rfind('/') + 1) + ".unplugged";
    }

    // Points the link at `target` in one step: a reader never finds it missing.
    bool pointLink(const std::string& target) {
        // The process id in the temporary name keeps two simulators from using the same name.
        const std::string temp = link_ + ".new" + intToText(getpid());
        // Removes a leftover temporary link from an earlier run, since symlink fails on an
        // existing name.
        unlink(temp.c_str());
        // rename replaces an existing link in one step.
        if (symlink(target.c_str(), temp.c_str()) != 0 ||
            rename(temp.c_str(), link_.c_str()) != 0) {
            complain("cannot make the link " + link_ + ": " + lastError());
            unlink(temp.c_str());
            return false;
        }
        return true;
    }

    long long micros() const {
        // Measured on the steady clock from start_, so changes to the wall clock move no due time.
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now() - start_)
            .count();
    }

    // The marks are "" for commands, "> " for replies and "# " for events. Each line is flushed so
    // the trace can be read while the simulator runs.
    void traceLine(long long us, std::string_view mark, std::string_view text) {
        if (!trace_)
            return;
        std::string line = thousandthsText(us) + " ";
        line += mark;
        line += traceText(text);
        line += '\n';
        std::fputs(line.c_str(), trace_);
        std::fflush(trace_);
    }

    void event(const std::string& text) { traceLine(micros(), "# ", text); }

    // -1 makes poll wait with no limit. That happens when nothing is queued or a write is blocked;
    // in the blocked case POLLOUT wakes the loop.
    int timeoutMs(long long now) const {
        long long wait = -1;
        if (master_ >= 0 && !outgoing_.empty() && !writeBlocked_) {
            const Outgoing& front = outgoing_.front();
            long long at = front.due;
            if (options_.baudPace)
                at = std::max(at, static_cast<long long>(paceNext_));
            wait = std::max(0LL, at - now);
        }
        if (master_ >= 0 && now < quietUntil_) {
            long long quiet = quietUntil_ - now;
            wait = wait < 0 ? quiet : std::min(wait, quiet);
        }
        if (wait < 0)
            return -1;
        // For example, 1500 microseconds becomes 2 ms, not 1.
        return static_cast<int>((wait + 999) / 1000); // round up: never wake early
    }

    void readMaster() {
        char buf[4096];
        for (;;) {
            // Reads until EAGAIN, so all bytes waiting on the master are taken in one wake.
            ssize_t got = read(master_, buf, sizeof buf);
            if (got > 0) {
                received(std::string_view(buf, static_cast<size_t>(got)));
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            // When got is 0, errno is not looked at, because the test short-circuits.
            if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                // No reader on the slave side (should not happen while we hold it):
                // look again a little later instead of spinning.
                quietUntil_ = micros() + 50'000;
            }
            return;
        }
    }

    void received(std::string_view bytes) {
        // Every command in one read shares this timestamp.
        const long long now = micros();
        for (auto& ex : engine_.receive(bytes)) {
            traceLine(now, "", ex.command);
            if (ex.reply.empty())
                continue;
            // A dropped reply still has its command traced above.
            if (queuedBytes_ + ex.reply.size() > MaxQueuedBytes) {
                event("reply dropped: nobody reads");
                continue;
            }
            // Replies leave in order, each no sooner than its latency after its line end.
            long long due = now + static_cast<long long>(latencyMicros_);
            if (!outgoing_.empty())
                due = std::max(due, outgoing_.back().due);
            queuedBytes_ += ex.reply.size();
            outgoing_.push_back({due, std::move(ex.reply), 0, false});
        }
    }

    void sendDue(long long now) {
        while (master_ >= 0 && !outgoing_.empty() && !writeBlocked_) {
            Outgoing& front = outgoing_.front();
            if (now < front.due)
                return;
            size_t count = front.bytes.size() - front.sent;
            if (options_.baudPace) {
                // A reply that finds the line idle restarts pacing at its own due time, so idle
                // time gives no backlog of allowed bytes.
                if (front.sent == 0 && paceNext_ < static_cast<double>(front.due))
                    paceNext_ = static_cast<double>(front.due); // the line was idle
                if (static_cast<double>(now) < paceNext_)
                    return;
                // As many bytes as the baud rate has allowed by now (at least one).
                auto allowed =
                    static_cast<size_t>((static_cast<double>(now) - paceNext_) / ByteMicros) + 1;
                count = std::min(count, allowed);
            }
            // A reply written in several pieces is traced only once, with its full text.
            if (!front.traced)
                traceLine(now, "> ", front.bytes);
            front.traced = true;
            ssize_t wrote = write(master_, front.bytes.data() + front.sent, count);
            if (wrote < 0) {
                // EAGAIN waits for POLLOUT, and EINTR retries on the next pass.
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    writeBlocked_ = true;
                else if (errno != EINTR) {
                    event("write failed: " + lastError());
                    outgoing_.pop_front();
                }
                return;
            }
            front.sent += static_cast<size_t>(wrote);
            if (options_.baudPace)
                paceNext_ += static_cast<double>(wrote) * ByteMicros;
            if (front.sent == front.bytes.size()) {
                queuedBytes_ -= front.bytes.size();
                outgoing_.pop_front();
            }
        }
    }

    // Returns false at the end of standard input.
    bool readStdin(std::string& buf) {
        char chunk[1024];
        ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
        if (got < 0)
            return errno == EINTR || errno == EAGAIN;
        if (got == 0) {
            // A last line without a newline is still run at end of input.
            if (!buf.empty())
                console(buf);
            buf.clear();
            return false;
        }
        buf.append(chunk, static_cast<size_t>(got));
        size_t nl;
        while ((nl = buf.find('\n')) != std::string::npos) {
            std::string line = buf.substr(0, nl);
            buf.erase(0, nl + 1);
            console(line);
            // After quit, lines still in the buffer are not run.
            if (quit_)
                break;
        }
        // A partial line over 4096 bytes with no newline yet is thrown away.
        if (buf.size() > 4096) {
            complain("console line too long; ignored");
            buf.clear();
        }
        return true;
    }

    void console(std::string_view line) {
        std::string error;
        auto control = parseControl(line, error);
        if (!control) {
            // A line refused with no message, presumably such as a blank line, is passed over
            // silently.
            if (!error.empty())
                complain(error);
            return;
        }
        // Traced with trailing spaces, tabs and carriage returns trimmed.
        event(std::string(line.substr(0, line.find_last_not_of(" \t\r") + 1)));
        // applyTo handles the engine's own commands; when it returns true, there is nothing left
        // to do here.
        if (applyTo(engine_, *control))
            return;
        switch (control->kind) {
        case Control::Kind::Slow:
            latencyMicros_ = control->ms * 1000.0;
            break;
        case Control::Kind::Unplug:
            if (master_ < 0)
                complain("already unplugged");
            else
                unplug(true);
            break;
        case Control::Kind::Plug:
            if (master_ < 0 && plug())
                std::printf("plugged\n");
            else if (master_ >= 0)
                complain("already plugged in");
            break;
        case Control::Kind::Status:
            std::printf("%s%s%s\n", describe(engine_).c_str(),
                        master_ >= 0 ? ", device " : ", unplugged", device_.c_str());
            break;
        case Control::Kind::Help:
            std::fputs(std::string(controlHelp()).c_str(), stdout);
            break;
        case Control::Kind::Quit:
            quit_ = true;
            break;
        // Kinds handled neither by applyTo nor by these cases are refused.
        default:
            complain("refused: " + std::string(line));
            break;
        }
    }

    Options options_;
    std::string link_;
    Engine engine_;
    double latencyMicros_;
    std::chrono::steady_clock::time_point start_;
    FILE* trace_ = nullptr;
    // -1 while unplugged; most of the code tests this to know whether a terminal is open.
    int master_ = -1;
    // Held open beside master_, and closed together with it.
    int slave_ = -1;
    std::string device_;
    std::deque<Outgoing> outgoing_;
    // The sum of the sizes of the replies in outgoing_, checked against MaxQueuedBytes.
    size_t queuedBytes_ = 0;
    // Set when the master refused a write; sending pauses until poll reports POLLOUT.
    bool writeBlocked_ = false;
    double paceNext_ = 0.0;    // when the next paced byte may go, microseconds
    long long quietUntil_ = 0; // master not read before this, microseconds
    bool quit_ = false;
};

} // namespace

int main(int argc, char** argv) {
    int code = 0;
    auto options = parseOptions(argc, argv, code);
    if (!options)
        return code;
    // Line-buffered, so "device:" and other status lines reach a pipe reader at once.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    // Must precede dataFolder, which then returns the given folder.
    if (!options->dataDir.empty())
        kadenzo::setDataFolder(options->dataDir);
    auto folder = kadenzo::dataFolder();
    if (!folder) {
        complain("no data folder: set APPDATA, XDG_CONFIG_HOME or HOME");
        return 1;
    }
    const std::string ports = *folder + "/ports";
    if (!makeFolders(ports)) {
        complain("cannot make the folder " + ports + ": " + lastError());
        return 1;
    }
    // For example, port 3 gives ".../ports/COM3".
    const std::string link = ports + "/COM" + kadenzo::intToText(options->port);

    // The pipe exists before any handler is installed, so onSignal never writes to -1. Both ends
    // are non-blocking, so the handler never blocks and run's drain loop ends.
    if (pipe(signalPipe) != 0 || !setNonBlocking(signalPipe[0]) || !setNonBlocking(signalPipe[1])) {
        complain("cannot make a pipe: " + lastError());
        return 1;
    }
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &sa, nullptr);
    // With SIGPIPE ignored, a failed write returns an error for sendDue to handle instead of
    // ending the process.
    signal(SIGPIPE, SIG_IGN);
    // Started in the background of a terminal ("kadenzo-psu-sim &"), a read of its standard
    // input would stop it (SIGTTIN) while the program waits for its answers; ignored, the
    // read fails instead and the simulator goes on without console commands.
    signal(SIGTTIN, SIG_IGN);

    Simulator sim(*options, link);
    // The trace opens first, then the link place is checked, then the terminal is plugged; any
    // failure returns 1, and sim's destructor cleans up.
    if (!sim.openTrace() || !sim.linkPlaceIsFree() || !sim.plug())
        return 1;
    std::string load = options->load ? kadenzo::formatFixed2(*options->load, 0) + " ohm" : "none";
    std::printf("link: %s\nport: %d\n", link.c_str(), options->port);
    std::fprintf(stderr, "%s: simulated %s, firmware %s, load %s; type help for commands\n", Name,
                 std::string(modelName(options->model)).c_str(),
                 std::string(firmwareName(options->firmware)).c_str(), load.c_str());
    return sim.run();
}
