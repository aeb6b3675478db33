// The command transport, the error event, the status polls and the identification,
// on the in-process fake serial control: exact bytes, exact calls, the window's state.
#include "behaviour/Link.h"
#include "AppFixture.h"
#include "ScriptedSupply.h"
#include "SimPeer.h"
#include "behaviour/ControlSets.h"
#include "protocol/SupplyProtocol.h"
#include "ui/Forms.h"
#include "ui/TForm1.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace kadenzo;
using namespace kadenzo::test;

namespace {

// Checks the link and the supply session against an in-process fake serial control. The fake
// records every call, every write and the bytes on the wire, so tests compare exact query order,
// byte counts and read sizes. LinkTest restarts the program from configuration '1,1,0' before each
// test. Its helpers count reads, read lamp colours and panel texts, and keep the two send buttons
// in step. Replies come from the fake's simulator engine, from a ScriptedSupply table that also
// records what it heard, or not at all when muted makes reads time out.
class LinkTest : public AppFixture {
protected:
    // A program that opened port 1 at start-up, with CR line ends.
    void SetUp() override { restartWith("1,1,0"); }

    Link& link() { return *ctx().link; }

    // The calls made on the control that read a reply.
    int reads() const {
        // Counts the recorded calls starting with 'PortRead(', one per reply the link waited for;
        // rfind at position 0 is a prefix test.
        int n = 0;
        for (const std::string& call : serial.calls)
            n += call.rfind("PortRead(", 0) == 0;
        return n;
    }
    bool lit(Shape* lamp) const {
        // A lamp in any third colour fails here instead of quietly reading as off.
        EXPECT_TRUE(lamp->brushColor() == lampOn() || lamp->brushColor() == lampOff());
        return lamp->brushColor() == lampOn();
    }
    std::string panel1() { return f()->Panel1->text().toStdString(); }
    std::string panel2() { return f()->Panel2->text().toStdString(); }
    bool sendButtonsOn() {
        // The send buttons on Form6 and Form7 must agree before one of them stands for both.
        EXPECT_EQ(win().Form6->Button1->isEnabled(), win().Form7->Button1->isEnabled());
        return win().Form6->Button1->isEnabled();
    }
    void setSendButtons(bool on) {
        win().Form6->Button1->setEnabled(on);
        win().Form7->Button1->setEnabled(on);
    }
};

using Calls = std::vector<std::string>;

// --- wire format ----------------------------------------------------------------------

TEST_F(LinkTest, LineEndModeChoosesCrLfOrNothing) {
    // Mode 0 ends commands with CR and mode 1 with LF. Mode 2, and any value outside 0..2 such as
    // -1 or 7, sends no end.
    struct Case {
        int mode;
        const char* end;
    } cases[] = {{0, "\r"}, {1, "\n"}, {2, ""}, {-1, ""}, {7, ""}};
    for (const Case& m : cases) {
        SCOPED_TRACE(m.mode);
        serial.clearRecords();
        st().lineEndMode = m.mode;
        session().sendCommand("out?");
        session().sendCommand("v ", "12.50");
        session().sendCommand("i ", "");
        session().sendCommand("ON");
        const std::string e = m.end;
        EXPECT_EQ(visible(serial.wire), visible("out?" + e + "v 12.50" + e + "i " + e + "ON" + e));
        // Every piece is its own write; the line end is one write of one byte, or none.
        Calls expected = {"out?"};
        // Adds one line-end write after each command, unless the mode sends none.
        auto end = [&] {
            if (!e.empty())
                expected.push_back(e);
        };
        end();
        expected.insert(expected.end(), {"v ", "12.50"});
        end();
        expected.insert(expected.end(), {"i ", ""}); // an empty value is still written
        end();
        expected.push_back("ON");
        end();
        EXPECT_EQ(serial.writes, expected);
    }
}

TEST_F(LinkTest, OutQueryWithCrIsFiveBytesAndAVoltageStepThreeWrites) {
    session().sendCommand("out?");
    // \x0d is CR, so 'out?' plus its end makes five bytes.
    EXPECT_EQ(serial.wire, std::string("out?\x0d"));
    serial.clearRecords();
    session().sendCommand("v ", "12.50");
    EXPECT_EQ(serial.wire, std::string("v 12.50\x0d"));
    EXPECT_EQ(serial.writes, (Calls{"v ", "12.50", "\r"}));
    // The value goes out exactly as held: no reformatting.
    serial.clearRecords();
    session().sendCommand("v ", "12");
    EXPECT_EQ(serial.writes, (Calls{"v ", "12", "\r"}));
}

TEST_F(LinkTest, LineFeedModeNeverSendsACarriageReturn) {
    // Mode 1 at start-up: a healthy tick sends its six queries, each ended by LF. With the output
    // off in voltage mode, the readings asked for are i? then v?.
    restartWith("1,1,1");
    link().idlePoll();
    EXPECT_EQ(status(), "Waiting");
    EXPECT_EQ(visible(serial.wire), visible("out?\nm?\nout?\nm?\ni?\nv?\n"));
}

TEST_F(LinkTest, ConfigWithLineEndTwoSendsCommandsWithoutTerminator) {
    restartWith("1,1,2");
    EXPECT_EQ(st().lineEndMode, 2);
    // Mode 2 also leaves the line-end checkbox unticked.
    EXPECT_FALSE(win().Form3->CheckBox1->isChecked());
    session().sendCommand("v ", "5");
    EXPECT_EQ(serial.writes, (Calls{"v ", "5"}));
    // The supply never sees a complete line, so the poll's first read times out.
    serial.clearRecords();
    link().idlePoll();
    // Only 'out?' is written: its read times out and the tick stops there.
    EXPECT_EQ(serial.wire, "out?");
    EXPECT_EQ(status(), "No communication with PSU - waiting for it to return");
}

TEST_F(LinkTest, QueryReadsTheReplyWithTheGivenCount) {
    ScriptedSupply supply(serial);
    supply.replies["m?"] = "M: V\n";
    EXPECT_EQ(session().query("m?", 20), "M: V\n");
    // query writes the text, then the line end as its own write, then makes one read of the given
    // count, 20 here.
    EXPECT_EQ(serial.calls, (Calls{"PortWrite(m?)", "PortWrite(\\r)", "PortRead(20)"}));
    EXPECT_FALSE(session().fault());
}

// --- the error event --------------------------------------------------------------------

TEST_F(LinkTest, ATimeOutEndsARunAndReturnsTheWindowToIdle) {
    // Manual and Auto give the same outcome, except that only Auto brings back Edit7 and UpDown3.
    for (bool autoMode : {false, true}) {
        SCOPED_TRACE(autoMode ? "Auto chosen" : "Manual chosen");
        TForm1* w = f();
        (autoMode ? w->RadioButton2 : w->RadioButton1)->setChecked(true);
        w->Edit7->setEnabled(false);
        w->UpDown3->setEnabled(false);
        // A manual run at its third step, with the automatic timer also armed.
        applyControlSet(ctx(), ControlSet::ManualStart);
        w->Button2->setEnabled(false); // left alone by the time-out
        ctx().manualPollTimer.setEnabled(true);
        ctx().stepTimer.setEnabled(true);
        ctx().idlePollTimer.setEnabled(false);
        w->UpDown4->setEnabled(false);
        setSendButtons(true);
        st().stepIndex = 3;
        session().clearFault();
        w->ProgressBar1->setValue(3);
        w->Edit4->setText("3");
        w->Panel1->setText("12.00");
        w->Panel2->setText("0.500");
        w->on_led->setBrushColor(lampOn());
        w->lim_led->setBrushColor(lampOn());
        // muted makes every read time out while writes still go through.
        serial.muted = true;
        serial.clearRecords();

        link().manualPoll();

        // During a run the query is asked once more before the link counts as lost.
        EXPECT_EQ(serial.calls, (Calls{"PortWrite(out?)", "PortWrite(\\r)", "PortRead(10)",
                                       "PortWrite(out?)", "PortWrite(\\r)", "PortRead(10)"}));
        EXPECT_TRUE(session().fault());
        EXPECT_EQ(session().lastError(), serr::Timeout);
        // The run was at its third step; the status says so and that the supply is watched for.
        EXPECT_EQ(status().rfind("Run aborted at step 3 of ", 0), 0u) << status();
        // The run had one pass and its pass count stood at 0 when it stopped.
        EXPECT_TRUE(status().ends_with(", pass 0 of 1 - waiting for the PSU to return"))
            << status();
        EXPECT_FALSE(ctx().manualPollTimer.enabled()) << "the manual poll stops after a fault";
        EXPECT_FALSE(ctx().stepTimer.enabled());
        EXPECT_TRUE(ctx().idlePollTimer.enabled());
        // The idle controls come back: Start, the mode choice, the checkboxes, the sequence
        // editor's buttons and the communications window. Stop and the step buttons go off.
        for (QWidget* on : std::initializer_list<QWidget*>{
                 w->Button8, w->RadioButton1, w->RadioButton2, w->CheckBox5, w->CheckBox3,
                 w->CheckBox4, w->UpDown4, w->Edit8, w->Button6, w->Button7,
                 win().Form2->StringGrid1, win().Form2->Button1, win().Form2->Button2,
                 win().Form2->Button3, win().Form2->Button4, win().Form3})
            EXPECT_TRUE(on->isEnabled()) << on->objectName().toStdString();
        for (QWidget* off : std::initializer_list<QWidget*>{w->Button5, w->Button3, w->Button4})
            EXPECT_FALSE(off->isEnabled());
        EXPECT_FALSE(sendButtonsOn());
        EXPECT_EQ(w->Edit7->isEnabled(), autoMode);
        EXPECT_EQ(w->UpDown3->isEnabled(), autoMode);
        for (QMenu* m : {w->File1, w->instrument1, w->Comms1})
            EXPECT_TRUE(m->menuAction()->isEnabled());
        // The fine adjustment goes off (it would send to a silent supply); ON/OFF keeps its
        // state.
        EXPECT_FALSE(w->UpDown1->isEnabled());
        EXPECT_FALSE(w->UpDown2->isEnabled());
        EXPECT_FALSE(w->Button2->isEnabled());
        EXPECT_EQ(panel1(), ". . .");
        EXPECT_EQ(panel2(), ". . .");
        EXPECT_FALSE(lit(w->on_led)) << "no lamp lit beside no reading";
        EXPECT_FALSE(lit(w->lim_led));
        // The progress bar and the step field reset to 0 and ' ---', and stepIndex becomes -1.
        // outputOn ends true, which is what the status poll after a fault writes.
        EXPECT_EQ(w->ProgressBar1->value(), 0);
        EXPECT_EQ(w->Edit4->text(), " ---");
        EXPECT_EQ(st().stepIndex, -1);
        EXPECT_TRUE(st().outputOn);
        serial.muted = false;
    }
}

TEST_F(LinkTest, ATimeOutRestartsTheIdlePollInterval) {
    // A read times out while the idle poll runs (the window's "Test"): the handler stops
    // the poll and starts it again, so the next tick is a whole interval later.
    ctx().idlePollTimer.setEnabled(true);
    // The checks need an interval over 900 ms: after 150 ms, less than 900 remain, and after the
    // restart, more than 900.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ASSERT_LT(ctx().idlePollTimer.timer().remainingTime(), 900);
    serial.muted = true;
    session().query("*idn?", 40);
    EXPECT_TRUE(ctx().idlePollTimer.enabled());
    EXPECT_GT(ctx().idlePollTimer.timer().remainingTime(), 900);
}

TEST_F(LinkTest, OtherErrorCodesOnlyRecordTheCodeAndClearTheFault) {
    TForm1* w = f();
    applyControlSet(ctx(), ControlSet::AutomaticStart);
    w->Button8->setEnabled(false); // Start turns itself off before the run starts
    ctx().stepTimer.setEnabled(true);
    w->setStatus("Sequence Running");
    w->Panel1->setText("12.00");
    st().stepIndex = 2;
    // Every code but the time-out, -1 included, is stored as lastError and clears the fault. The
    // running sequence, its timer, its buttons, the readout and the status stay as they were.
    for (int32_t code : {serr::PortInvalid, serr::PortInUse, serr::NotOpen, serr::WriteFailed,
                         serr::DeviceGone, int32_t{-1}}) {
        SCOPED_TRACE(code);
        // The fault is set first, so its clearing shows for each code.
        session().markFault();
        serial.fail(code);
        EXPECT_FALSE(session().fault());
        EXPECT_EQ(session().lastError(), code);
        EXPECT_EQ(status(), "Sequence Running");
        EXPECT_TRUE(ctx().stepTimer.enabled());
        EXPECT_TRUE(w->Button5->isEnabled());
        EXPECT_FALSE(w->Button8->isEnabled());
        EXPECT_EQ(panel1(), "12.00");
        EXPECT_EQ(st().stepIndex, 2);
    }
    EXPECT_TRUE(prompts.shown.empty());
}

// --- the idle poll ------------------------------------------------------------------------

TEST_F(LinkTest, HealthyIdleTickShowsWaitingAfterSixExchanges) {
    // 12.5 V across a 25 ohm load gives 0.5 A, under the 1 A limit. That is voltage mode with the
    // output on, so the panels show 12.50 and 0.500.
    serial.sim()->engine.setVoltage(12.5);
    serial.sim()->engine.setCurrentLimit(1.0);
    serial.sim()->engine.setOutputOn(true);
    serial.sim()->engine.setLoad(25.0);
    setSendButtons(false);
    f()->setStatus("No communication with PSU");
    // The test starts faulted with the send buttons off, so one healthy tick must clear the fault,
    // show Waiting and enable the buttons.
    session().markFault();
    ctx().idlePollTimer.setEnabled(true);

    link().idlePoll();

    EXPECT_EQ(status(), "Waiting");
    EXPECT_FALSE(session().fault());
    // A tick asks out? and m? twice, then two readings chosen by the state. The out? read asks for
    // 10 bytes and the m? read for 20.
    EXPECT_EQ(visible(serial.wire), visible("out?\rm?\rout?\rm?\rio?\rv?\r"));
    EXPECT_EQ(reads(), 6);
    EXPECT_EQ(serial.calls[2], "PortRead(10)");
    EXPECT_EQ(serial.calls[5], "PortRead(20)");
    EXPECT_EQ(panel1(), "12.50"); // the "v?" reply
    EXPECT_EQ(panel2(), "0.500"); // the "io?" reply
    EXPECT_TRUE(lit(f()->on_led));
    EXPECT_FALSE(lit(f()->lim_led));
    EXPECT_TRUE(st().outputOn);
    EXPECT_FALSE(st().currentLimit);
    EXPECT_TRUE(sendButtonsOn());
    EXPECT_TRUE(ctx().idlePollTimer.enabled());
}

TEST_F(LinkTest, IdleTickReadoutsForEachState) {
    struct Case {
        const char* name;
        const char* out;
        const char* mode;
        // Voltage mode with output on shows the set voltage and the output current. Output off in
        // voltage mode shows both settings. Current-limit mode shows the output voltage and the
        // set current, whether the output is on or off.
        Calls queries; // after "out?", "m?", "out?", "m?"
        const char* volts;
        const char* amps;
    } cases[] = {
        {"voltage mode, output on", "Out ON\n", "M: V\n", {"io?", "v?"}, "set V", "out I"},
        {"voltage mode, output off", "Out OFF\n", "M: V\n", {"i?", "v?"}, "set V", "set I"},
        {"current limit, output off", "Out OFF\n", "M: I\n", {"vo?", "i?"}, "out V", "set I"},
        {"current limit, output on", "Out ON\n", "M: I\n", {"vo?", "i?"}, "out V", "set I"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ScriptedSupply supply(serial);
        // Replies end in LF or CR LF and begin with one letter. The panels show what lies between,
        // so 'Vset V\n' becomes 'set V'.
        supply.replies = {{"out?", k.out},      {"m?", k.mode},        {"v?", "Vset V\n"},
                          {"i?", "Iset I\r\n"}, {"vo?", "Vout V\r\n"}, {"io?", "Iout I\n"}};
        serial.clearRecords();
        link().idlePoll();
        Calls expected = {"out?", "m?", "out?", "m?"};
        expected.insert(expected.end(), k.queries.begin(), k.queries.end());
        EXPECT_EQ(supply.heard, expected);
        EXPECT_EQ(reads(), 6);
        EXPECT_EQ(status(), "Waiting");
        EXPECT_EQ(panel1(), k.volts);
        EXPECT_EQ(panel2(), k.amps);
        const bool on = std::string(k.out) == "Out ON\n";
        const bool limit = std::string(k.mode) == "M: I\n";
        EXPECT_EQ(lit(f()->on_led), on);
        EXPECT_EQ(lit(f()->lim_led), limit);
        EXPECT_EQ(st().outputOn, on);
        EXPECT_EQ(st().currentLimit, limit);
    }
}

// One leading character is dropped and a trailing CR or LF removed. Inner spaces and a tab stay,
// and a one-character, empty or bare-LF reply gives empty text. 'VV12.5' loses only its first V.
TEST_F(LinkTest, ReadoutIsTheReplyLessItsFirstCharacterAndLineEnd) {
    struct Case {
        const char* reply;
        const char* shown;
    } cases[] = {
        {"V12.50\n", "12.50"},
        {"I0.500\r\n", "0.500"},
        {"V12.50\r", "12.50"},
        {"V 1.5 x \n", " 1.5 x "},
        {"V12\t\n", "12\t"},
        {"X", ""},
        {"", ""},
        {"\n", ""},
        {"VV12.5", "V12.5"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(protocol::readoutText(k.reply), k.shown) << visible(k.reply);
}

TEST_F(LinkTest, SuspendedTicksSendNothing) {
    // While suspended, no call reaches the control and the status reads 'Comms Suspended'. The
    // timer keeps running and the panel keeps its old text.
    session().setSuspended(true);
    f()->Panel1->setText("1.00");
    for (int i = 0; i < 3; ++i) {
        link().idlePoll();
        EXPECT_TRUE(serial.calls.empty());
        EXPECT_EQ(status(), "Comms Suspended");
        EXPECT_TRUE(ctx().idlePollTimer.enabled());
    }
    EXPECT_EQ(panel1(), "1.00");
}

TEST_F(LinkTest, TimeOutOnOutQueryGoesStraightToThePollWhichOnlySetsOutputOn) {
    st().outputOn = false;
    setSendButtons(true);
    serial.muted = true;
    link().idlePoll();
    // Only the first exchange happens. The status poll after the fault sends nothing and sets
    // outputOn true, even though it started false.
    EXPECT_EQ(serial.calls, (Calls{"PortWrite(out?)", "PortWrite(\\r)", "PortRead(10)"}));
    EXPECT_EQ(status(), "No communication with PSU - waiting for it to return");
    EXPECT_TRUE(session().fault());
    EXPECT_TRUE(st().outputOn);
    EXPECT_FALSE(sendButtonsOn());
    EXPECT_EQ(panel1(), ". . .");
    EXPECT_EQ(panel2(), ". . .");
    EXPECT_TRUE(ctx().idlePollTimer.enabled()) << "polling continues";
}

TEST_F(LinkTest, TimeOutOnModeQueryStillTestsWhatArrived) {
    // "m?" is cut after its fourth character: the read times out with "M: I".
    ScriptedSupply supply(serial);
    supply.replies = {{"out?", "Out OFF\n"}, {"m?", "M: I"}};
    // currentLimit starts false with the limit lamp lit. The cut 'M: I' still sets currentLimit
    // true, yet the lamp ends dark.
    st().currentLimit = false;
    f()->lim_led->setBrushColor(lampOn());
    link().idlePoll();
    EXPECT_EQ(supply.heard, (Calls{"out?", "m?"}));
    EXPECT_TRUE(st().currentLimit);
    EXPECT_FALSE(lit(f()->lim_led)) << "the lamps are dark once the link is lost";
    EXPECT_TRUE(st().outputOn) << "the poll after the fault only sets outputOn";
    EXPECT_FALSE(lit(f()->on_led)) << "the lamp keeps the reply's verdict";
    EXPECT_EQ(status(), "No communication with PSU - waiting for it to return");
    EXPECT_EQ(panel1(), ". . .");
    EXPECT_FALSE(sendButtonsOn());
}

TEST_F(LinkTest, SendButtonsGoOffOnATimeOutAndComeBackOnTheNextHealthyTick) {
    setSendButtons(true);
    // The engine's own mute gives the same time-outs. The second muted tick shows the buttons stay
    // off, and the first unmuted tick brings them back.
    serial.sim()->engine.setMuted(true);
    link().idlePoll();
    EXPECT_FALSE(sendButtonsOn());
    link().idlePoll();
    EXPECT_FALSE(sendButtonsOn());
    serial.sim()->engine.setMuted(false);
    link().idlePoll();
    EXPECT_TRUE(sendButtonsOn());
    EXPECT_EQ(status(), "Waiting");
    EXPECT_EQ(panel1(), "0.00");
}

TEST_F(LinkTest, TimeOutOnAReadingKeepsNoReadingAndStopsTheExchange) {
    ScriptedSupply supply(serial);
    supply.replies = {{"out?", "Out OFF\n"}, {"m?", "M: V\n"}, {"v?", "V1.00\n"}};
    // "i?" gets no answer.
    link().idlePoll();
    // i? is asked first here; with no answer, v? is never sent.
    EXPECT_EQ(supply.heard, (Calls{"out?", "m?", "out?", "m?", "i?"}));
    EXPECT_EQ(status(), "No communication with PSU - waiting for it to return");
    EXPECT_EQ(panel1(), ". . .");
    EXPECT_EQ(panel2(), ". . .");
}

// --- pollStatus ---------------------------------------------------------------------------

TEST_F(LinkTest, PollStatusKeepsTheOutputStateOnAReplyOfAnotherForm) {
    ScriptedSupply supply(serial);
    // 'Out\n' is neither the ON nor the OFF reply. outputOn stays false, and as for output off in
    // voltage mode, no reading is asked for.
    supply.replies = {{"out?", "Out\n"}, {"m?", "M: V\n"}};
    st().outputOn = false;
    f()->on_led->setBrushColor(lampOff());
    link().pollStatus();
    EXPECT_FALSE(st().outputOn) << "a short reply is no reading";
    EXPECT_FALSE(lit(f()->on_led)) << "a short reply changes no lamp";
    EXPECT_EQ(supply.heard, (Calls{"out?", "m?"}));

    // With a fault set it sends nothing and only sets outputOn.
    serial.clearRecords();
    st().outputOn = false;
    // With a fault set, pollStatus sends nothing and only sets outputOn.
    session().markFault();
    link().pollStatus();
    EXPECT_TRUE(st().outputOn);
    EXPECT_TRUE(serial.calls.empty());
}

TEST_F(LinkTest, OddModeCharacterChangesNothing) {
    for (bool before : {false, true}) {
        SCOPED_TRACE(before);
        for (const char* mode : {"M: X\n", "M:\n", "M: v\n", "\n"}) {
            ScriptedSupply supply(serial);
            supply.replies = {{"out?", "Out OFF\n"}, {"m?", mode}, {"vo?", "V1\n"}};
            session().clearFault();
            st().currentLimit = before;
            f()->lim_led->setBrushColor(before ? lampOn() : lampOff());
            link().pollStatus();
            EXPECT_EQ(st().currentLimit, before) << visible(mode);
            EXPECT_EQ(lit(f()->lim_led), before) << visible(mode);
        }
    }
}

TEST_F(LinkTest, OutputOffWithoutLimitRewritesTheSettingsWithTwoDecimals) {
    struct Case {
        const char *volts, *amps, *volts2, *amps2;
    } cases[] = {
        {"5", "1.5", "5.00", "1.50"},
        {" 12.345abc", "x", "12.35", "0.00"},
        {"", "2", "0.00", "2.00"},
    };
    // The stored texts are read as numbers and written back with two decimals. ' 12.345abc' gives
    // 12.35, with the leading space and trailing letters ignored; 'x' and '' give 0.00.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.volts);
        serial.clearRecords();
        st().voltsText = k.volts;
        st().ampsText = k.amps;
        link().pollStatus();
        EXPECT_EQ(visible(serial.wire), "out?\\rm?\\r") << "no reading is asked for";
        EXPECT_EQ(st().voltsText.str(), k.volts2);
        EXPECT_EQ(st().ampsText.str(), k.amps2);
        EXPECT_EQ(panel1(), k.volts2);
        EXPECT_EQ(panel2(), k.amps2);
    }
}

// pollStatus asks for a single reading: io? with the output on in voltage mode, vo? in
// current-limit mode. The other panel shows the stored setting with two decimals, so 7.5 becomes
// 7.50 and .25 becomes 0.25.
TEST_F(LinkTest, PollStatusTableOfStates) {
    struct Case {
        const char *out, *mode;
        Calls heard;
        const char *volts, *amps;
    } cases[] = {
        {"Out ON\n", "M: V\n", {"out?", "m?", "io?"}, "7.50", "out I"},
        {"Out OFF\n", "M: I\n", {"out?", "m?", "vo?"}, "out V", "0.25"},
        {"Out ON\n", "M: I\n", {"out?", "m?", "vo?"}, "out V", "0.25"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.out) + k.mode);
        ScriptedSupply supply(serial);
        supply.replies = {
            {"out?", k.out}, {"m?", k.mode}, {"vo?", "Vout V\n"}, {"io?", "Iout I\n"}};
        st().voltsText = "7.5";
        st().ampsText = ".25";
        link().pollStatus();
        EXPECT_EQ(supply.heard, k.heard);
        EXPECT_EQ(panel1(), k.volts);
        EXPECT_EQ(panel2(), k.amps);
    }
}

TEST_F(LinkTest, PollStatusTimeOutOnAReadingKeepsNoReading) {
    ScriptedSupply supply(serial);
    // 'I0.' has no line end, so the read times out. Both panels fall to dots, yet voltsText is
    // still stored as 3.00.
    supply.replies = {{"out?", "Out ON\n"}, {"m?", "M: V\n"}, {"io?", "I0."}}; // cut short
    st().voltsText = "3";
    link().pollStatus();
    EXPECT_TRUE(session().fault());
    EXPECT_EQ(panel1(), ". . .");
    EXPECT_EQ(panel2(), ". . .");
    EXPECT_EQ(st().voltsText.str(), "3.00");
}

// A healthy manual tick re-arms its timer after two reads. A muted one leaves the manual timer off
// and the idle timer on.
TEST_F(LinkTest, ManualPollRearmsOnlyWithoutAFault) {
    ctx().manualPollTimer.setEnabled(true);
    link().manualPoll();
    EXPECT_TRUE(ctx().manualPollTimer.enabled());
    EXPECT_EQ(reads(), 2); // output off, no limit: "out?" and "m?"
    serial.muted = true;
    link().manualPoll();
    EXPECT_FALSE(ctx().manualPollTimer.enabled());
    EXPECT_TRUE(ctx().idlePollTimer.enabled()) << "the idle poll runs again";
}

TEST_F(LinkTest, TimersAreWiredToThePolls) {
    // The timers' own signal runs the handler through the guard.
    emit ctx().idlePollTimer.timeout();
    EXPECT_EQ(reads(), 6);
    serial.clearRecords();
    emit ctx().manualPollTimer.timeout();
    EXPECT_EQ(reads(), 2);
}

// --- identify -------------------------------------------------------------------

TEST_F(LinkTest, IdentificationComparesTheReplyWithTheSelectedModel) {
    struct Case {
        int selected;
        const char* reply;
        int connected;
        bool fault;
        const char* status;
    } cases[] = {
        {1, "BRENNIK,KM 417R,0,1.12\n", 1, false, "Connecting to PSU"},
        {2, "BRENNIK,VD 826R,0,1.12\n", 2, false, "Connecting to PSU"},
        {2, "417 and 826\n", 2, false, "Connecting to PSU"},
        {1, "826 then 417\n", 2, true,
         "Unit connected and sequence do not match: VD 826R found, KM 417R wanted"},
        {1, "BRENNIK,VD 826R,0,1.12\n", 2, true,
         "Unit connected and sequence do not match: VD 826R found, KM 417R wanted"},
        {2, "BRENNIK,KM 417R,0,1.12\n", 1, true,
         "Unit connected and sequence do not match: KM 417R found, VD 826R wanted"},
        {1, "ACME,PS 100,0,1.0\n", 0, true,
         "Unit connected and sequence do not match: unknown model found, KM 417R wanted"},
        {3, "BRENNIK,VD 826R,0,1.12\n", 2, true,
         "Unit connected and sequence do not match: VD 826R found, ZN 826R wanted"},
        {3, "BRENNIK,KM 417R,0,1.12\n", 1, true,
         "Unit connected and sequence do not match: KM 417R found, ZN 826R wanted"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.selected) + " " + k.reply);
        ScriptedSupply supply(serial);
        supply.replies = {{"*idn?", k.reply}};
        serial.clearRecords();
        st().selectedModel = k.selected;
        // Each row starts faulted with connectedModel 5, so every row shows both being
        // overwritten.
        session().markFault();
        st().connectedModel = 5;
        f()->Button8->setEnabled(false);
        link().identify();
        // identify resets the port and configures port 1. It then sends a bare line end, then
        // '*idn?' with its end, and reads up to 40 bytes.
        EXPECT_EQ(serial.calls, (Calls{"PortReset", "PortConfigure(1)", "PortWrite(\\r)",
                                       "PortWrite(*idn?)", "PortWrite(\\r)", "PortRead(40)"}));
        EXPECT_EQ(st().connectedModel, k.connected);
        EXPECT_EQ(session().fault(), k.fault);
        EXPECT_EQ(status(), k.status);
        // Start comes back only when the model did not match.
        EXPECT_EQ(f()->Button8->isEnabled(), k.fault == 1);
    }
}

TEST_F(LinkTest, IdentificationTimeOutAbortsTheStart) {
    st().connectedModel = 1;
    f()->Button8->setEnabled(false);
    // A muted supply makes identification time out: connectedModel becomes 0, the start is aborted
    // and Start is enabled again.
    serial.muted = true;
    link().identify();
    EXPECT_TRUE(session().fault());
    EXPECT_EQ(st().connectedModel, 0);
    EXPECT_EQ(status(), "No PSU detected - Sequence aborted - waiting for it to return");
    EXPECT_TRUE(f()->Button8->isEnabled()) << "the time-out handling enables Start";
}

TEST_F(LinkTest, IdentificationReopensThePortTheControlHas) {
    // The port was released (Quit answered with Cancel): identification opens it again.
    serial.PortReset();
    ASSERT_FALSE(serial.open);
    link().identify();
    EXPECT_TRUE(serial.open);
    EXPECT_EQ(serial.openPort, 1);
    EXPECT_FALSE(session().fault());
    EXPECT_EQ(st().connectedModel, 1);
}

} // namespace
