// kadenzo-run end to end: the program itself against kadenzo-psu-sim, and the windows'
// program's automatic run against another simulator, compared by what each supply received.
#include "SimAppFixture.h"
#include "behaviour/SequenceEditor.h"
#include "record/RunLog.h"
#include "sequence/SeqFile.h"
#include "sequence/SequenceTable.h"
#include "ui/TForm1.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace kadenzo;
using namespace kadenzo::test;

namespace {

// The command lines a supply received, in order, with their times.
std::vector<TraceLine> commandsOf(const SimProcess& sim) {
    std::vector<TraceLine> lines;
    for (const TraceLine& l : readTrace(sim.file("trace.txt")))
        if (l.text.rfind("> ", 0) != 0 && l.text.rfind("# ", 0) != 0)
            lines.push_back(l);
    return lines;
}

std::vector<std::string> textsOf(const std::vector<TraceLine>& lines) {
    std::vector<std::string> texts;
    for (const TraceLine& l : lines)
        texts.push_back(l.text);
    return texts;
}

// How long each step was held: from one step's "v " to the next one's (a pass's last step,
// sent twice, counts once), the run's last step up to `end` (its "OFF"; 0: left out).
std::vector<double> holdsOf(const std::vector<TraceLine>& lines, double end) {
    std::vector<double> starts;
    std::string last;
    for (const TraceLine& l : lines) {
        if (l.text.rfind("v ", 0) == 0) {
            if (l.text != last || starts.empty())
                starts.push_back(l.ms);
            last = l.text;
        }
    }
    std::vector<double> holds;
    for (size_t i = 1; i < starts.size(); ++i)
        holds.push_back(starts[i] - starts[i - 1]);
    if (end > 0 && !starts.empty())
        holds.push_back(end - starts.back());
    return holds;
}

// A run log's lines as two runs of the same settings share them: the program's name, the
// port's device, the sequence file and the times left out.
std::vector<std::string> comparableLog(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream in(readFile(path));
    bool rows = false;
    for (std::string l; std::getline(in, l);) {
        if (lines.empty() && l.rfind("# ", 0) == 0 && l.find(" run log") != std::string::npos) {
            lines.push_back("# (program) run log");
            continue;
        }
        if (l.rfind("# port: ", 0) == 0 || l.rfind("# started: ", 0) == 0 ||
            l.rfind("# sequence file: ", 0) == 0)
            continue;
        if (rows && l.rfind("#", 0) != 0) {
            // time,elapsed_s,... : the first two fields are the run's own
            const size_t second = l.find(',', l.find(',') + 1);
            l = second == std::string::npos ? "(bad row) " + l : l.substr(second + 1);
        }
        rows = rows || l == kRunLogColumns;
        lines.push_back(l);
    }
    return lines;
}

std::vector<StepTexts> numberedSteps(int n) {
    std::vector<StepTexts> rows;
    for (int i = 1; i <= n; ++i)
        rows.push_back({std::to_string(i % 30) + ".00", "0." + std::to_string(i % 10) + "0",
                        "step " + std::to_string(i)});
    return rows;
}

struct CliResult {
    int exit = -1;
    std::string err;
};

class CliEndToEnd : public SimAppFixture {
protected:
    // A simulator of its own for kadenzo-run, its data folder holding `config`.
    std::unique_ptr<SimProcess> cliSim(const std::vector<std::string>& extra = {},
                                       const std::string& config = "1,1,1") {
        std::vector<std::string> args = {"--trace", "@/trace.txt"};
        args.insert(args.end(), extra.begin(), extra.end());
        auto s = std::make_unique<SimProcess>(args);
        EXPECT_TRUE(s->ready()) << s->errors();
        std::ofstream(dataDir(*s) + "/config.INI", std::ios::binary) << config;
        return s;
    }
    static std::string dataDir(const SimProcess& s) { return s.appData() + "/Kadenzo"; }

    // A .seq file (model 1) of `rows` in `s`'s folder.
    static std::string seqFile(const SimProcess& s, const std::vector<StepTexts>& rows,
                               int model = 1) {
        SequenceTable t;
        t.replaceSteps(rows);
        const std::string path = s.file("run.seq");
        std::ofstream(path, std::ios::binary) << writeSeq(t, model);
        return path;
    }

    // Runs kadenzo-run with `args`; `whileRunning` is called every 20 ms until it ends.
    static CliResult runCli(const std::vector<std::string>& args,
                            const std::function<void(QProcess&)>& whileRunning = {}) {
        QProcess p;
        QStringList list;
        for (const std::string& a : args)
            list << QString::fromStdString(a);
        p.start(KADENZO_RUN, list);
        EXPECT_TRUE(p.waitForStarted(5000));
        QElapsedTimer t;
        t.start();
        while (!p.waitForFinished(20) && t.elapsed() < 30000)
            if (whileRunning)
                whileRunning(p);
        CliResult r;
        r.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.err = p.readAllStandardError().toStdString();
        return r;
    }

    // The windows' program plays `rows` automatically with these settings, to completion.
    void windowsRun(const std::vector<StepTexts>& rows, int ms, int passes, bool on, bool off) {
        ctx().editor->table().replaceSteps(rows);
        f()->RadioButton2->click(); // Auto
        f()->Edit7->setText(QString::number(ms));
        f()->CheckBox5->setChecked(passes > 1); // Loop
        f()->Edit8->setText(QString::number(passes));
        f()->CheckBox3->setChecked(on);
        f()->CheckBox4->setChecked(off);
        f()->Button8->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return status() == "Sequence Complete"; }, 20000))
            << status();
        ctx().idlePollTimer.setEnabled(false);
        ASSERT_TRUE(sim->sync().has_value());
    }
};

TEST_F(CliEndToEnd, PlaysExactlyWhatTheWindowsAutomaticRunPlays) {
    struct Case {
        const char* name;
        int steps, ms, passes;
        bool on, off, csv;
    } cases[] = {
        {"three steps, ON and OFF", 3, 100, 1, true, true, false},
        {"two passes of four, ON only", 4, 150, 2, true, false, false},
        {"one step, passes ignored, OFF", 1, 100, 3, false, true, false},
        {"from a CSV file, two passes", 3, 100, 2, false, true, true},
    };
    startProgram({"--trace", "@/trace.txt"});
    ASSERT_FALSE(HasFatalFailure());
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<StepTexts> rows = numberedSteps(k.steps);
        if (k.csv)
            for (StepTexts& r : rows)
                r.comment.clear(); // a CSV file holds no comments
        // Both supplies start alike: output off (the polls ask more of a supply that is on).
        sim->command("output off");
        ASSERT_TRUE(sim->sync().has_value());
        const size_t before = commandsOf(*sim).size();
        windowsRun(rows, k.ms, k.passes, k.on, k.off);
        ASSERT_FALSE(HasFatalFailure());
        std::vector<TraceLine> win = commandsOf(*sim);
        win.erase(win.begin(), win.begin() + static_cast<std::ptrdiff_t>(before));

        auto s = cliSim();
        std::string file;
        if (k.csv) {
            file = s->file("run.csv");
            std::ofstream out(file, std::ios::binary);
            for (const StepTexts& r : rows)
                out << r.volts << "," << r.amps << "\r\n";
        } else {
            file = seqFile(*s, rows);
        }
        const std::string log = s->file("run-log.csv");
        std::vector<std::string> args = {"--data-dir", dataDir(*s),
                                         "--step-ms",  std::to_string(k.ms),
                                         "--passes",   std::to_string(k.passes),
                                         "--log",      log};
        if (k.on)
            args.push_back("--dc-on");
        if (k.off)
            args.push_back("--dc-off");
        args.push_back(file);
        const CliResult r = runCli(args);
        EXPECT_EQ(r.exit, 0) << r.err;
        ASSERT_TRUE(s->sync().has_value());
        const std::vector<TraceLine> cli = commandsOf(*s);

        EXPECT_EQ(textsOf(cli), textsOf(win));
        // Its log is the log the windows' program wrote of its run, line for line.
        const std::vector<std::string> cliLog = comparableLog(log);
        ASSERT_GT(cliLog.size(), 10u);
        EXPECT_EQ(cliLog.back(), "# ended: complete");
        EXPECT_EQ(cliLog, comparableLog(app->runLog().lastPath()));
        // Each step held its step time in both, within reason: the bounds catch a step
        // skipped, sent right after the one before or held several times over (a loaded
        // machine stalls single ticks by a few hundred milliseconds, and the step after a
        // late one comes early to keep the schedule); the precision is run_bench's matter.
        const double winEnd = k.off ? win.back().ms : 0, cliEnd = k.off ? cli.back().ms : 0;
        const std::vector<double> wh = holdsOf(win, winEnd), ch = holdsOf(cli, cliEnd);
        ASSERT_EQ(ch.size(), wh.size());
        for (const std::vector<double>* holds : {&wh, &ch}) {
            const char* who = holds == &wh ? "windows, step " : "kadenzo-run, step ";
            for (size_t i = 0; i < holds->size(); ++i) {
                EXPECT_GE((*holds)[i], 0.25 * k.ms) << who << i + 1;
                EXPECT_LE((*holds)[i], k.ms + 400.0) << who << i + 1;
            }
        }
    }
}

TEST(CliExit, HelpVersionAndBadArguments) {
    struct {
        std::vector<std::string> args;
        int exit;
        const char* out; // in standard output
        const char* err; // in standard error
    } cases[] = {
        {{"--help"}, 0, "Usage: kadenzo-run", ""},
        {{"--version"}, 0, "kadenzo-run 2.", ""},
        {{"--model", "3", "a.seq"}, 1, "", "kadenzo-run: --model must be 1 or 2, not '3'"},
        {{}, 1, "", "no sequence file given"},
    };
    for (const auto& c : cases) {
        QProcess p;
        QStringList list;
        for (const std::string& a : c.args)
            list << QString::fromStdString(a);
        p.start(KADENZO_RUN, list);
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), c.exit);
        EXPECT_NE(p.readAllStandardOutput().toStdString().find(c.out), std::string::npos);
        const std::string err = p.readAllStandardError().toStdString();
        EXPECT_NE(err.find(c.err), std::string::npos) << err;
    }
}

// Each way a run can end before or during its steps, with its exit status, its message and
// what the supply received.
class CliFailures : public CliEndToEnd {};

TEST_F(CliFailures, ABadFileOrTableSendsNothingAndExitsOne) {
    auto s = cliSim();
    const std::string missing = s->file("absent.seq");
    const std::string over =
        seqFile(*s, {{"1.00", "0.10", ""}, {"31.00", "0.10", ""}, {"2.00", "3.00", ""}});
    const std::string cut = s->file("cut.seq");
    std::ofstream(cut, std::ios::binary) << "1\r\n1,1.00,0.10,a\r\n";
    const std::string dir = s->file("dir.seq");
    std::filesystem::create_directory(dir);
    const std::string noMarker = s->file("nomarker.seq");
    std::ofstream(noMarker, std::ios::binary) << "1\r\n1,1.00,0.10,a\r\n2,2.00,0.20,b\r\n";
    // The windows' import would play 0.00 V and 0.01 A in place of these.
    const std::string overCsv = s->file("over.csv");
    std::ofstream(overCsv, std::ios::binary) << "1,0.1\r\n40,1.0\r\n5,3\r\n";
    struct {
        std::string file;
        std::string err;
    } cases[] = {
        {missing, "Cannot load file " + missing + ": "},
        // The steps the model does not allow are named.
        {over, "kadenzo-run: File " + over +
                   ": steps 2 and 3 hold a value that is not a number within the limits of the "
                   "KM 417R (Volts 0 to 30.80, I Limit 0 to 2.06); not played\n"},
        {overCsv, "kadenzo-run: File " + overCsv +
                      ": steps 2 and 3 hold a value beyond the limits of the KM 417R (Volts 0 "
                      "to 30.80, I Limit 0.01 to 2.06); not played\n"},
        // A file cut short is not played unattended.
        {cut, "cut.seq"},
        {noMarker, "kadenzo-run: File " + noMarker +
                       " is incomplete: steps after step 2 may be missing: its end marker \"*\" "
                       "is missing. Not played.\n"},
        {dir, "Cannot load file " + dir + ": Not a regular file"},
    };
    for (const auto& c : cases) {
        // Said with --quiet too: a script must hear why nothing was played.
        const CliResult r = runCli({"--data-dir", dataDir(*s), "--quiet", c.file});
        EXPECT_EQ(r.exit, 1) << c.file << ": " << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        // Nothing the windows' program says to a person at its screen.
        for (const char* gui : {"press Start", "unsaved changes", "Correct "})
            EXPECT_EQ(r.err.find(gui), std::string::npos) << r.err;
    }
    ASSERT_TRUE(s->sync().has_value());
    EXPECT_TRUE(commandsOf(*s).empty());
}

TEST_F(CliFailures, NoPortExitsTwo) {
    auto s = cliSim({}, "1,0,1"); // config.INI names no port
    const std::string file = seqFile(*s, numberedSteps(2));
    CliResult r = runCli({"--data-dir", dataDir(*s), file});
    EXPECT_EQ(r.exit, 2) << r.err;
    EXPECT_NE(r.err.find("--port"), std::string::npos) << r.err;
    r = runCli({"--data-dir", dataDir(*s), "--port", "9", file}); // no such port
    EXPECT_EQ(r.exit, 2) << r.err;
    EXPECT_NE(r.err.find("COM9"), std::string::npos) << r.err;
    // The option names the port config.INI does not.
    r = runCli({"--data-dir", dataDir(*s), "--port", "1", "--quiet", file});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // No config.INI: one is made, and that is said in our words, not the windows' box.
    std::filesystem::remove(dataDir(*s) + "/config.INI");
    r = runCli({"--data-dir", dataDir(*s), "--port", "1", file});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.err.rfind("kadenzo-run: made " + dataDir(*s) +
                              "/config.INI with the defaults (model 1, no port, line end LF)\n",
                          0),
              0u)
        << r.err;
}

TEST_F(CliFailures, AnotherModelExitsThreeAfterTheIdentificationOnly) {
    auto s = cliSim({"--model", "826"});
    const CliResult r = runCli({"--data-dir", dataDir(*s), seqFile(*s, numberedSteps(2))});
    EXPECT_EQ(r.exit, 3) << r.err;
    EXPECT_NE(r.err.find("Unit connected and sequence do not match"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("VD 826R"), std::string::npos) << r.err;
    ASSERT_TRUE(s->sync().has_value());
    EXPECT_EQ(textsOf(commandsOf(*s)), (std::vector<std::string>{"\\n", "*idn?\\n"}));
    // --model 2 plays the same file on that supply.
    const CliResult again = runCli(
        {"--data-dir", dataDir(*s), "--model", "2", "--quiet", seqFile(*s, numberedSteps(2))});
    EXPECT_EQ(again.exit, 0) << again.err;
}

TEST_F(CliFailures, ASupplyThatStopsAnsweringExitsFourNamingStepAndPass) {
    auto s = cliSim();
    bool muted = false;
    const std::string log = s->file("run-log.csv");
    const CliResult r = runCli({"--data-dir", dataDir(*s), "--dc-off", "--passes", "2", "--log",
                                log, seqFile(*s, numberedSteps(10))},
                               [&](QProcess&) {
                                   if (!muted && holdsOf(commandsOf(*s), 0).size() >= 3) {
                                       s->command("mute");
                                       muted = true;
                                   }
                               });
    EXPECT_EQ(r.exit, 4) << r.err;
    // The message is the windows' program's notice: step, pass and the settings sent last.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.err, m,
                                  std::regex("Run aborted at step ([0-9]+) of 10, pass 1 of 2: "
                                             "no communication with PSU\\. Last sent: "
                                             "[0-9]+\\.00 V, 0\\.[0-9]0 A\n")))
        << r.err;
    const std::string step = m[1];
    // The log ends where the message says.
    const std::vector<std::string> logLines = comparableLog(log);
    ASSERT_FALSE(logLines.empty());
    EXPECT_EQ(logLines.back(), "# ended: link lost at step " + step + ", pass 1");
    ASSERT_TRUE(s->sync().has_value());
    const std::vector<std::string> got = textsOf(commandsOf(*s));
    ASSERT_FALSE(got.empty());
    EXPECT_NE(got.back(), "OFF\\n") << "a lost link sends no OFF";
}

TEST_F(CliFailures, ASilentSupplyAtTheStartExitsFour) {
    auto s = cliSim();
    s->command("mute");
    ASSERT_TRUE(s->sync().has_value());
    const CliResult r = runCli({"--data-dir", dataDir(*s), seqFile(*s, numberedSteps(2))});
    EXPECT_EQ(r.exit, 4) << r.err;
    // It exits: it waits for nothing to return.
    EXPECT_EQ(r.err, "kadenzo-run: no supply answered on COM1 (" + s->device() +
                         "): nothing was sent but the identification\n");
}

// SIGINT, SIGTERM and SIGHUP (the terminal closed) mid-run: the run stops where it is,
// nothing more goes out except "OFF" when --dc-off asks for it, and the program ends with 130.
TEST_F(CliFailures, ASignalMidRunStopsItSendingOnlyTheAskedOff) {
    struct {
        int sig;
        bool off;
    } cases[] = {{SIGINT, false}, {SIGINT, true}, {SIGTERM, true}, {SIGHUP, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sig == SIGINT    ? "SIGINT"
                                 : c.sig == SIGTERM ? "SIGTERM"
                                                    : "SIGHUP") +
                     (c.off ? " --dc-off" : ""));
        auto s = cliSim();
        const std::string log = s->file("run-log.csv");
        std::vector<std::string> args = {"--data-dir", dataDir(*s), "--dc-on", "--log", log};
        if (c.off)
            args.push_back("--dc-off");
        args.push_back(seqFile(*s, numberedSteps(30)));
        bool sent = false;
        const CliResult r = runCli(args, [&](QProcess& p) {
            if (!sent && holdsOf(commandsOf(*s), 0).size() >= 3) {
                ::kill(static_cast<pid_t>(p.processId()), c.sig);
                sent = true;
            }
        });
        EXPECT_EQ(r.exit, 130) << r.err;
        EXPECT_NE(r.err.find("Run aborted at step "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(", pass 1 of 1: stopped. Last sent: "), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("The output was switched off") != std::string::npos, c.off) << r.err;
        QTest::qWait(250); // a tick that would have come
        ASSERT_TRUE(s->sync().has_value());
        const std::vector<std::string> got = textsOf(commandsOf(*s));
        ASSERT_FALSE(got.empty());
        int steps = 0, offs = 0;
        for (const std::string& t : got) {
            steps += t.rfind("v ", 0) == 0;
            offs += t == "OFF\\n";
        }
        EXPECT_LT(steps, 10);
        EXPECT_EQ(offs, c.off ? 1 : 0);
        const std::vector<std::string> logLines = comparableLog(log);
        ASSERT_FALSE(logLines.empty());
        EXPECT_EQ(logLines.back(), "# ended: stopped by the user");
        if (c.off) {
            EXPECT_EQ(got.back(), "OFF\\n");
        }
    }
}

// --log names what cannot be a run log: a FIFO with no reader (opening it would wait for
// one forever, deaf to signals), a device, a folder, or the sequence file itself (under its
// own name or another link). Refused before anything is sent, the file left as it was.
TEST_F(CliFailures, ALogThatIsNoRegularFileOrTheSequenceItselfIsRefused) {
    auto s = cliSim();
    const std::string seq = seqFile(*s, numberedSteps(2));
    const std::string bytes = readFile(seq);
    const std::string fifo = s->file("log.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = s->file("same.seq");
    std::filesystem::create_hard_link(seq, link);
    struct {
        std::string log;
        std::string why;
    } cases[] = {
        {fifo, "it is no regular file (a FIFO, a device or a socket)"},
        {"/dev/null", "it is no regular file (a FIFO, a device or a socket)"},
        {s->appData(), "it is a folder"},
        {seq, "it is the sequence file itself"},
        {link, "it is the sequence file itself"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        QElapsedTimer t;
        t.start();
        const CliResult r = runCli({"--data-dir", dataDir(*s), "--log", c.log, "--dc-off", seq});
        EXPECT_LT(t.elapsed(), 10000);
        EXPECT_EQ(r.exit, 1) << r.err;
        EXPECT_EQ(r.err, "kadenzo-run: cannot write the run log " + c.log + ": " + c.why + "\n");
        EXPECT_EQ(readFile(seq), bytes);
    }
    ASSERT_TRUE(s->sync().has_value());
    EXPECT_TRUE(commandsOf(*s).empty());
}

// Standard error into a pipe whose reader has gone (`kadenzo-run ... 2>&1 | head -1` ended):
// its writes fail, and the run goes on to its end, its "OFF" and its log's end line.
TEST_F(CliFailures, AStandardErrorWithNoReaderDoesNotEndTheRun) {
    auto s = cliSim();
    const std::string log = s->file("run-log.csv");
    std::vector<std::string> args = {KADENZO_RUN,
                                     "--data-dir",
                                     dataDir(*s),
                                     "--dc-off",
                                     "--log",
                                     log,
                                     seqFile(*s, numberedSteps(3))};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&files, fds[0]);
    posix_spawn_file_actions_addclose(&files, fds[1]);
    // SIGPIPE as a shell leaves it for the programs it starts, whatever this test does.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &pipeSignal);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, KADENZO_RUN, &files, &attr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    ::close(fds[0]); // the reader is gone before the first line is written
    ::close(fds[1]);
    int status = 0;
    QElapsedTimer t;
    t.start();
    while (::waitpid(pid, &status, WNOHANG) == 0 && t.elapsed() < 30000)
        QTest::qWait(20);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(s->sync().has_value());
    const std::vector<std::string> got = textsOf(commandsOf(*s));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), "OFF\\n");
    const std::vector<std::string> logLines = comparableLog(log);
    ASSERT_FALSE(logLines.empty());
    EXPECT_EQ(logLines.back(), "# ended: complete");
}

// Another program holds the port: said in kadenzo-run's own words, exit 2, nothing sent.
TEST_F(CliFailures, APortInUseIsSaidAsSuch) {
    auto s = cliSim();
    QProcess first;
    first.start(KADENZO_RUN, {"--data-dir", QString::fromStdString(dataDir(*s)), "--quiet",
                              QString::fromStdString(seqFile(*s, numberedSteps(30)))});
    ASSERT_TRUE(first.waitForStarted(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !holdsOf(commandsOf(*s), 0).empty(); }, 10000));
    const CliResult r = runCli({"--data-dir", dataDir(*s), seqFile(*s, numberedSteps(2))});
    EXPECT_EQ(r.exit, 2) << r.err;
    EXPECT_EQ(r.err, "kadenzo-run: port COM1 is in use by another program\n");
    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    EXPECT_TRUE(first.waitForFinished(10000));
}

TEST_F(CliFailures, ProgressIsOneLinePerStepAndQuietSaysNothing) {
    auto s = cliSim();
    const std::string file = seqFile(*s, numberedSteps(2));
    CliResult r = runCli({"--data-dir", dataDir(*s), "--passes", "2", file});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.err, "step 1/2 pass 1/2: 1.00 V 0.10 A step 1\n"
                     "step 2/2 pass 1/2: 2.00 V 0.20 A step 2\n"
                     "step 1/2 pass 2/2: 1.00 V 0.10 A step 1\n"
                     "step 2/2 pass 2/2: 2.00 V 0.20 A step 2\n"
                     "kadenzo-run: Sequence Complete\n");
    r = runCli({"--data-dir", dataDir(*s), "--quiet", file});
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.err, "");
}

} // namespace
