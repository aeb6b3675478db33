// The communication configuration window on the fake serial control: the port list and
// its tool tips, port choice by picking and typing, the link test, the line-end box,
// suspend and resume, and closing.
#include "behaviour/CommsWindow.h"
#include "AppFixture.h"
#include "ScriptedSupply.h"
#include "behaviour/Link.h"
#include "ui/Forms.h"
#include "ui/TForm1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace kadenzo;
using namespace kadenzo::test;

namespace {

using Calls = std::vector<std::string>;

class CommsWindowTest : public AppFixture {
protected:
    void startWith(const std::string& config, std::set<int> ports) {
        app.reset();
        serial.existing = std::move(ports);
        writeConfig(config);
        start();
    }
    TForm3* w() { return win().Form3; }
    QComboBox* box() { return w()->comport_combo; }
    std::vector<std::string> entries() {
        std::vector<std::string> out;
        for (int i = 0; i < box()->count(); ++i)
            out.push_back(box()->itemText(i).toStdString());
        return out;
    }
    std::string edit1() { return w()->Edit1->text().toStdString(); }
    // The user picks entry `index` of the list, as with the arrow keys.
    void pick(int index) {
        while (box()->currentIndex() < index)
            QTest::keyClick(box(), Qt::Key_Down);
        while (box()->currentIndex() > index)
            QTest::keyClick(box(), Qt::Key_Up);
    }
};

TEST_F(CommsWindowTest, ListsThePresentPortsWithTheirDevicesAsToolTips) {
    startWith("1,1,1", {1, 3});
    EXPECT_EQ(entries(), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(box()->itemData(0, Qt::ToolTipRole).toString(), "/dev/fake1");
    EXPECT_EQ(box()->itemData(1, Qt::ToolTipRole).toString(), "/dev/fake3");
    EXPECT_EQ(box()->currentText(), "1");
    EXPECT_EQ(box()->toolTip(), "/dev/fake1");
    EXPECT_EQ(w()->baud_combo->currentText(), "9600");
    EXPECT_FALSE(w()->baud_combo->isEnabled());
}

TEST_F(CommsWindowTest, AFirstRunShowsNoPortOpensNoneAndSaysHowToChoose) {
    startWith("1,0,1", {1, 3});
    EXPECT_EQ(entries(), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(box()->currentText(), "");
    EXPECT_EQ(box()->toolTip(), "");
    EXPECT_FALSE(serial.open);
    for (const std::string& call : serial.calls)
        EXPECT_EQ(call.rfind("PortConfigure", 0), std::string::npos) << call;
    EXPECT_EQ(win().Form1->status(), "No port chosen - Comms, Configure");
    // The idle poll sends nothing anywhere and keeps the hint; Test has no port to ask.
    serial.clearRecords();
    ctx().link->idlePoll();
    EXPECT_EQ(serial.wire, "");
    EXPECT_EQ(win().Form1->status(), "No port chosen - Comms, Configure");
    EXPECT_TRUE(ctx().idlePollTimer.enabled());
    // Start opens nothing either.
    win().Form1->Button8->click();
    EXPECT_EQ(serial.wire, "");
    EXPECT_FALSE(serial.open);
    EXPECT_EQ(win().Form1->status(), "No port chosen - Comms, Configure");
    EXPECT_TRUE(win().Form1->Button8->isEnabled());
    EXPECT_TRUE(prompts.shown.empty());
    win().Form1->close();
    EXPECT_EQ(readConfigFile(), "1,0,1");
}

TEST_F(CommsWindowTest, TheListLooksAtCom1ToCom256Only) {
    startWith("1,0,1", {0, 1, 256, 257, 1000});
    EXPECT_EQ(entries(), (std::vector<std::string>{"1", "256"}));
}

TEST_F(CommsWindowTest, PickingTheSecondPortOpensItAndCloseRecordsIt) {
    startWith("1,1,1", {1, 3});
    serial.clearRecords();
    pick(1);
    // Opened, then asked who is there.
    EXPECT_EQ(serial.calls,
              (Calls{"PortReset", "PortConfigure(3)", "PortReset", "PortConfigure(3)",
                     "PortWrite(\\n)", "PortWrite(*idn?)", "PortWrite(\\n)", "PortRead(40)"}));
    EXPECT_TRUE(serial.open);
    EXPECT_EQ(serial.openPort, 3);
    EXPECT_EQ(box()->toolTip(), "/dev/fake3");
    EXPECT_EQ(st().comPort, 3) << "the port watched for is the one chosen";
    win().Form1->close();
    EXPECT_EQ(readConfigFile(), "1,3,1");
}

TEST_F(CommsWindowTest, TheConfiguredPortIsSelectedAndOpenedOnceMore) {
    startWith("1,3,0", {1, 3});
    EXPECT_EQ(box()->currentText(), "3");
    // Start-up's probe and opening, then the window's own port choice and the supply asked
    // who it is.
    EXPECT_EQ(serial.calls,
              (Calls{"PortConfigure(3)", "PortReset", "PortReset", "PortConfigure(3)", "PortReset",
                     "PortConfigure(3)", "PortReset", "PortConfigure(3)", "PortWrite(\\r)",
                     "PortWrite(*idn?)", "PortWrite(\\r)", "PortRead(40)"}));
    EXPECT_TRUE(serial.open);
    EXPECT_FALSE(w()->CheckBox1->isChecked());
    EXPECT_EQ(st().lineEndMode, 0);
}

TEST_F(CommsWindowTest, AConfiguredPortNotListedShowsNoPortAndOpensNone) {
    // Port 4's adapter was unplugged: start-up forgets it and the window opens nothing.
    startWith("1,4,1", {1, 3});
    EXPECT_EQ(st().comPort, 0);
    EXPECT_EQ(box()->currentText(), "") << "no port is shown that is not open";
    EXPECT_FALSE(serial.open);
    for (const std::string& call : serial.calls)
        EXPECT_NE(call, "PortConfigure(1)");
    EXPECT_EQ(win().Form1->status(), "No port chosen - Comms, Configure");
    win().Form1->close();
    EXPECT_EQ(readConfigFile(), "1,0,1") << "the next start shows no port either";
}

TEST_F(CommsWindowTest, NoPortGivesTheSingleEntryAndPickingItReleasesThePort) {
    startWith("1,0,1", {});
    EXPECT_EQ(entries(), (std::vector<std::string>{"No COM Port found"}));
    serial.clearRecords();
    emit box()->activated(0);
    EXPECT_EQ(serial.calls, (Calls{"PortReset"}));
    EXPECT_TRUE(prompts.shown.empty());
    win().Form1->close();
    EXPECT_EQ(readConfigFile(), "1,0,1");
}

TEST_F(CommsWindowTest, TypingOneThenTwoOpensPortOneThenPortTwelve) {
    startWith("1,0,1", {1, 12});
    box()->lineEdit()->clear();
    serial.clearRecords();
    QTest::keyClicks(box()->lineEdit(), "12");
    // Each port opened is asked who is there.
    const Calls asked1 = {"PortReset",        "PortConfigure(1)", "PortWrite(\\n)",
                          "PortWrite(*idn?)", "PortWrite(\\n)",   "PortRead(40)"};
    const Calls asked12 = {"PortReset",        "PortConfigure(12)", "PortWrite(\\n)",
                           "PortWrite(*idn?)", "PortWrite(\\n)",    "PortRead(40)"};
    Calls want = {"PortReset", "PortConfigure(1)"};
    want.insert(want.end(), asked1.begin(), asked1.end());
    want.insert(want.end(), {"PortReset", "PortConfigure(12)"});
    want.insert(want.end(), asked12.begin(), asked12.end());
    EXPECT_EQ(serial.calls, want);
    EXPECT_EQ(serial.openPort, 12);
    EXPECT_EQ(box()->currentText(), "12");
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(CommsWindowTest, TypedTextThatIsNoNumberIsReportedAndThePortStaysReleased) {
    startWith("1,1,1", {1});
    ASSERT_TRUE(serial.open);
    QLineEdit* edit = box()->lineEdit();
    serial.clearRecords();
    QTest::keyClicks(edit, "x");
    EXPECT_EQ(prompts.shown, (Calls{"exception:'1x' is not a valid integer value"}));
    EXPECT_EQ(serial.calls, (Calls{"PortReset"}));
    EXPECT_FALSE(serial.open);

    // Emptying the box chooses no port: nothing to report, and the status says how to
    // choose one.
    prompts.clear();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_FALSE(serial.open);
    EXPECT_EQ(st().comPort, 0);
    EXPECT_EQ(win().Form1->status(), "No port chosen - Comms, Configure");
}

TEST_F(CommsWindowTest, ANumberBeyondSixteenBitsOpensNoOtherPort) {
    startWith("1,1,1", {1});
    box()->lineEdit()->clear();
    serial.clearRecords();
    QTest::keyClicks(box()->lineEdit(), "65537"); // would wrap round to port 1
    EXPECT_EQ(serial.calls.back(), "PortReset");
    EXPECT_FALSE(serial.open);
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(CommsWindowTest, LineEndBoxFollowsTheConfigurationAndSetsTheMode) {
    startWith("1,1,1", {1});
    EXPECT_TRUE(w()->CheckBox1->isChecked());
    EXPECT_EQ(st().lineEndMode, 1);
    w()->CheckBox1->click();
    EXPECT_EQ(st().lineEndMode, 0);
    serial.clearRecords();
    w()->Button1->click();
    EXPECT_EQ(visible(serial.wire), "*idn?\\r") << "the next command uses the new line end";
    w()->CheckBox1->click();
    EXPECT_EQ(st().lineEndMode, 1);
}

TEST_F(CommsWindowTest, SuspendAndResumeToggleTheFlagAndCaptions) {
    startWith("1,1,1", {1});
    w()->Button2->click();
    EXPECT_TRUE(session().suspended());
    EXPECT_EQ(w()->Button2->text().remove('&'), "Resume");
    EXPECT_EQ(w()->windowTitle(), "Communication Suspended");
    EXPECT_TRUE(serial.open) << "suspending keeps the port";
    w()->Button2->click();
    EXPECT_FALSE(session().suspended());
    EXPECT_EQ(w()->Button2->text().remove('&'), "Suspend");
    EXPECT_EQ(w()->windowTitle(), "Communication Configuration");
}

TEST_F(CommsWindowTest, TestWhileSuspendedDoesNothing) {
    startWith("1,1,1", {1});
    w()->Button2->click();
    w()->Edit1->setText("earlier");
    session().markFault();
    serial.clearRecords();
    w()->Button1->click();
    EXPECT_TRUE(serial.calls.empty());
    EXPECT_EQ(edit1(), "earlier");
    EXPECT_TRUE(session().fault());
}

TEST_F(CommsWindowTest, TestWithASilentSupplyTimesOut) {
    startWith("1,1,1", {1});
    serial.muted = true;
    serial.clearRecords();
    w()->Button1->click();
    EXPECT_EQ(serial.calls, (Calls{"PortWrite(*idn?)", "PortWrite(\\n)", "PortRead(40)"}));
    EXPECT_EQ(edit1(), "Timed Out");
    EXPECT_EQ(win().Form1->status(), "No communication with PSU - waiting for it to return");
    EXPECT_TRUE(session().fault());
}

TEST_F(CommsWindowTest, TestShowsTheIdentificationWithoutItsLineEnd) {
    startWith("1,1,1", {1});
    session().markFault();
    std::string duringWait;
    {
        ScriptedSupply supply(serial);
        supply.replies = {{"*idn?", "BRENNIK,KM 417R,0,1.12\n"}};
        supply.onLine = [&](const std::string&) { duringWait = edit1(); };
        w()->Button1->click();
    }
    EXPECT_EQ(duringWait, "Connecting...");
    EXPECT_EQ(edit1(), "BRENNIK,KM 417R,0,1.12");
    EXPECT_FALSE(session().fault());
    EXPECT_EQ(serial.calls.back(), "PortRead(40)");

    // Trailing blanks and control characters go; those inside stay.
    ScriptedSupply supply(serial);
    supply.replies = {{"*idn?", "ACME  PS\t1 \t\r\x01\n"}};
    w()->Button1->click();
    EXPECT_EQ(edit1(), "ACME  PS\t1");
}

TEST_F(CommsWindowTest, TestUsesThePortAsItIs) {
    startWith("1,1,1", {1});
    serial.PortReset();
    serial.clearRecords();
    w()->Button1->click();
    EXPECT_EQ(edit1(), "Timed Out") << "the test opens no port";
    for (const std::string& call : serial.calls)
        EXPECT_EQ(call.rfind("PortConfigure", 0), std::string::npos);
}

// Each opening lists the ports present then (an adapter plugged in, a supply started since),
// and the port in use stays chosen, even while its device is away.
TEST_F(CommsWindowTest, ReopeningClearsTheTestTextAndListsThePortsAnew) {
    startWith("1,1,1", {1, 3});
    win().Form1->Configure1->trigger();
    ASSERT_TRUE(w()->isVisible());
    w()->Button1->click();
    EXPECT_FALSE(edit1().empty());
    serial.existing = {1, 3, 5}; // a new adapter
    w()->close();
    EXPECT_TRUE(edit1().empty());
    EXPECT_FALSE(w()->isVisible());
    win().Form1->Configure1->trigger();
    EXPECT_TRUE(edit1().empty());
    EXPECT_EQ(entries(), (std::vector<std::string>{"1", "3", "5"}));
    EXPECT_EQ(box()->currentText(), "1");
    EXPECT_TRUE(serial.open) << "closing the window leaves the port";
    w()->close();

    serial.existing = {3};
    win().Form1->Configure1->trigger();
    EXPECT_EQ(entries(), (std::vector<std::string>{"3", "1"}));
    EXPECT_EQ(box()->currentText(), "1");
    w()->close();
    win().Form1->close();
    EXPECT_EQ(readConfigFile(), "1,1,1");
}

// "Find supply" on ports 1, 3 and 5: `answers` says what the supply on each port replies
// to "*idn?" (a port not named stays silent).
class FindSupply : public CommsWindowTest {
protected:
    void startFirstRun(std::map<int, std::string> answersByPort) {
        startWith("1,0,1", {1, 3, 5});
        answers = std::move(answersByPort);
        supply = std::make_unique<ScriptedSupply>(serial);
        // The reply is the one of the port open when the line came.
        supply->onLine = [this](const std::string&) {
            supply->replies.clear();
            if (auto it = answers.find(serial.openPort); it != answers.end())
                supply->replies["*idn?"] = it->second;
        };
        serial.clearRecords();
    }
    // What a search sends to port n, and the read that follows.
    static Calls asked(int n) {
        return {"PortReset",      "PortConfigure(" + std::to_string(n) + ")",
                "PortWrite(\\n)", "PortWrite(*idn?)",
                "PortWrite(\\n)", "PortRead(40)"};
    }
    static Calls join(std::initializer_list<Calls> parts) {
        Calls all;
        for (const Calls& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    }

    std::map<int, std::string> answers;
    std::unique_ptr<ScriptedSupply> supply;
};

const std::string kKm417 = "BRENNIK,KM 417R,0,1.12\n";
const std::string kVd826 = "BRENNIK,VD 826R,0,1.12\n";

TEST_F(FindSupply, AsksEachListedPortOnlyWhenPressedAndOpensTheOnlyOneThatAnswered) {
    startFirstRun({{3, kKm417}});
    ctx().link->idlePoll();
    EXPECT_TRUE(serial.calls.empty()) << "nothing is sent before the search is asked for";

    w()->Button3->click();
    EXPECT_EQ(serial.calls,
              join({asked(1), asked(3), asked(5), {"PortReset", "PortConfigure(3)"}}));
    EXPECT_EQ(visible(serial.wire), "\\n*idn?\\n\\n*idn?\\n\\n*idn?\\n");
    EXPECT_EQ(edit1(), "3: KM 417R");
    EXPECT_EQ(box()->currentText(), "3");
    EXPECT_TRUE(serial.open);
    EXPECT_EQ(serial.openPort, 3);
    EXPECT_EQ(st().comPort, 3);
    EXPECT_EQ(win().Form1->status(), "Waiting");
    EXPECT_TRUE(prompts.shown.empty()) << "one answer: no question";
    win().Form1->close();
    EXPECT_EQ(readConfigFile(), "1,3,1");
}

TEST_F(FindSupply, SeveralAnswersAreListedAndTheUsersPickIsOpened) {
    startFirstRun({{1, kKm417}, {5, kVd826}});
    prompts.choices = {1};
    w()->Button3->click();
    // The model found is offered (No here: the queue of answers is empty).
    EXPECT_EQ(prompts.shown, (Calls{"choose:Open which port?|1: KM 417R|5: VD 826R",
                                    "yesNo:The supply on port 5 is a VD 826R, and the sequence "
                                    "is for a KM 417R. Select VD 826R?"}));
    EXPECT_EQ(edit1(), "1: KM 417R; 5: VD 826R");
    EXPECT_EQ(box()->currentText(), "5");
    EXPECT_EQ(serial.openPort, 5);
    EXPECT_EQ(st().comPort, 5);
    // The sequence is for model 1: the status says so at once, and the idle poll asks
    // again until the models agree.
    EXPECT_EQ(win().Form1->status(),
              "Unit connected and sequence do not match: VD 826R found, KM 417R wanted");
    serial.clearRecords();
    ctx().link->idlePoll();
    EXPECT_EQ(visible(serial.wire), "\\n*idn?\\n");
    // The right model chosen: identified once more, and the idle poll follows (this scripted
    // supply answers nothing else).
    serial.clearRecords();
    win().Form1->Vd826R1->trigger();
    EXPECT_EQ(visible(serial.wire).rfind("\\n*idn?\\nout?\\n", 0), 0u) << visible(serial.wire);
}

// A supply started (or an adapter plugged in) after the program is found: the ports
// are listed anew at each press.
TEST_F(FindSupply, APortThatCameAfterStartUpIsAsked) {
    startFirstRun({{7, kKm417}});
    serial.existing = {1, 3, 5, 7};
    w()->Button3->click();
    EXPECT_EQ(serial.calls,
              join({asked(1), asked(3), asked(5), asked(7), {"PortReset", "PortConfigure(7)"}}));
    EXPECT_EQ(edit1(), "7: KM 417R");
    EXPECT_EQ(box()->currentText(), "7");
    EXPECT_EQ(st().comPort, 7);
}

// No serial port at all: said so, with what to check, and nothing is opened.
TEST_F(FindSupply, NoPortAtAllIsSaidWithWhatToCheck) {
    startFirstRun({});
    serial.existing.clear();
    w()->Button3->click();
    EXPECT_EQ(edit1(), CommsWindow::kNoPortsFound);
    EXPECT_TRUE(serial.calls.empty());
}

// The only supply found is of another model: Yes selects its model, as the menu would.
TEST_F(FindSupply, AnotherModelFoundIsOfferedAndYesSelectsIt) {
    startFirstRun({{3, kVd826}});
    prompts.yesNo = {true};
    w()->Button3->click();
    EXPECT_EQ(prompts.shown, Calls{"yesNo:The supply on port 3 is a VD 826R, and the sequence is "
                                   "for a KM 417R. Select VD 826R?"});
    EXPECT_EQ(st().selectedModel, 2);
    EXPECT_TRUE(win().Form1->Vd826R1->isChecked());
    EXPECT_EQ(serial.openPort, 3);
}

TEST_F(FindSupply, ASupplyThatIsNoKnownModelIsListedWithItsReply) {
    startFirstRun({{5, "ACME,PS 100,0,1.0\n"}});
    w()->Button3->click();
    EXPECT_EQ(edit1(), "5: unknown supply ACME,PS 100,0,1.0");
    EXPECT_EQ(serial.openPort, 5);
    EXPECT_EQ(win().Form1->status(),
              "Unit connected and sequence do not match: unknown model found, KM 417R wanted");
}

TEST_F(FindSupply, CancelOrNoAnswerLeavesThePortAsItWas) {
    struct Case {
        const char* name;
        std::string config;
        std::map<int, std::string> answers;
        std::string shown;    // the box afterwards
        int open;             // the port open afterwards, 0 for none
        std::string replyBox; // the test field
    } cases[] = {
        {"first run, cancelled",
         "1,0,1",
         {{1, kKm417}, {3, kKm417}},
         "",
         0,
         "1: KM 417R; 3: KM 417R"},
        {"first run, none answered", "1,0,1", {}, "", 0, "No supply answered"},
        {"port 5 chosen, cancelled",
         "1,5,1",
         {{1, kKm417}, {3, kKm417}},
         "5",
         5,
         "1: KM 417R; 3: KM 417R"},
        {"port 5 chosen, none answered", "1,5,1", {}, "5", 5, "No supply answered"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        supply.reset();
        startWith(k.config, {1, 3, 5});
        answers = k.answers;
        supply = std::make_unique<ScriptedSupply>(serial);
        supply->onLine = [this](const std::string&) {
            supply->replies.clear();
            if (auto it = answers.find(serial.openPort); it != answers.end())
                supply->replies["*idn?"] = it->second;
        };
        prompts.clear();
        w()->Button3->click();
        EXPECT_EQ(edit1(), k.replyBox);
        EXPECT_EQ(box()->currentText().toStdString(), k.shown);
        EXPECT_EQ(serial.open, k.open != 0);
        EXPECT_EQ(serial.openPort, k.open);
        EXPECT_EQ(st().comPort, k.open);
    }
}

TEST_F(FindSupply, SendsNothingWhileSuspendedOrDuringARun) {
    startFirstRun({{1, kKm417}});
    w()->Button2->click(); // Suspend
    w()->Button3->click();
    EXPECT_TRUE(serial.calls.empty());
    EXPECT_EQ(win().Form1->status(), "Comms Suspended");
    w()->Button2->click(); // Resume
    st().stepIndex = 2;    // a run owns the port
    w()->Button3->click();
    EXPECT_TRUE(serial.calls.empty());
    st().stepIndex = -1;
}

} // namespace
