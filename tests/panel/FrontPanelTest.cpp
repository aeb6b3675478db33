// The front panel on the in-process fake supply: ON/OFF, the preset windows with their
// key filters and "Send", and the fine adjustment through the real spin buttons.
#include "RunFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

#include <QToolButton>
#include <clocale>

using namespace kadenzo;
using namespace kadenzo::test;

namespace {

class FrontPanelTest : public RunFixture {
protected:
    // Shortcuts to the volts and amps preset windows' entries, and to clicking either half of a
    // spin button as a user would.
    QLineEdit* voltsEntry() { return win().Form6->Edit1; }
    QLineEdit* ampsEntry() { return win().Form7->Edit1; }
    void clickUp(UpDown* u) { u->upButton()->click(); }
    void clickDown(UpDown* u) { u->downButton()->click(); }
};

TEST_F(FrontPanelTest, OnOffTogglesTheOutput) {
    // Each toggle sends the opposite of what the program believes: ON or OFF with a carriage
    // return. It also updates both the program's state and the fake supply. sent() returns and
    // drains the bytes written since its previous call.
    panel().toggleOutput();
    EXPECT_EQ(sent(), bytes("ON\r"));
    EXPECT_TRUE(st().outputOn);
    EXPECT_TRUE(supply().outputOn());
    panel().toggleOutput();
    EXPECT_EQ(sent(), bytes("OFF\r"));
    EXPECT_FALSE(st().outputOn);
    EXPECT_FALSE(ctx().manualPollTimer.enabled()) << "no run, no run poll";

    // It toggles what the last poll reported.
    supply().setOutputOn(true);
    link().idlePoll();
    // This drains the poll's own queries, so the next check sees only the toggle.
    sent();
    panel().toggleOutput();
    EXPECT_EQ(sent(), bytes("OFF\r"));
}

// Spoilt or cut replies to "out?" and "m?" are no reading: the program's belief about
// the output and the regulation stays, so ON/OFF still sends what matches the supply.
TEST_F(FrontPanelTest, AGarbageStatusReplyChangesNothingTheProgramBelieves) {
    // Each queued fault spoils one reply of the fake supply.
    const sim::Fault fault = sim::Fault::Garbage;
    {
        for (bool on : {false, true}) {
            SCOPED_TRACE(on ? "output on" : "output off");
            supply().setOutputOn(on);
            link().idlePoll(); // a healthy poll: the program knows the state
            ASSERT_EQ(st().outputOn, on);
            const bool limit = st().currentLimit;
            const auto lamp = f()->on_led->brushColor();
            // Every status reply of the next idle tick is spoilt.
            for (int i = 0; i < 4; ++i)
                supply().addFault(fault);
            link().idlePoll();
            EXPECT_EQ(st().outputOn, on);
            EXPECT_EQ(st().currentLimit, limit);
            EXPECT_EQ(f()->on_led->brushColor(), lamp);
            // The same inside pollStatus alone.
            supply().addFault(fault);
            supply().addFault(fault);
            link().pollStatus();
            EXPECT_EQ(st().outputOn, on);
            EXPECT_EQ(st().currentLimit, limit);
            sent();
            panel().toggleOutput();
            // The toggle still follows the belief left by the healthy poll, and the supply ends in
            // the opposite state.
            EXPECT_EQ(sent(), bytes(on ? "OFF\r" : "ON\r"));
            EXPECT_EQ(supply().outputOn(), !on);
            supply().setOutputOn(false);
        }
    }
}

TEST_F(FrontPanelTest, OnOffWithALinkFaultSendsNothingButStartsTheRunPoll) {
    // With a link fault marked, ON/OFF sends nothing and changes no belief. Outside a run, it does
    // not start the run poll.
    session().markFault();
    panel().toggleOutput();
    EXPECT_EQ(sent(), "");
    EXPECT_FALSE(st().outputOn);
    EXPECT_FALSE(ctx().manualPollTimer.enabled());

    // During an automatic run ON/OFF starts the 333 ms poll, which the completion stops.
    steps(2);
    chooseAuto();
    runner().start();
    sent();
    session().markFault();
    panel().toggleOutput();
    EXPECT_EQ(sent(), "");
    EXPECT_TRUE(ctx().manualPollTimer.enabled());
    session().clearFault();
    panel().toggleOutput();
    EXPECT_EQ(sent(), bytes("ON\r"));
    runner().onStepTimer();
    runner().onStepTimer();
    EXPECT_EQ(status(), "Sequence Complete");
    EXPECT_FALSE(ctx().manualPollTimer.enabled());
}

TEST_F(FrontPanelTest, SuspendedCommunicationOnlySaysSo) {
    // The idle poll is disabled before each call. Each handler must re-enable it itself and only
    // show "Comms Suspended".
    session().setSuspended(true);
    ctx().idlePollTimer.setEnabled(false);
    using Handler = void (FrontPanel::*)();
    for (Handler h :
         {&FrontPanel::toggleOutput, &FrontPanel::showVoltsPreset, &FrontPanel::showAmpsPreset}) {
        f()->setStatus("Waiting");
        ctx().idlePollTimer.setEnabled(false);
        (panel().*h)();
        EXPECT_EQ(status(), "Comms Suspended");
        EXPECT_TRUE(ctx().idlePollTimer.enabled());
    }
    // None of the handlers touched the serial control or opened a preset window.
    EXPECT_TRUE(serial.calls.empty());
    EXPECT_TRUE(win().Form6->isHidden());
    EXPECT_TRUE(win().Form7->isHidden());
}

TEST_F(FrontPanelTest, VSetAndISetShowTheirWindows) {
    panel().showVoltsPreset();
    EXPECT_FALSE(win().Form6->isHidden());
    EXPECT_TRUE(win().Form7->isHidden());
    panel().showAmpsPreset();
    EXPECT_FALSE(win().Form7->isHidden());
    EXPECT_TRUE(serial.calls.empty());
}

TEST_F(FrontPanelTest, PresetsAreSentAsTypedUpToTheModelsLimit) {
    struct Case {
        bool volts;
        const char* entry;
        const char* sent; // nothing: refused
    } cases[] = {
        {true, "12", "v 12\r"},  {true, "30.8", "v 30.8\r"},  {true, "30.81", nullptr},
        {true, "", "v 0.00\r"},  {true, "0", "v 0.00\r"},     {true, "0.0", "v 0.00\r"},
        {true, ".5", "v .5\r"},  {false, "2.06", "i 2.06\r"}, {false, "2.061", nullptr},
        {false, "", "i 0.01\r"}, {false, "0", "i 0.01\r"},    {false, "1", "i 1\r"},
    };
    // Refused values beep, show an error naming the model's limit and keep the entry. Accepted
    // ones are sent as typed, clear the entry and become the current setting. An empty or zero
    // entry sends the minimum: 0.00 V or 0.01 A.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.volts ? "volts '" : "amps '") + c.entry + "'");
        QLineEdit* entry = c.volts ? voltsEntry() : ampsEntry();
        QPushButton* send = c.volts ? win().Form6->Button1 : win().Form7->Button1;
        entry->setText(c.entry);
        prompts.clear();
        send->click();
        if (c.sent) {
            EXPECT_EQ(sent(), bytes(c.sent));
            EXPECT_TRUE(prompts.shown.empty());
            EXPECT_EQ(entry->text(), "");
            // The value is the command without its two-character prefix and trailing \r. For
            // example, "v 12\r" gives "12".
            const std::string value = std::string(c.sent).substr(2, std::string(c.sent).size() - 3);
            EXPECT_EQ(c.volts ? st().voltsText.str() : st().ampsText.str(), value);
        } else {
            EXPECT_EQ(sent(), "");
            EXPECT_EQ(prompts.shown,
                      (std::vector<std::string>{
                          "beep", c.volts ? "error:Value Exceeds Maximum Setting (30.80 V)"
                                          : "error:Value Exceeds Maximum Setting (2.06 A)"}));
            EXPECT_EQ(entry->text(), c.entry) << "the entry keeps what was typed";
        }
    }
}

TEST_F(FrontPanelTest, PresetLimitsFollowTheModel) {
    // After restarting with another model, values above 30.80 V and 2.06 A are accepted and sent.
    restartWith("2,1,0");
    voltsEntry()->setText("35.4");
    win().Form6->Button1->click();
    ampsEntry()->setText("5.05");
    win().Form7->Button1->click();
    EXPECT_EQ(sent(), bytes("v 35.4\ri 5.05\r"));
}

TEST_F(FrontPanelTest, PresetKeyFilters) {
    struct Case {
        bool volts;
        const char* typed;
        const char* entry;
    } cases[] = {
        {true, "12.345678", "12.345"}, // a seventh character is ignored
        {false, "1.23456", "1.234"},   // a sixth in the amps entry
        {true, "1.2.3", "1.23"},       // a second "."
        {true, "-5", "5"},             // never a minus
        {false, "a1,b2 e-3", "123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QLineEdit* entry = c.volts ? voltsEntry() : ampsEntry();
        entry->clear();
        // keyClicks passes each character through the key filter, unlike setText, so the entry
        // holds only what the filter let in.
        QTest::keyClicks(entry, c.typed);
        EXPECT_EQ(entry->text(), c.entry);
    }
    // Backspace always passes, even at the longest entry.
    voltsEntry()->setText("123456");
    // Backspace passes even with six characters, the longest volts entry.
    QTest::keyClick(voltsEntry(), Qt::Key_Backspace);
    EXPECT_EQ(voltsEntry()->text(), "12345");

    // Enter passes on in both entries (to the window, which presses "Send").
    QSignalSpy voltsEnter(voltsEntry(), &QLineEdit::returnPressed);
    QSignalSpy ampsEnter(ampsEntry(), &QLineEdit::returnPressed);
    QTest::keyClick(voltsEntry(), Qt::Key_Return);
    QTest::keyClick(ampsEntry(), Qt::Key_Return);
    EXPECT_EQ(voltsEnter.count(), 1);
    EXPECT_EQ(ampsEnter.count(), 1);

    // The filter takes the key by reference and sets it to 0 to refuse it. On an empty amps entry,
    // Enter (13), Escape (27), Backspace (8), the point and a digit all pass unchanged.
    for (char16_t key : {char16_t(13), char16_t(27), char16_t(8), u'.', u'7'}) {
        char16_t k = key;
        panel().filterPresetAmpsKey(k);
        EXPECT_EQ(k, key);
    }
    ampsEntry()->setText("1.5");
    // With "1.5" already in the entry, a second point is refused. The volts filter still passes
    // Enter.
    char16_t k = u'.';
    panel().filterPresetAmpsKey(k);
    EXPECT_EQ(k, 0);
    k = 13;
    panel().filterPresetVoltsKey(k);
    EXPECT_EQ(k, 13);
}

// Enter (either key) in a preset window's entry sends as "Send" does, and only while
// "Send" is enabled.
TEST_F(FrontPanelTest, EnterInAPresetWindowSends) {
    struct Case {
        bool volts;
        Qt::Key key;
        const char* typed;
        const char* sent;
    } cases[] = {
        {true, Qt::Key_Return, "12", "v 12\r"},
        {true, Qt::Key_Enter, "5.5", "v 5.5\r"},
        {false, Qt::Key_Return, "1.5", "i 1.5\r"},
        {false, Qt::Key_Enter, "0.25", "i 0.25\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        c.volts ? panel().showVoltsPreset() : panel().showAmpsPreset();
        QLineEdit* entry = c.volts ? voltsEntry() : ampsEntry();
        QTest::keyClicks(entry, c.typed);
        // The keypad Enter arrives with the keypad modifier, as from a real keypad.
        QTest::keyClick(entry, c.key, c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_EQ(sent(), bytes(c.sent));
        EXPECT_EQ(entry->text(), "");
    }

    // While an automatic run has "Send" disabled, Enter sends nothing either.
    steps(2);
    chooseAuto();
    runner().start();
    // This drains the commands the run's start sent.
    sent();
    QTest::keyClicks(voltsEntry(), "3");
    QTest::keyClick(voltsEntry(), Qt::Key_Return);
    EXPECT_EQ(sent(), "");
    runner().stop();
}

// Each window says what it sets, its unit, the selected model's limit and the last value
// it sent, and opens under its own button: volts to the left, amps to the right.
TEST_F(FrontPanelTest, PresetWindowsSayWhatTheySetAndOpenBesideTheirButtons) {
    // The form is shown so that mapToGlobal gives real screen positions for the placement checks.
    f()->show();
    panel().showVoltsPreset();
    panel().showAmpsPreset();
    PresetForm* volts = win().Form6;
    PresetForm* amps = win().Form7;
    EXPECT_EQ(volts->Quantity->text().remove('&'), "Voltage");
    EXPECT_EQ(volts->Unit->text(), "V");
    EXPECT_EQ(volts->Limit->text(), "Limit: 30.80 V");
    EXPECT_EQ(volts->LastSent->text(), "Last sent: none");
    EXPECT_EQ(amps->Quantity->text().remove('&'), "Current limit");
    EXPECT_EQ(amps->Unit->text(), "A");
    EXPECT_EQ(amps->Limit->text(), "Limit: 2.06 A");

    voltsEntry()->setText("12");
    volts->Button1->click();
    EXPECT_EQ(volts->LastSent->text(), "Last sent: 12 V");
    ampsEntry()->setText("40");
    // 40 is above the 2.06 A limit, so nothing is sent and the line keeps "none".
    amps->Button1->click(); // refused: nothing sent
    EXPECT_EQ(amps->LastSent->text(), "Last sent: none");

    // The button rectangles are in global coordinates. QRect::right() is left plus width minus
    // one, hence the +1 when comparing with the window's right edge.
    const QRect vSet(f()->Button1->mapToGlobal(QPoint(0, 0)), f()->Button1->size());
    const QRect iSet(f()->Button9->mapToGlobal(QPoint(0, 0)), f()->Button9->size());
    EXPECT_GT(volts->y(), vSet.bottom()) << "under its button";
    EXPECT_EQ(volts->x() + volts->width(), vSet.right() + 1) << "ending at its right edge";
    EXPECT_EQ(amps->x(), iSet.left()) << "starting at its left edge";
    EXPECT_FALSE(volts->frameGeometry().intersects(amps->frameGeometry())) << "side by side";

    // Another model's limit shows at the next opening.
    restartWith("2,1,0");
    panel().showVoltsPreset();
    EXPECT_EQ(win().Form6->Limit->text(), "Limit: 35.40 V");
}

TEST_F(FrontPanelTest, PastedEntriesAreCutAndKeptToNumbers) {
    struct Case {
        bool volts;
        const char* pasted;
        const char* entry;
    } cases[] = {
        {true, "12.3456789", "12.345"},
        {false, "1.23456789", "1.234"},
        {true, "123456789012345", "123456"},
        {true, "-5", ""}, // refused: the key filter would not let it in either
        {true, "12abc", ""},
        {false, "1.2.3", ""},
    };
    // Pasted text is cut to six characters in the volts entry and five in amps. Text the key
    // filter would refuse is dropped whole, leaving the entry empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted);
        QLineEdit* entry = c.volts ? voltsEntry() : ampsEntry();
        entry->clear();
        QApplication::clipboard()->setText(c.pasted);
        entry->paste();
        EXPECT_EQ(entry->text(), c.entry);
    }
    voltsEntry()->clear();
    // Inserted text is cut the same way: "30.80000" keeps "30.800", which equals the limit and is
    // sent as typed.
    voltsEntry()->insert("30.80000");
    win().Form6->Button1->click();
    EXPECT_EQ(sent(), bytes("v 30.800\r"));
}

TEST_F(FrontPanelTest, AfterASendFineAdjustmentStartsFromThePreset) {
    // The spin button is enabled by hand, since it is disabled while idle.
    f()->UpDown1->setEnabled(true);
    voltsEntry()->setText("12");
    win().Form6->Button1->click();
    EXPECT_EQ(sent(), bytes("v 12\r")) << "sent without decimals";
    // The fine step starts from the last sent preset: 12 plus 0.01 is sent with two decimals as
    // 12.01.
    clickUp(f()->UpDown1);
    EXPECT_EQ(sent(), bytes("v 12.01\r"));
}

TEST_F(FrontPanelTest, FineAdjustmentStepsByOneHundredthWithinTheLimits) {
    f()->UpDown1->setEnabled(true);
    f()->UpDown2->setEnabled(true);
    struct Case {
        bool volts;
        bool up;
        const char* from;
        const char* sent;
    } cases[] = {
        {true, true, "12.50", "v 12.51\r"}, {true, false, "12.50", "v 12.49\r"},
        {true, true, "30.80", "v 30.80\r"}, {true, true, "30.79", "v 30.80\r"},
        {true, false, "0.00", "v 0.00\r"},  {true, false, "0.01", "v 0.00\r"},
        {true, true, "", "v 0.01\r"},       {false, true, "1.00", "i 1.01\r"},
        {false, false, "0.01", "i 0.01\r"}, {false, false, "0.02", "i 0.01\r"},
        {false, true, "2.06", "i 2.06\r"},  {false, false, "0.00", "i 0.01\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.volts ? "volts " : "amps ") +
                     (c.up ? "up from '" : "down from '") + c.from + "'");
        // The current setting is set directly. Each click adds or subtracts 0.01 and clamps, volts
        // to 0.00–30.80 and amps to 0.01–2.06, and an empty setting counts as 0. For example, amps
        // down from 0.00 sends 0.01.
        if (c.volts)
            st().voltsText = c.from;
        else
            st().ampsText = c.from;
        UpDown* spin = c.volts ? f()->UpDown1 : f()->UpDown2;
        if (c.up)
            clickUp(spin);
        else
            clickDown(spin);
        EXPECT_EQ(sent(), bytes(c.sent));
        const std::string value = std::string(c.sent).substr(2, std::string(c.sent).size() - 3);
        EXPECT_EQ(c.volts ? st().voltsText.str() : st().ampsText.str(), value);
        // The spin button's buddy field is back at "0" after every click.
        EXPECT_EQ(spin->buddy()->text(), "0") << "the spin button starts from 0 again";
    }
}

TEST_F(FrontPanelTest, FineAdjustmentShowsTheSettingInTheRegulatedReadout) {
    f()->UpDown1->setEnabled(true);
    f()->UpDown2->setEnabled(true);
    f()->Panel1->setText("reading");
    f()->Panel2->setText("reading");
    st().voltsText = "5.00";
    st().ampsText = "1.00";

    st().currentLimit = false; // voltage regulation: the volts readout shows the setting
    clickUp(f()->UpDown1);
    clickUp(f()->UpDown2);
    EXPECT_EQ(f()->Panel1->text(), "5.01");
    EXPECT_EQ(f()->Panel2->text(), "reading");

    st().currentLimit = true; // current limit: the amps readout shows the limit
    clickUp(f()->UpDown1);
    clickUp(f()->UpDown2);
    // Panel1 keeps 5.01 although 5.02 was sent: under current limit only the amps readout follows
    // the setting.
    EXPECT_EQ(f()->Panel1->text(), "5.01");
    EXPECT_EQ(f()->Panel2->text(), "1.02");
    EXPECT_EQ(sent(), bytes("v 5.01\ri 1.01\rv 5.02\ri 1.02\r"));
}

TEST_F(FrontPanelTest, SpinButtonsWorkOnlyInAManualRunAndTheNextStepOverwrites) {
    clickUp(f()->UpDown1);
    EXPECT_EQ(sent(), "") << "disabled while idle";

    // A manual run of three steps. The fine steps below start from the first step's 1.00 V and
    // 0.10 A.
    steps(3);
    runner().start(); // manual
    sent();
    clickUp(f()->UpDown1);
    clickUp(f()->UpDown1);
    clickDown(f()->UpDown2);
    EXPECT_EQ(sent(), bytes("v 1.01\rv 1.02\ri 0.09\r"));
    // The next step sends its own values and overwrites both fine-adjusted settings.
    runner().stepUp();
    EXPECT_EQ(sent(), bytes(step(2)));
    EXPECT_EQ(st().voltsText.str(), "2.00");
    EXPECT_EQ(st().ampsText.str(), "0.20");

    runner().stop();
    clickUp(f()->UpDown1);
    EXPECT_EQ(sent(), "") << "disabled again after Stop";

    // An automatic run leaves them disabled.
    chooseAuto();
    runner().start();
    sent();
    clickUp(f()->UpDown2);
    EXPECT_EQ(sent(), "");
}

TEST_F(FrontPanelTest, SendButtonsDuringRuns) {
    steps(2);
    runner().start(); // manual: the preset windows can send
    sent();
    voltsEntry()->setText("3");
    win().Form6->Button1->click();
    EXPECT_EQ(sent(), bytes("v 3\r"));
    runner().stop();

    chooseAuto();
    runner().start();
    sent();
    // An automatic run disables both Send buttons, and Stop enables them again.
    EXPECT_FALSE(win().Form6->Button1->isEnabled());
    EXPECT_FALSE(win().Form7->Button1->isEnabled());
    voltsEntry()->setText("3");
    win().Form6->Button1->click();
    EXPECT_EQ(sent(), "");
    runner().stop();
    EXPECT_TRUE(win().Form6->Button1->isEnabled());
}

} // namespace

namespace {

// Under a desktop locale with a decimal comma, "." stays the decimal point on the wire.
TEST_F(FrontPanelTest, DecimalCommaDesktopStillSendsAPoint) {
    // The current C locale name is copied before switching, because setlocale returns a pointer
    // the next call may overwrite.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE.UTF-8 locale (scripts/setup makes one)";
    // Qt's default locale is set to German as well, so both C and Qt formatting would use a
    // decimal comma.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    f()->UpDown1->setEnabled(true);
    voltsEntry()->setText("12.5");
    win().Form6->Button1->click();
    clickUp(f()->UpDown1);
    EXPECT_EQ(sent(), bytes("v 12.5\rv 12.51\r"));
    st().outputOn = false;
    st().currentLimit = false;
    serial.sim()->engine.setOutputOn(false);
    link().pollStatus();
    // After a status poll with the output off and no current limit, the volts readout shows the
    // setting as "12.51" with a point.
    EXPECT_EQ(f()->Panel1->text(), "12.51");
    // Both locales are restored, so later tests run under the saved C locale and Qt's C locale.
    std::setlocale(LC_ALL, old.c_str());
    QLocale::setDefault(QLocale::c());
}

} // namespace
