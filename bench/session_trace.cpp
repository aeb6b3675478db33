// The simulated supply's trace of one fixed session played through the windows, made to be
// the same byte for byte on every run of the same build: run it on two builds and compare the
// two files to show that they send (and are answered) exactly the same.
//
// It starts kadenzo-psu-sim (KM 417R, a 10 ohm load, --trace) in a data folder of its own,
// composes the program as src/app/main.cpp does (the supply's thread included) and plays the
// session by finding the windows' controls by their texts, titles and accessible names and
// clicking and typing into them (QTest events). It calls nothing of the program but its
// construction, show() and endProgram(); the rest goes through the controls, and the faults
// through the simulator's console commands.
//
// The session:
//   1. start-up: the identification and two idle polls;
//   2. File > Load of a 3-step .seq written beside the simulator (step 3 in current limit);
//   3. a manual run: Start, ON/OFF, "+", "-", the voltage trim up and down, the current
//      limit trim up and down, a poll after each, Stop;
//   4. an automatic run: Auto, step time 200 ms, Loop with 2 passes, Auto DC ON and OFF,
//      Start, played to its end (its "OFF");
//   5. "unplug" on the simulator, the program's wait for the supply, "plug", the program's
//      reconnection and a poll;
//   6. the presets: V Set, 4.5 typed and sent; I Set, 0.35 typed and sent;
//   7. the end: the program is closed and the simulator told "quit".
//
// Determinism. The trace records every line the supply received and every reply in order;
// what varies between runs is when the timers poll. So every click that makes the supply's
// side act waits for its control to be enabled, then for a given poll to be under way in the
// trace (one of its "out?" lines has arrived), and is made at once. Its job goes to the
// supply's thread, which is busy with that poll until the poll ends (its reads block), so
// the click's bytes follow that poll's whole exchange and come before the next poll, due a
// full interval later (idle 1000 ms, manual run 333 ms). What sends nothing (File > Load,
// Auto, the step time, Loop, passes, the Auto DC boxes, opening a preset window, typing) is
// done between polls with no timing at all. The simulator's unplug and plug are console
// commands, not jobs: "unplug" waits until a poll has ended and the trace has been quiet
// for 250 ms, "plug" until the main window says it waits for the supply (nothing is sent
// while the port is absent). An automatic run is timed by its own step timer alone (no
// other poll runs meanwhile). The trace's times are dropped and "# plug /dev/pts/N" becomes
// "# plug <device>"; nothing else is changed. Every wait has a time-out (15 s): when one
// runs out the tool says which and ends with status 1, as it does when a box it does not
// expect opens (it is closed) or the whole session takes over 120 s.
//
// It runs offscreen unless QT_QPA_PLATFORM says otherwise (under Xvfb with
// QT_QPA_PLATFORM=xcb the trace is the same).
//
//   session_trace --out FILE
//       FILE          the trace without times (what to compare)
//       FILE.timed    the simulator's own trace, with its times (for reading)
#include "SessionDriver.h"
#include "SimProcess.h"
#include "app/Kadenzo.h"
#include "serial/QtSerialControl.h"
#include "ui/QtPrompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

using namespace kadenzo;
using bench::Session;
using bench::TimedOut;

namespace {

// Beyond this the session is held up somewhere no wait of its own can tell.
constexpr int kLongestSessionMs = 120000;

// A three-step table: two steps in voltage regulation, the third held at its current limit
// by the 10 ohm load.
const char* const kSequence = "1\r\n"
                              "1,1.00,0.20,first\r\n"
                              "2,2.50,0.30,second\r\n"
                              "3,6.00,0.40,third at the limit\r\n"
                              "*\r\n";

void play(Session& s, const std::string& seqPath) {
    // 1. Start-up and idle.
    s.after("*idn?\\n", 1, "the identification at start-up");
    s.idlePolls(2);

    // 2. The table, from File > Load.
    s.quiet(150);
    bool chosen = false;
    std::function<void()> choose = [&] {
        chosen = Session::chooseFile(QString::fromStdString(seqPath));
        if (!chosen)
            QTimer::singleShot(20, choose);
    };
    s.menuItem(s.main(), "&File", "&Load", choose);
    s.waitUntil("the file chosen", [&] { return chosen; });
    s.waitUntil("the table loaded", [] { return !QApplication::activeModalWidget(); });

    // 3. A manual run.
    s.clickAfter("S&tart", [&] { s.idlePolls(1); });
    s.after("*idn?\\n", 1, "the identification at the start");
    s.clickAfter("O&N/OFF", [&] { s.runPolls(1); }); // step 1's own poll
    s.clickAfter(Session::named<QWidget>(s.main(), "Next step"), "+", [&] { s.runPolls(2); });
    s.clickAfter(Session::named<QWidget>(s.main(), "Previous step"), "-", [&] { s.runPolls(2); });
    auto* voltsTrim = Session::named<QLineEdit>(s.main(), "Voltage trim position");
    auto* ampsTrim = Session::named<QLineEdit>(s.main(), "Current limit trim position");
    for (const char* trim : {"Trim voltage up", "Trim voltage down", "Trim current limit up",
                             "Trim current limit down"}) {
        // Each click's own "0" put back first, so that the next click counts from there.
        s.waitUntil("the trims back at 0",
                    [&] { return voltsTrim->text() == "0" && ampsTrim->text() == "0"; });
        s.clickAfter(Session::named<QWidget>(s.main(), trim), trim, [&] { s.runPolls(1); });
    }
    s.clickAfter("Sto&p", [&] { s.runPolls(2); });

    // 4. An automatic run: 2 passes at 200 ms, the output switched on and off by the run.
    // The choices send nothing; Start goes in after an idle poll.
    s.click(Session::button(s.main(), "A&uto"), "Auto");
    s.type(Session::named<QLineEdit>(s.main(), "Step time, ms"), "200");
    s.click(Session::button(s.main(), "&Loop"), "Loop");
    s.type(Session::named<QLineEdit>(s.main(), "Passes"), "2");
    s.click(Session::button(s.main(), "Auto &DC ON"), "Auto DC ON");
    s.click(Session::button(s.main(), "Auto DC &OFF"), "Auto DC OFF");
    s.clickAfter("S&tart", [&] { s.idlePolls(1); });
    s.after("OFF\\n", 1, "the automatic run's end");
    s.waitUntil("\"Sequence Complete\"", [&] { return s.status() == "Sequence Complete"; });

    // 5. The cable pulled and put back.
    s.idlePolls(1);
    s.quiet(250);
    s.sim().command("unplug");
    s.after("# unplug", 1, "the unplug");
    s.waitUntil("the program waiting for the supply",
                [&] { return s.status().find("waiting for it to return") != std::string::npos; });
    s.sim().command("plug");
    s.after("*idn?\\n", 1, "the reconnection");
    s.waitUntil("\"Waiting\" again", [&] { return s.status() == "Waiting"; });
    s.idlePolls(1);

    // 6. The presets: the windows open and the values are typed between polls (nothing is
    // sent meanwhile), Send goes in after an idle poll.
    s.click("&V Set");
    s.waitUntil("the volts preset window",
                [] { return Session::shownDialog("Preset Volts Entry"); });
    QWidget* volts = Session::shownDialog("Preset Volts Entry");
    s.type(Session::named<QLineEdit>(volts, "Voltage"), "4.5");
    s.clickAfter(Session::button(volts, "&Send"), "Send (volts)", [&] { s.idlePolls(1); });
    s.after("v 4.5\\n", 1, "the volts preset sent");
    s.click("I S&et");
    s.waitUntil("the amps preset window", [] { return Session::shownDialog("Preset Amps Entry"); });
    QWidget* amps = Session::shownDialog("Preset Amps Entry");
    s.type(Session::named<QLineEdit>(amps, "Current limit"), "0.35");
    s.clickAfter(Session::button(amps, "&Send"), "Send (amps)", [&] { s.idlePolls(1); });
    s.after("i 0.35\\n", 1, "the amps preset sent");
    s.idlePolls(1);
    s.quiet(250);
}

} // namespace

int main(int argc, char** argv) {
    std::string out;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--out") == 0)
            out = argv[i + 1];
    if (out.empty()) {
        std::fputs("usage: session_trace --out FILE\n", stderr);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QElapsedTimer took;
    took.start();

    test::SimProcess sim({"--port", "1", "--load", "10", "--trace", "@/trace.txt"});
    if (!sim.ready()) {
        std::fprintf(stderr, "session_trace: the simulator did not start: %s\n",
                     sim.errors().c_str());
        return 1;
    }
    sim.shareDataFolder("1,1,1"); // KM 417R, port 1, line feed
    const std::string seqPath = sim.file("session.seq");
    std::ofstream(seqPath, std::ios::binary) << kSequence;

    Session session(sim);
    std::string failure;
    auto write = [&] {
        const std::string timed = test::readFile(sim.file("trace.txt"));
        std::ofstream(out + ".timed", std::ios::binary) << timed;
        std::ofstream(out, std::ios::binary) << bench::normalised(timed);
    };
    // A box the session does not expect (an error, a question) would hold the click that
    // raised it: it is told as a failure and closed. A session held up any other way is
    // ended.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (failure.empty())
                failure = "a box the session does not expect: " + box->text().toStdString();
            box->reject();
        }
        if (took.elapsed() > kLongestSessionMs) {
            write();
            std::fprintf(stderr, "session_trace: the session took over %d s; see %s.timed\n",
                         kLongestSessionMs / 1000, out.c_str());
            std::_Exit(1);
        }
    });
    watch.start(500);
    {
        QtPrompts prompts;
        QtSerialControl serial;
        auto program = std::make_unique<Kadenzo>(serial, prompts, Kadenzo::Threads::SupplyThread);
        program->show();
        try {
            play(session, seqPath);
        } catch (const TimedOut& e) {
            if (failure.empty())
                failure = e.what();
        }
        program->endProgram();
        program.reset();
    }
    sim.command("quit");
    sim.finish(0);

    write();
    if (!failure.empty()) {
        std::fprintf(stderr, "session_trace: %s\n", failure.c_str());
        return 1;
    }
    std::printf("session_trace: %s written in %.1f s\n", out.c_str(), took.elapsed() / 1000.0);
    return 0;
}
