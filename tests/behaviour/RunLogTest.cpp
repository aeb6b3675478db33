// The run log on the fake supply: what a run writes, line by line, and that the supply
// receives the same bytes with or without it.
#include "record/RunLog.h"
#include "BehaviourFixture.h"
#include "SimPeer.h"
#include "behaviour/RunFacts.h"
#include "record/AppSettings.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace kadenzo;
using namespace kadenzo::test;

namespace {

std::string stepBytes(int i) {
    return "v " + std::to_string(i) + ".00\ri 0." + std::to_string(i) + "0\r";
}

std::vector<std::string> fileLines(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return {"(no file " + path + ")"};
    std::vector<std::string> lines;
    for (const QByteArray& line : f.readAll().split('\n'))
        lines.push_back(line.toStdString());
    return lines;
}

// A row with its time and elapsed fields replaced by "T" and "E", after checking them:
// the time is ISO 8601 with milliseconds and offset, within the test's own clock, and
// the elapsed seconds have three decimals.
std::string masked(const std::string& row, qint64 fromMs, qint64 toMs) {
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d),"
                       "(\\d+\\.\\d{3}),(.*)$"));
    const QRegularExpressionMatch m = form.match(QString::fromStdString(row));
    if (!m.hasMatch())
        return "(bad row) " + row;
    const QDateTime t = QDateTime::fromString(m.captured(1), Qt::ISODateWithMs);
    if (!t.isValid() || t.toMSecsSinceEpoch() < fromMs || t.toMSecsSinceEpoch() > toMs)
        return "(time out of the run) " + row;
    return "T,E," + m.captured(3).toStdString();
}

class RunLogOnFakes : public BehaviourFixture {
protected:
    RunLogOnFakes() {
        log.setFolder(dir.path().toStdString());
        log.onFailure([this](const std::string& m) { failures.push_back(m); });
        before = QDateTime::currentMSecsSinceEpoch();
    }

    // The log's lines with the start time and each row's time and elapsed seconds masked
    // once checked, without the empty rest after the final LF.
    std::vector<std::string> logLines() {
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        std::vector<std::string> lines = fileLines(log.lastPath());
        EXPECT_EQ(lines.back(), "") << "the last line ends with LF";
        lines.pop_back();
        bool rows = false;
        for (std::string& l : lines) {
            if (l.rfind("# started: ", 0) == 0) {
                const std::string t = masked(l.substr(11) + ",0.000,", before, after);
                l = t.rfind("T,E,", 0) == 0 ? "# started: S" : l + " (bad time)";
            } else if (rows && l.rfind("#", 0) != 0) {
                l = masked(l, before, after);
            }
            rows = rows || l == kRunLogColumns;
        }
        return lines;
    }

    // The header lines every run on the fake supply writes, up to its settings.
    std::vector<std::string> header(const std::string& run) {
        std::vector<std::string> h{"# Kadenzo 9.8.7 run log", "# supply: " + kIdn,
                                   "# port: COM1 (" + serial.PortDevice(1) + "), line end CR",
                                   "# model: KM 417R"};
        if (!editor.sequenceFile().empty())
            h.push_back("# sequence file: " + editor.sequenceFile());
        h.push_back("# sequence SHA-256: " + sequenceSha256(c.table, 1));
        h.push_back(run);
        return h;
    }

    static std::vector<std::string> join(std::vector<std::string> a,
                                         const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    const std::string kIdn = "BRENNIK,KM 417R,0,1.12";
    QTemporaryDir dir;
    RunLog log{c.events, "Kadenzo 9.8.7"};
    std::vector<std::string> failures;
    qint64 before = 0;
};

TEST_F(RunLogOnFakes, AutomaticRunWritesHeaderOneRowPerReadingAndHowItEnded) {
    steps(2);
    c.table.setCell(CommentColumn, 2, "say \"hi\", then wait");
    main.manual = false;
    main.autoOn = true;
    main.stepTime = "250";
    serial.sim()->engine.setLoad(100.0);
    start();
    runner.onStepTimer();
    runner.onStepTimer();
    ASSERT_EQ(c.st.stepIndex, -1);
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(QFileInfo(QString::fromStdString(log.lastPath())).dir(), QDir(dir.path()));

    // One row per reading of the run: step 1's, step 2's, step 2's again as it completes.
    ASSERT_EQ(readings.size(), 3u);
    const std::vector<std::string> lines = logLines();
    EXPECT_EQ(lines, join(header("# run: automatic, 2 steps"),
                          {
                              "# step time: 250 ms",
                              "# passes: 1",
                              "# Auto DC ON: on, Auto DC OFF: off",
                              "# started: S",
                              kRunLogColumns,
                              // CV with the output on: amps measured, volts the setting.
                              "T,E,1,1,step 1,1.00,0.10,,0.01,CV,ON",
                              "T,E,1,2,\"say \"\"hi\"\", then wait\",2.00,0.20,,0.02,CV,ON",
                              "T,E,1,2,\"say \"\"hi\"\", then wait\",2.00,0.20,,0.02,CV,ON",
                              "# ended: complete",
                          }));

    // Idle readings after the run are not the run's.
    link.idlePoll();
    EXPECT_EQ(readings.size(), 4u);
    EXPECT_EQ(logLines(), lines);
}

TEST_F(RunLogOnFakes, ManualRunWithPassesStoppedByTheUser) {
    steps(2);
    c.table.setCell(CommentColumn, 1, "caf\xe9"); // 8-bit text, written as UTF-8
    main.loop = true;
    main.passes = "2";
    main.autoOff = true;
    serial.sim()->engine.setLoad(1.0); // 1 ohm: the current limit regulates
    start();
    link.manualPoll();
    runner.stepUp();
    runner.stepUp(); // step 1 of pass 2
    runner.stop();
    EXPECT_EQ(logLines(), join(header("# run: manual, 2 steps"),
                               {
                                   "# passes: 2",
                                   "# Auto DC ON: off, Auto DC OFF: on",
                                   "# started: S",
                                   kRunLogColumns,
                                   // The output is off: both readouts show the settings.
                                   "T,E,1,1,caf\xc3\xa9,1.00,0.10,,,CV,OFF",
                                   "T,E,1,1,caf\xc3\xa9,1.00,0.10,,,CV,OFF",
                                   "# ended: stopped by the user",
                               }));
}

TEST_F(RunLogOnFakes, RowsCarryTheMeasuredValueOfEachRegulation) {
    steps(1);
    c.table.setCell(VoltsColumn, 1, "12.00");
    c.table.setCell(AmpsColumn, 1, "0.50");
    sim::Engine& supply = serial.sim()->engine;
    supply.execute("ON");
    start();               // manual; no load yet: no current
    supply.setLoad(100.0); // 0.12 A under 0.50 A: constant voltage
    link.manualPoll();
    supply.setLoad(10.0); // 1.2 A wanted, 0.50 A allowed: constant current at 5 V
    link.manualPoll();
    runner.stop();
    const std::vector<std::string> lines = logLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
              (std::vector<std::string>{
                  "T,E,1,1,step 1,12.00,0.50,,0,CV,ON",
                  "T,E,1,1,step 1,12.00,0.50,,0.12,CV,ON",
                  "T,E,1,1,step 1,12.00,0.50,5,,CC,ON",
                  "# ended: stopped by the user",
              }));
}

TEST_F(RunLogOnFakes, ALostLinkSaysWhereTheRunEnded) {
    steps(3);
    main.manual = false;
    main.loop = true;
    main.passes = "2";
    start();
    for (int i = 0; i < 4; ++i)
        runner.onStepTimer(); // pass 2, step 2 sent
    serial.muted = true;
    runner.onStepTimer();
    const std::vector<std::string> lines = logLines();
    EXPECT_EQ(lines.back(), "# ended: link lost at step 3, pass 2");
    // The first miss was asked again, and that missed too.
    EXPECT_TRUE(
        lines[lines.size() - 2].ends_with(": no complete reply to out? in time, asked again"))
        << lines[lines.size() - 2];
    EXPECT_EQ(lines[lines.size() - 3], "T,E,2,2,step 2,2.00,0.20,,,CV,OFF");
}

// A reply missed once and asked again is recorded where it happened, as a comment row;
// the run's rows go on.
TEST_F(RunLogOnFakes, ARetriedQueryIsRecorded) {
    const std::chrono::system_clock::time_point t{std::chrono::milliseconds(1797084187045)};
    steps(3);
    main.manual = false;
    start();
    log.setClock([t] { return RunLog::Now{std::chrono::steady_clock::now(), t}; });
    serial.sim()->engine.addFault(sim::Fault::Short);
    runner.onStepTimer();
    const std::vector<std::string> lines = logLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "T,E,1,1,step 1,1.00,0.10,,,CV,OFF");
    EXPECT_EQ(lines[lines.size() - 2],
              "# " + isoTimeWithOffset(t) + ": no complete reply to out? in time, asked again");
    EXPECT_EQ(lines.back(), "T,E,1,2,step 2,2.00,0.20,,,CV,OFF");
}

TEST_F(RunLogOnFakes, TheHashIsThatOfTheSavedFileAndTheTableStaysAsItWas) {
    steps(2);
    c.table.setCell(AmpsColumn, 2, ""); // a save writes "0.01" for it
    const std::string path = dir.filePath("saved.seq").toStdString();
    prompts.files.push_back(path);
    ASSERT_EQ(editor.SaveSequence(), SequenceEditor::SaveResult::Saved);
    c.table.setCell(AmpsColumn, 2, "");
    QFile saved(QString::fromStdString(path));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const std::string fileHash =
        QCryptographicHash::hash(saved.readAll(), QCryptographicHash::Sha256).toHex().toStdString();

    EXPECT_EQ(sequenceSha256(c.table, 1), fileHash);
    EXPECT_EQ(c.table.cell(AmpsColumn, 2), "") << "the table is not filled in";
    // Another model is another file.
    EXPECT_NE(sequenceSha256(c.table, 2), fileHash);
    c.table.setCell(AmpsColumn, 2, "0.01"); // a run needs every cell
    EXPECT_EQ(sequenceSha256(c.table, 1), fileHash);

    start();
    runner.stop();
    const std::vector<std::string> lines = logLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "# sequence file: " + path), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "# sequence SHA-256: " + fileHash),
              lines.end());
}

// The start of a run tells what the log's header needs; the log asks nothing else.
TEST_F(RunLogOnFakes, TheStartEventCarriesTheFactsOfTheRun) {
    steps(2);
    const std::string path = dir.filePath("facts.seq").toStdString();
    prompts.files.push_back(path);
    ASSERT_EQ(editor.SaveSequence(), SequenceEditor::SaveResult::Saved);
    main.autoOff = true;
    start();
    runner.stop();
    ASSERT_EQ(starts.size(), 1u);
    const RunStarted& e = starts.back();
    EXPECT_EQ(oneLine(e.identification), kIdn) << "the reply as it came";
    EXPECT_EQ(e.port, "COM1 (" + serial.PortDevice(1) + ")");
    EXPECT_EQ(e.lineEnd, "CR");
    EXPECT_EQ(e.model, "KM 417R");
    EXPECT_EQ(e.sequenceFile, path);
    EXPECT_EQ(e.sequenceSha256, sequenceSha256(c.table, 1));
    EXPECT_FALSE(e.autoOn);
    EXPECT_TRUE(e.autoOff);
}

TEST_F(RunLogOnFakes, ALogThatCannotBeWrittenIsToldOnceAndTheRunGoesOnUnchanged) {
    struct Case {
        const char* what;
        std::function<void(RunLog&, const QTemporaryDir&)> aim;
        const char* reason; // part of the message
    };
    const Case cases[] = {
        {"no room: writes fail after the first bytes",
         [](RunLog& l, const QTemporaryDir& d) {
             l.setFile(d.filePath("big.csv").toStdString());
             // The header is longer than this process may now write to a file.
             std::signal(SIGXFSZ, SIG_IGN);
             rlimit r{};
             getrlimit(RLIMIT_FSIZE, &r);
             r.rlim_cur = 100;
             setrlimit(RLIMIT_FSIZE, &r);
         },
         "big.csv: "}, // Qt gives no reason for a write cut short
        // A device or a FIFO is no log file: refused at once, never waited on.
        {"a device", [](RunLog& l, const QTemporaryDir&) { l.setFile("/dev/full"); },
         "Not a regular file"},
        {"a FIFO with no reader",
         [](RunLog& l, const QTemporaryDir& d) {
             const std::string fifo = d.filePath("fifo.csv").toStdString();
             ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
             l.setFile(fifo);
         },
         "No such device or address"},
        {"folder cannot be made",
         [](RunLog& l, const QTemporaryDir& d) {
             QFile f(d.filePath("plain"));
             f.open(QIODevice::WriteOnly);
             l.setFolder(d.filePath("plain/logs").toStdString());
         },
         "the folder cannot be made"},
        {"file in a missing folder",
         [](RunLog& l, const QTemporaryDir& d) {
             l.setFile(d.filePath("gone/run.csv").toStdString());
         },
         "No such file or directory"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        failures.clear();
        k.aim(log, dir);
        steps(2);
        main.manual = false;
        sent();
        start();
        runner.onStepTimer();
        runner.onStepTimer();
        EXPECT_EQ(sent(), "\r*idn?\r\r" + stepBytes(1) + "out?\rm?\r" + stepBytes(2) +
                              "out?\rm?\r" + stepBytes(2) + "out?\rm?\r");
        EXPECT_EQ(main.statusText, "Sequence Complete");
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].rfind(kRunLogFailed + log.lastPath() + ": ", 0), 0u) << failures[0];
        EXPECT_NE(failures[0].find(k.reason), std::string::npos) << failures[0];
        EXPECT_FALSE(log.logging());
        rlimit r{};
        getrlimit(RLIMIT_FSIZE, &r);
        r.rlim_cur = r.rlim_max;
        setrlimit(RLIMIT_FSIZE, &r);
        log.setFile({});
        log.setFolder(dir.path().toStdString());
    }
}

// The log's file deleted during the run (its folder with it, or the file alone), or its name
// given to another file: the next row notices it, says so once, and the log goes on in a
// new file in that folder (made again) under the header again and a line saying what it
// continues. Nothing else written before is touched, and the supply gets the same bytes.
TEST_F(RunLogOnFakes, ALogDeletedDuringTheRunGoesOnInANewFileAndSaysSo) {
    struct Case {
        const char* what;
        bool toFile;     // --log FILE rather than a folder of logs
        bool folderGone; // the folder deleted, not just the file
        bool replaced;   // another file now has the name
    };
    const Case cases[] = {
        {"the folder of logs deleted", false, true, false},
        {"the file of a folder of logs deleted", false, false, false},
        {"the named file's folder deleted", true, true, false},
        {"the named file replaced by another", true, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        failures.clear();
        const QString folder = dir.filePath(QStringLiteral("logs"));
        const std::string named = QDir(folder).filePath(QStringLiteral("run.csv")).toStdString();
        QDir().mkpath(folder);
        if (k.toFile)
            log.setFile(named);
        else
            log.setFolder(folder.toStdString());
        steps(3);
        main.manual = false;
        sent();
        start();
        const std::string first = log.lastPath();
        const std::vector<std::string> before = logLines();
        if (k.folderGone) {
            ASSERT_TRUE(QDir(folder).removeRecursively());
        } else {
            ASSERT_TRUE(QFile::remove(QString::fromStdString(first)));
            if (k.replaced) {
                QFile other(QString::fromStdString(first));
                ASSERT_TRUE(other.open(QIODevice::WriteOnly));
                other.write("someone else's\n");
            }
        }
        runner.onStepTimer();
        runner.onStepTimer();
        runner.onStepTimer();
        EXPECT_EQ(sent(), "\r*idn?\r\r" + stepBytes(1) + "out?\rm?\r" + stepBytes(2) +
                              "out?\rm?\r" + stepBytes(3) + "out?\rm?\r" + stepBytes(3) +
                              "out?\rm?\r");
        EXPECT_EQ(main.statusText, "Sequence Complete");

        const std::string next = log.lastPath();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0], kRunLogContinued + next);
        EXPECT_EQ(QFileInfo(QString::fromStdString(next)).dir(), QDir(folder));
        if (k.replaced) {
            EXPECT_NE(next, first);
            EXPECT_EQ(fileLines(first), (std::vector<std::string>{"someone else's", ""}));
        }
        // The header again, the line that says what it continues, the rows written since.
        // `before`: the header, the columns and step 1's row.
        const auto header = static_cast<std::ptrdiff_t>(before.size()) - 2;
        const std::vector<std::string> lines = logLines();
        ASSERT_EQ(lines.size(), before.size() + 4) << next;
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + header),
                  std::vector<std::string>(before.begin(), before.begin() + header));
        const std::string cont = lines[static_cast<size_t>(header)];
        EXPECT_EQ(cont.rfind("# continued: " + first +
                                 " was deleted during the run; this file holds the rows from ",
                             0),
                  0u)
            << cont;
        EXPECT_EQ(
            std::vector<std::string>(lines.begin() + header + 1, lines.end()),
            (std::vector<std::string>{kRunLogColumns, "T,E,1,2,step 2,2.00,0.20,,,CV,OFF",
                                      "T,E,1,3,step 3,3.00,0.30,,,CV,OFF",
                                      "T,E,1,3,step 3,3.00,0.30,,,CV,OFF", "# ended: complete"}));
        log.setFile({});
        QDir(folder).removeRecursively();
    }
}

TEST_F(RunLogOnFakes, RunsInTheSameSecondGetTheirOwnFiles) {
    const auto at = std::chrono::system_clock::now();
    log.setClock([at] { return RunLog::Now{std::chrono::steady_clock::now(), at}; });
    steps(1);
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        start();
        runner.stop();
        paths.push_back(QFileInfo(QString::fromStdString(log.lastPath())).fileName().toStdString());
    }
    const std::string stem = runLogFileName(at).substr(0, 19);
    EXPECT_EQ(paths, (std::vector<std::string>{stem + ".csv", stem + "-2.csv", stem + "-3.csv"}));
    EXPECT_TRUE(failures.empty());
}

TEST(RunLogTexts, TimesAreIsoWithMillisecondsAndOffsetAndNamesFollowThem) {
    // 2026-12-12T14:03:07.045 UTC
    const std::chrono::system_clock::time_point t{std::chrono::milliseconds(1797084187045)};
    const std::string iso = isoTimeWithOffset(t);
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.045[+-]\\d\\d:\\d\\d$"))
            .match(QString::fromStdString(iso))
            .hasMatch())
        << iso;
    EXPECT_EQ(
        QDateTime::fromString(QString::fromStdString(iso), Qt::ISODateWithMs).toMSecsSinceEpoch(),
        1797084187045);
    // The file name is the same local time, with "-" for ":" and no fraction.
    std::string name = iso.substr(0, 19) + ".csv";
    std::replace(name.begin() + 10, name.end(), ':', '-');
    EXPECT_EQ(runLogFileName(t), name);
}

TEST(RunLogEvents, TheHeaderIsWhatTheStartEventCarries) {
    QTemporaryDir d;
    Events events;
    RunLog log(events, "Kadenzo 1.2.3");
    log.setFolder(d.path().toStdString());
    RunStarted run{RunMode::Automatic, 3, 2, 500, true};
    run.autoOff = true;
    run.sequenceFile = "/bench/a, b.seq";
    run.sequenceSha256 = "00ff";
    run.identification = "MAKER,VD 826R,0,2.0\r";
    run.port = "COM3 (/dev/ttyUSB1)";
    run.lineEnd = "none";
    run.model = "VD 826R";
    events.runStarted.publish(run);
    events.runEnded.publish({RunEnd::Completed, 2, 3, 2, 3, "", ""});
    std::vector<std::string> lines = fileLines(log.lastPath());
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[10].rfind("# started: ", 0), 0u) << lines[10];
    lines.erase(lines.begin() + 10);
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "# Kadenzo 1.2.3 run log", "# supply: MAKER,VD 826R,0,2.0",
                  "# port: COM3 (/dev/ttyUSB1), line end none", "# model: VD 826R",
                  "# sequence file: /bench/a, b.seq", "# sequence SHA-256: 00ff",
                  "# run: automatic, 2 steps", "# step time: 500 ms", "# passes: 3",
                  "# Auto DC ON: off, Auto DC OFF: on", kRunLogColumns, "# ended: complete", ""}));
}

TEST(RunLogEvents, ALogGoneBeforeTheEventsLeavesThemSafe) {
    Events events;
    { RunLog log(events, "Kadenzo"); }
    events.runStarted.publish({});
    events.runEnded.publish({});
    SUCCEED();
}

} // namespace

namespace {

TEST(LogFolderSetting, IsKeptInASettingsFileOfOurOwnBesideConfigIni) {
    QTemporaryDir d;
    const std::string config = d.filePath("config.INI").toStdString();
    {
        QFile f(QString::fromStdString(config));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1\r\n1\r\n0\r\n");
    }
    EXPECT_EQ(logFolder(config), d.filePath("logs").toStdString());
    ASSERT_TRUE(setLogFolder(config, "/media/bench/logs"));
    EXPECT_EQ(logFolder(config), "/media/bench/logs");
    EXPECT_EQ(settingsPath(config), d.filePath("kadenzo.ini").toStdString());
    QFile ini(d.filePath("kadenzo.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("/media/bench/logs"));
    QFile cfg(QString::fromStdString(config));
    ASSERT_TRUE(cfg.open(QIODevice::ReadOnly));
    EXPECT_EQ(cfg.readAll(), QByteArray("1\r\n1\r\n0\r\n")) << "config.INI is untouched";
    // A settings file that cannot be written says so.
    EXPECT_FALSE(setLogFolder(d.filePath("config.INI/sub/config.INI").toStdString(), "x"));
}

} // namespace
