/*
 * A simulator process is started with a private temporary folder as its APPDATA, with its standard
 * input and output on pipes and its standard error in a file in that folder. The test sends it
 * commands and waits for prefixed lines on its output. The destructor stops the process and
 * deletes the folder. PtyPeer opens a pseudo-terminal path in raw mode and reads and writes its
 * bytes with deadlines, and small helpers read files and trace lines.
 */
#include "SimProcess.h"

#include "sequence/NumberText.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace kadenzo::test {

// A monotonic clock in milliseconds: only differences are meaningful, and these serve as
// deadlines.
double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// A file that can't be opened yields an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Each line is split at its first space, so "12.5 PortWrite(x)" gives leadingNumber("12.5") and
// "PortWrite(x)". Lines without a space are dropped.
std::vector<TraceLine> readTrace(const std::string& path) {
    std::vector<TraceLine> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        auto gap = line.find(' ');
        if (gap != std::string::npos)
            lines.push_back({leadingNumber(line.substr(0, gap)), line.substr(gap + 1)});
    }
    return lines;
}

// If mkdtemp fails, no folder is recorded and no process is started. Only the first '@' of each
// argument becomes the folder path, so "--trace=@/t.txt" turns into "--trace=<folder>/t.txt".
SimProcess::SimProcess(std::vector<std::string> args, bool waitReady, const Prepare& prepare) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kadenzo-sim-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        return;
    appData_ = tmpl;
    if (prepare)
        prepare(appData_);
    for (auto& a : args)
        if (auto at = a.find('@'); at != std::string::npos)
            a.replace(at, 1, appData_);

    int inPipe[2];
    int outPipe[2];
    // Close-on-exec: the simulator keeps only the ends that dup2 gives it, so that its
    // standard input ends when this process closes its end.
    if (pipe(inPipe) != 0)
        return;
    if (pipe(outPipe) != 0) {
        close(inPipe[0]);
        close(inPipe[1]);
        return;
    }
    for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1]})
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    // The paths, environment and argument array are all built before the fork, so the child only
    // reads memory that is already prepared.
    const std::string errPath = file("stderr.txt");

    // Any APPDATA the test process has is left out, so the child sees exactly one APPDATA, the
    // temporary folder.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "APPDATA=", 8) != 0)
            env.emplace_back(*e);
    env.push_back("APPDATA=" + appData_);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    std::string program = KADENZO_PSU_SIM;
    std::vector<char*> argv{program.data()};
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // Forked by hand rather than spawned, so that the child can ask the kernel for SIGTERM
    // when this process ends: a test that aborts (a failed sanitizer check, a crash) takes
    // its simulator with it instead of leaving it running, adopted by init. Between fork
    // and exec the child makes only async-signal-safe calls.
    [[maybe_unused]] const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
#if defined(__linux__)
        // The getppid() check catches a parent that ended before the death signal was set, since
        // the child would then already have been adopted.
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent)
            _exit(127); // the test is already gone
#endif
        // With O_CLOEXEC, the only copy of the error file that survives exec is the one on
        // descriptor 2.
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (err < 0 || dup2(inPipe[0], STDIN_FILENO) < 0 || dup2(outPipe[1], STDOUT_FILENO) < 0 ||
            dup2(err, STDERR_FILENO) < 0)
            _exit(127);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // The child's pipe ends are closed even if fork failed, and the kept ends are closed later by
    // the destructor.
    close(inPipe[0]);
    close(outPipe[1]);
    in_ = inPipe[1];
    out_ = outPipe[0];
    if (child < 0)
        return;
    pid_ = child;
    // Waiting for "port: " also records any "device: " line that comes before it.
    if (waitReady)
        ready_ = waitForLine("port: ").has_value();
}

// finish() returns -1 when the process doesn't exit in time after SIGTERM, and it is then killed
// and reaped with a blocking wait. The folder, with stderr.txt in it, is removed afterwards, so
// errors() must be read before then.
SimProcess::~SimProcess() {
    if (pid_ > 0 && finish(SIGTERM) == -1) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (in_ >= 0)
        close(in_);
    if (out_ >= 0)
        close(out_);
    if (!appData_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(appData_, ec);
    }
}

// This changes APPDATA for this whole process and overwrites any config.INI already in the folder.
void SimProcess::shareDataFolder(const std::string& config) const {
    setenv("APPDATA", appData_.c_str(), 1);
    const std::string folder = appData_ + "/Kadenzo";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/config.INI", std::ios::binary) << config;
}

// For port 1 this gives <folder>/Kadenzo/ports/COM1.
std::string SimProcess::link(int port) const {
    return appData_ + "/Kadenzo/ports/COM" + std::to_string(port);
}

void SimProcess::command(std::string_view line) {
    std::string text(line);
    text += '\n';
    // The result of write() is ignored.
    [[maybe_unused]] ssize_t n = ::write(in_, text.data(), text.size());
}

// Lines already buffered are consumed first, and those that don't start with `prefix` are thrown
// away. An empty prefix matches any line. A partial line stays in `outBuf_` for the next call. The
// result is nullopt at the deadline, at end of file or on a read error.
std::optional<std::string> SimProcess::waitForLine(std::string_view prefix, int timeoutMs) {
    const double end = nowMs() + timeoutMs;
    for (;;) {
        size_t nl;
        while ((nl = outBuf_.find('\n')) != std::string::npos) {
            std::string line = outBuf_.substr(0, nl);
            outBuf_.erase(0, nl + 1);
            // The device is picked up from any line consumed, even while waiting for another
            // prefix.
            if (line.rfind("device: ", 0) == 0)
                device_ = line.substr(8);
            if (line.rfind(prefix, 0) == 0)
                return line.substr(prefix.size());
        }
        const double left = end - nowMs();
        if (left <= 0 || out_ < 0)
            return std::nullopt;
        pollfd p{out_, POLLIN, 0};
        // The extra millisecond keeps a remaining fraction below 1 ms from turning into a
        // zero-timeout poll.
        if (poll(&p, 1, static_cast<int>(left) + 1) <= 0)
            continue;
        char buf[512];
        ssize_t got = read(out_, buf, sizeof buf);
        if (got <= 0)
            return std::nullopt;
        outBuf_.append(buf, static_cast<size_t>(got));
    }
}

// Every line up to the reply to "status", the first one containing ", firmware ", is dropped, so
// output left from earlier commands is used up.
std::optional<std::string> SimProcess::sync() {
    command("status");
    for (;;) {
        auto line = waitForLine("");
        if (!line || line->find(", firmware ") != std::string::npos)
            return line;
    }
}

// A normal exit returns its exit code and a death by signal returns 128 plus the signal, so
// SIGTERM (15) gives 143. The result is -1 when no process is running or the deadline passes. A
// sig of 0 only waits, checking every 2 ms.
int SimProcess::finish(int sig, int timeoutMs) {
    if (pid_ <= 0)
        return -1;
    if (sig != 0)
        kill(pid_, sig);
    const double end = nowMs() + timeoutMs;
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (nowMs() > end)
            return -1;
        usleep(2000);
    }
}

std::string SimProcess::errors() const {
    return readFile(appData_ + "/stderr.txt");
}

// If the open fails, `fd_` stays negative. If tcgetattr fails, the terminal settings are left as
// they were.
PtyPeer::PtyPeer(const std::string& path) {
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        return;
    termios tio{};
    if (tcgetattr(fd_, &tio) == 0) {
        cfmakeraw(&tio);
        cfsetispeed(&tio, B9600);
        cfsetospeed(&tio, B9600);
        tcsetattr(fd_, TCSANOW, &tio);
    }
}

PtyPeer::~PtyPeer() {
    if (fd_ >= 0)
        close(fd_);
}

void PtyPeer::write(std::string_view bytes) {
    [[maybe_unused]] ssize_t n = ::write(fd_, bytes.data(), bytes.size());
}

// Reading one byte at a time stops right after the LF, leaving later bytes unread. At the deadline
// the result may be partial or empty.
std::string PtyPeer::readLine(int timeoutMs) {
    std::string got;
    const double end = nowMs() + timeoutMs;
    while (got.empty() || got.back() != '\n') {
        const double left = end - nowMs();
        if (left <= 0)
            break;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left) + 1) <= 0)
            continue;
        char c;
        ssize_t n = read(fd_, &c, 1);
        if (n == 1)
            got += c;
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            break;
    }
    return got;
}

// This collects every byte for the whole period and, unlike readLine(), doesn't stop at an LF.
std::string PtyPeer::readFor(int ms) {
    std::string got;
    const double end = nowMs() + ms;
    for (;;) {
        const double left = end - nowMs();
        if (left <= 0)
            break;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left) + 1) <= 0)
            continue;
        char buf[256];
        ssize_t n = read(fd_, buf, sizeof buf);
        if (n > 0)
            got.append(buf, static_cast<size_t>(n));
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            break;
    }
    return got;
}

// Data that arrives while waiting is read and dropped. End of file, a read error, POLLHUP or
// POLLERR all count as a hangup, and the deadline gives false.
bool PtyPeer::waitHangup(int timeoutMs) {
    const double end = nowMs() + timeoutMs;
    for (;;) {
        const double left = end - nowMs();
        if (left <= 0)
            return false;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left) + 1) <= 0)
            continue;
        if (p.revents & (POLLHUP | POLLERR))
            return true;
        char buf[256];
        ssize_t n = read(fd_, buf, sizeof buf);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return true;
    }
}

} // namespace kadenzo::test
