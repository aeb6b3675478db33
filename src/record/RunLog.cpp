#include "record/RunLog.h"

#include "platform/RegularFile.h"
#include "sequence/NumberText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kadenzo {

struct RunLog::State {
    std::string program;
    FailureSink failure;
    ClockSource clock = [] {
        return Now{std::chrono::steady_clock::now(), std::chrono::system_clock::now()};
    };
    std::string folder;
    std::string file;
    bool enabled = true;

    // The run being logged.
    std::optional<QFile> out;
    std::string path;
    bool running = false;
    bool failed = false; // told once per run
    std::chrono::steady_clock::time_point start;
    std::optional<StepApplied> step;
    std::vector<std::string> header; // the lines before the columns, for a file continued

    void fail(const QString& reason) {
        out.reset();
        if (failed)
            return;
        failed = true;
        if (failure)
            failure(kRunLogFailed + path + ": " + reason.toStdString());
    }

    // Writes and flushes one line; a failure closes the file and is told.
    void write(const std::string& line) {
        if (!out)
            return;
        const std::string bytes = line + "\n";
        if (out->write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) || !out->flush())
            fail(out->errorString());
    }

    // Opens `name` in `dir`, or when that is taken, "-2", "-3", ... before ".csv": a name
    // taken is never overwritten. Never waits (a FIFO of that name counts as taken).
    bool openNew(const std::string& dir, const std::string& name) {
        const std::string stem = name.size() > 4 && name.substr(name.size() - 4) == ".csv"
                                     ? name.substr(0, name.size() - 4)
                                     : name;
        OpenedFile f;
        for (int n = 1; n < 1000; ++n) {
            const std::string each = n == 1 ? name : stem + "-" + intToText(n) + ".csv";
            path = QDir(QString::fromStdString(dir))
                       .filePath(QString::fromStdString(each))
                       .toStdString();
            f = openRegularFileForWriting(path, true);
            if (f.fd >= 0)
                return adopt(f.fd);
            if (!f.exists)
                break;
        }
        fail(QString::fromStdString(f.error));
        return false;
    }

    bool adopt(int fd) {
        out.emplace();
        if (out->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
            return true;
#ifdef _WIN32
        ::_close(fd);
#else
        ::close(fd);
#endif
        fail(out->errorString());
        return false;
    }

    bool open(std::chrono::system_clock::time_point t) {
        if (!file.empty()) {
            path = file;
            // Replaced when it is a regular file; anything else (a FIFO, a device, a folder)
            // is refused without waiting on it.
            const OpenedFile f = openRegularFileForWriting(path, false);
            if (f.fd >= 0)
                return adopt(f.fd);
            fail(QString::fromStdString(f.error));
            return false;
        }
        const QString dir = QString::fromStdString(folder);
        path = QDir(dir).filePath(QString::fromStdString(runLogFileName(t))).toStdString();
        if (!QDir().mkpath(dir)) {
            fail(QStringLiteral("the folder cannot be made"));
            return false;
        }
        return openNew(folder, runLogFileName(t));
    }

    // The file written is gone (deleted, or its folder with it) or its name now names
    // another: the log goes on in a new file in the same folder, made again when it is
    // gone, under the header again and a line saying what it continues. Told once for each
    // file lost.
    void keepWritingAt(std::chrono::system_clock::time_point t) {
        if (!out || stillNamedBy(out->handle(), path))
            return;
        out.reset();
        const std::string lost = path;
        const QFileInfo was(QString::fromStdString(lost));
        const std::string dir = was.absolutePath().toStdString();
        const std::string name = file.empty() ? runLogFileName(t) : was.fileName().toStdString();
        if (!QDir().mkpath(QString::fromStdString(dir))) {
            fail(QStringLiteral("it was deleted during the run, and its folder cannot be made "
                                "again"));
            return;
        }
        if (!openNew(dir, name))
            return;
        for (const std::string& line : header)
            write(line);
        write("# continued: " + lost +
              " was deleted during the run; this file holds the rows "
              "from " +
              isoTimeWithOffset(t) + " on");
        write(kRunLogColumns);
        if (out && failure)
            failure(kRunLogContinued + path);
    }

    void started(const RunStarted& run) {
        out.reset();
        running = true;
        failed = false;
        step.reset();
        if (!enabled)
            return;
        const Now now = clock();
        start = now.monotonic;
        if (!open(now.wallClock))
            return;
        header = runLogHeader(run, program, now.wallClock);
        for (const std::string& line : header)
            write(line);
        write(kRunLogColumns);
    }

    void applied(const StepApplied& s) {
        step = s;
    }

    void reading(const ReadingTaken& r) {
        if (!running || !out)
            return;
        keepWritingAt(r.wallClock);
        const SupplyStatus& st = r.status;
        std::string row = isoTimeWithOffset(r.wallClock);
        row += ',' + secondsText(r.monotonic - start);
        if (step) {
            row += ',' + intToText(step->pass) + ',' + intToText(step->step);
            row += ',' + csvField(latin1ToUtf8(step->comment));
            row += ',' + csvField(oneLine(step->volts)) + ',' + csvField(oneLine(step->amps));
        } else {
            row += ",,,,,";
        }
        row += ',' + (st.voltsValid && st.voltsMeasured ? numberText(st.volts) : "");
        row += ',' + (st.ampsValid && st.ampsMeasured ? numberText(st.amps) : "");
        row += ',';
        if (st.regulationValid)
            row += st.regulation == Regulation::ConstantCurrent ? "CC" : "CV";
        row += ',';
        if (st.outputValid)
            row += st.outputOn ? "ON" : "OFF";
        write(row);
    }

    // A comment row between the readings: the run went on after one missed reply.
    void retried(const QueryRetried& q) {
        if (!running || !out)
            return;
        const Now now = clock();
        write("# " + isoTimeWithOffset(now.wallClock) + ": no complete reply to " +
              oneLine(q.command) + " in time, asked again");
    }

    void ended(const RunEnded& e) {
        if (!running)
            return;
        running = false;
        keepWritingAt(clock().wallClock);
        write("# ended: " + endedText(e));
        out.reset();
    }
};

RunLog::RunLog(Events& events, std::string program) : s_(std::make_shared<State>()) {
    s_->program = std::move(program);
    // The events outlive no observer's object: each handler holds only a weak reference.
    const std::weak_ptr<State> w = s_;
    events.runStarted.subscribe([w](const RunStarted& e) {
        if (const auto s = w.lock())
            s->started(e);
    });
    events.stepApplied.subscribe([w](const StepApplied& e) {
        if (const auto s = w.lock())
            s->applied(e);
    });
    events.readingTaken.subscribe([w](const ReadingTaken& e) {
        if (const auto s = w.lock())
            s->reading(e);
    });
    events.runEnded.subscribe([w](const RunEnded& e) {
        if (const auto s = w.lock())
            s->ended(e);
    });
    events.queryRetried.subscribe([w](const QueryRetried& e) {
        if (const auto s = w.lock())
            s->retried(e);
    });
}

RunLog::~RunLog() = default;

void RunLog::setFolder(std::string folder) {
    s_->folder = std::move(folder);
}

void RunLog::setFile(std::string path) {
    s_->file = std::move(path);
}

const std::string& RunLog::folder() const {
    return s_->folder;
}

void RunLog::setEnabled(bool on) {
    s_->enabled = on;
}

void RunLog::onFailure(FailureSink sink) {
    s_->failure = std::move(sink);
}

void RunLog::setClock(ClockSource clock) {
    s_->clock = std::move(clock);
}

std::string RunLog::lastPath() const {
    return s_->path;
}

bool RunLog::logging() const {
    return s_->running && s_->out.has_value();
}

} // namespace kadenzo
