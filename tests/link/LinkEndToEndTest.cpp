// The whole program's link end to end: the real serial control on the pseudo-terminal of
// kadenzo-psu-sim, whose console switches the supply, mutes it or pulls its cable.
#include "SimAppFixture.h"
#include "behaviour/CommsWindow.h"
#include "behaviour/Link.h"
#include "ui/Forms.h"
#include "ui/TForm1.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

using namespace kadenzo;
using namespace kadenzo::test;

namespace {

// Runs the whole program against a separate supply simulator over a real pseudo-terminal. The
// simulator's console switches output, load, muting, cable and model, and each test checks what
// the main window shows. SimAppFixture supplies the program, the simulator handle sim, the serial
// control and recording prompts. Each test drives Link::idlePoll directly or through the idle poll
// timer, then reads the status text, the two readout panels and the lamps. kWaitingForIt is the
// status shown while the supply cannot be reached.
const std::string kWaitingForIt = "No communication with PSU - waiting for it to return";

class LinkEndToEnd : public SimAppFixture {
protected:
    // startProgram runs before every test; the helpers return window state as strings and booleans
    // so checks compare text directly.
    void SetUp() override { startProgram(); }

    Link& link() { return *ctx().link; }
    SupplySession& session() { return *ctx().session; }
    std::string panel1() { return f()->Panel1->text().toStdString(); }
    std::string panel2() { return f()->Panel2->text().toStdString(); }
    // A lamp counts as lit only when its brush is exactly the on colour.
    bool lit(Shape* lamp) { return lamp->brushColor() == lampOn(); }
    bool sendButtonsOn() { return win().Form6->Button1->isEnabled(); }

    // A console command, taken once the simulator has answered a "status" after it.
    void console(const std::string& line) {
        sim->command(line);
        // Waiting for the status reply, which carries the model string, makes sure the command
        // line before it was read. A missing reply fails with the simulator's error output.
        sim->command("status");
        ASSERT_TRUE(sim->waitForLine("KM 417R").has_value()) << line << ": " << sim->errors();
    }
};

TEST_F(LinkEndToEnd, IdlePollKeepsReadoutsAndLampsInStepWithTheSupply) {
    // 12 V with a 1 A limit and then a 24 ohm load gives 12/24 = 0.5 A at the output. That is
    // under the limit, so voltage mode holds and the limit lamp stays dark.
    session().sendCommand("v ", "12");
    session().sendCommand("i ", "1");
    console("output on");
    console("load 24");
    link().idlePoll();
    EXPECT_EQ(status(), "Waiting");
    EXPECT_TRUE(lit(f()->on_led));
    EXPECT_FALSE(lit(f()->lim_led));
    EXPECT_EQ(panel1(), "12.00"); // the setting
    EXPECT_EQ(panel2(), "0.500"); // the current at the output
    EXPECT_TRUE(sendButtonsOn());

    console("load 5"); // 12 V would need 2.4 A: the supply holds 1 A
    link().idlePoll();
    EXPECT_TRUE(lit(f()->on_led));
    EXPECT_TRUE(lit(f()->lim_led));
    EXPECT_EQ(panel1(), "5.00"); // the voltage at the output
    EXPECT_EQ(panel2(), "1.00"); // the limit

    console("output off");
    link().idlePoll();
    EXPECT_FALSE(lit(f()->on_led));
    EXPECT_FALSE(lit(f()->lim_led));
    // With the output off, the panels go back to the settings: 12.00 V and the 1.00 A limit.
    EXPECT_EQ(panel1(), "12.00");
    EXPECT_EQ(panel2(), "1.00");
    EXPECT_EQ(status(), "Waiting");
}

TEST_F(LinkEndToEnd, TheIdleTimerPollsOnItsOwn) {
    console("output on");
    ctx().idlePollTimer.setEnabled(true);
    // qWaitFor runs the event loop, so the timer fires and polls with no direct call; the wait
    // gives up after 3000 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return lit(f()->on_led); }, 3000));
    EXPECT_EQ(status(), "Waiting");
}

TEST_F(LinkEndToEnd, MuteGivesNoCommunicationAndUnmuteRecovers) {
    link().idlePoll();
    ASSERT_EQ(status(), "Waiting");
    console("mute");
    link().idlePoll();
    EXPECT_EQ(status(), "No communication with PSU - waiting for it to return");
    EXPECT_EQ(panel1(), ". . .");
    EXPECT_EQ(panel2(), ". . .");
    EXPECT_FALSE(sendButtonsOn());
    EXPECT_TRUE(ctx().idlePollTimer.enabled()) << "polling goes on";
    console("unmute");
    link().idlePoll();
    EXPECT_EQ(status(), "Waiting");
    EXPECT_TRUE(sendButtonsOn());
    EXPECT_EQ(panel1(), "0.00");
}

TEST_F(LinkEndToEnd, UnplugNeverFreezesAndTheIdlePollReopensThePortAfterPlug) {
    link().idlePoll();
    ASSERT_EQ(status(), "Waiting");

    sim->command("unplug");
    ASSERT_TRUE(sim->waitForLine("unplugged").has_value());
    QTest::qWait(50); // the window goes on handling events with the line hung up
    // Three ticks in a row keep the lost status, so each tick returns instead of hanging on the
    // hung-up line.
    for (int tick = 0; tick < 3; ++tick) {
        link().idlePoll();
        EXPECT_EQ(status(), "No communication with PSU - waiting for it to return");
        QTest::qWait(10);
    }
    // While unplugged the control ends with the port closed, and no prompt box was raised for it.
    EXPECT_FALSE(serial->isOpen());
    EXPECT_TRUE(prompts.shown.empty());

    // The next idle tick finds the device back, reopens it and polls.
    sim->command("plug");
    ASSERT_TRUE(sim->waitForLine("plugged").has_value());
    link().idlePoll();
    EXPECT_EQ(status(), "Waiting");
    EXPECT_TRUE(serial->isOpen());
    EXPECT_EQ(panel1(), "0.00");

    // Choosing the port in the configuration window still reopens it too.
    sim->command("unplug");
    ASSERT_TRUE(sim->waitForLine("unplugged").has_value());
    link().idlePoll();
    EXPECT_EQ(status(), "No communication with PSU - waiting for it to return");
    sim->command("plug");
    ASSERT_TRUE(sim->waitForLine("plugged").has_value());
    // The port box still shows port 1. Activating its entry 0 reopens the port at once, before any
    // tick.
    QComboBox* box = win().Form3->comport_combo;
    ASSERT_EQ(box->currentText(), "1");
    emit box->activated(0);
    EXPECT_TRUE(serial->isOpen());
    link().idlePoll();
    EXPECT_EQ(status(), "Waiting");
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(LinkEndToEnd, CommsWindowTestShowsTheIdentification) {
    win().Form3->Button1->click();
    EXPECT_EQ(win().Form3->Edit1->text(), "BRENNIK,KM 417R,0,1.12");
    console("mute");
    win().Form3->Button1->click();
    EXPECT_EQ(win().Form3->Edit1->text(), "Timed Out");
    EXPECT_EQ(status(), "No communication with PSU - waiting for it to return");
}

TEST_F(LinkEndToEnd, TheIdlePollHealsAnUnplugWithinThreeSecondsOfThePlug) {
    ctx().idlePollTimer.setEnabled(true);
    // With the timer running, every stage is awaited instead of polled by hand, each wait bounded
    // at 3000 ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return status() == "Waiting"; }, 3000)) << status();
    sim->command("unplug");
    ASSERT_TRUE(sim->waitForLine("unplugged").has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return status() == kWaitingForIt; }, 3000)) << status();
    EXPECT_EQ(panel1(), ". . .");

    sim->command("plug");
    ASSERT_TRUE(sim->waitForLine("plugged").has_value());
    // Back within 3 s of the supply's return, without any action.
    ASSERT_TRUE(QTest::qWaitFor([&] { return status() == "Waiting"; }, 3000)) << status();
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel1() == "0.00"; }, 1500)) << panel1();
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(LinkEndToEnd, ASupplyRestartedOnTheSamePortIsFollowed) {
    link().idlePoll();
    ASSERT_EQ(status(), "Waiting");
    // The supply program ends: its port goes away with it.
    ASSERT_EQ(sim->finish(SIGTERM), 0);
    link().idlePoll();
    EXPECT_EQ(status(), kWaitingForIt);
    link().idlePoll();
    EXPECT_EQ(status(), kWaitingForIt);

    // It starts again: a new terminal behind the same port number.
    SimProcess again({"--model", "417"});
    ASSERT_TRUE(again.ready()) << again.errors();
    // A second simulator's device is linked under port 1's path, so the program meets a new
    // terminal at the same port number.
    std::filesystem::create_symlink(again.device(), sim->link(1));
    ctx().idlePollTimer.setEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return status() == "Waiting"; }, 3000)) << status();
    EXPECT_EQ(panel1(), "0.00");
    ctx().idlePollTimer.setEnabled(false);
    // The timer is stopped and the port link removed before the fixture tears down.
    std::filesystem::remove(sim->link(1));
}

TEST_F(LinkEndToEnd, AnotherModelThenTheRightOne) {
    sim->command("model 826");
    // sync returns the simulator's output once it has caught up; the checks below search it for
    // the output state.
    ASSERT_TRUE(sim->sync().has_value());
    // The sequence is for model 1; Start finds the other one.
    f()->Button8->click();
    // Start asks for identification and the simulator now reports the other model. The start is
    // refused: readouts show dots, the lamp is dark and no step begins (stepIndex -1).
    EXPECT_EQ(status(), "Unit connected and sequence do not match: VD 826R found, KM 417R wanted");
    EXPECT_EQ(panel1(), ". . .");
    EXPECT_EQ(panel2(), ". . .");
    EXPECT_FALSE(lit(f()->on_led));
    EXPECT_EQ(ctx().st.stepIndex, -1);
    // ON/OFF does nothing meanwhile.
    f()->Button2->click();
    // ON/OFF was clicked during the mismatch, yet the simulator still reports the output off.
    const std::optional<std::string> before = sim->sync();
    ASSERT_TRUE(before.has_value());
    EXPECT_NE(before->find("output off"), std::string::npos) << *before;

    // The right model chosen in the menu: at once back, and ON/OFF works.
    f()->Vd826R1->trigger();
    EXPECT_EQ(status(), "Waiting");
    EXPECT_NE(panel1(), ". . .");
    f()->Button2->click();
    const std::optional<std::string> after = sim->sync();
    ASSERT_TRUE(after.has_value());
    EXPECT_NE(after->find("output on"), std::string::npos) << *after;
    link().idlePoll();
    EXPECT_TRUE(lit(f()->on_led));
}

TEST(FirstRunEndToEnd, NoPortShownThenFindSupplyFindsAndOpensTheSimulatedOne) {
    SimProcess sim;
    ASSERT_TRUE(sim.ready()) << sim.errors();
    // APPDATA is saved here and restored after the program is gone, so later tests see the value
    // they started with.
    std::optional<std::string> oldAppData;
    if (const char* old = std::getenv("APPDATA"))
        oldAppData = old;
    // With this configuration the program starts with no port open and an empty port box. A tick
    // leaves the 'No port chosen' status untouched.
    sim.shareDataFolder("1,0,1");
    {
        FakePrompts prompts;
        QtSerialControl serial;
        Kadenzo app(serial, prompts);
        const Windows& w = app.windows();
        EXPECT_FALSE(serial.isOpen());
        EXPECT_EQ(w.Form3->comport_combo->currentText(), "");
        EXPECT_EQ(w.Form1->status(), "No port chosen - Comms, Configure");
        app.context().link->idlePoll();
        EXPECT_EQ(w.Form1->status(), "No port chosen - Comms, Configure");

        // Button3 searches for the supply: it reports '1: ' and the model found, selects port 1
        // and opens it, and the next tick reaches the supply.
        w.Form3->Button3->click();
        EXPECT_EQ(w.Form3->Edit1->text(), "1: KM 417R");
        EXPECT_EQ(w.Form3->comport_combo->currentText(), "1");
        EXPECT_TRUE(serial.isOpen());
        app.context().link->idlePoll();
        EXPECT_EQ(w.Form1->status(), "Waiting");
        EXPECT_EQ(w.Form1->Panel1->text(), "0.00");
        EXPECT_TRUE(prompts.shown.empty());
        // The idle timer is stopped before the program is destroyed at the end of this block.
        app.context().idlePollTimer.setEnabled(false);
    }
    if (oldAppData)
        setenv("APPDATA", oldAppData->c_str(), 1);
    else
        unsetenv("APPDATA");
}

} // namespace
