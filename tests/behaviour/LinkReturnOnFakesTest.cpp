// The link when the supply goes away and comes back, on fake views: what the supply
// receives while the program waits for it, the return without a user's action, the
// notice of an aborted run and the question about an output left on, another model.
#include "BehaviourFixture.h"
#include "SimPeer.h"

#include <algorithm>
#include <functional>

using namespace kadenzo;
using namespace kadenzo::test;

namespace {

using Calls = std::vector<std::string>;

const std::string kWaitingForIt = "No communication with PSU - waiting for it to return";
// The idle tick's exchange with a supply whose output is on, regulating the voltage.
const std::string kPollWithOutputOn = "out?\rm?\rout?\rm?\rio?\rv?\r";
const Calls kIdentifyCalls = {"PortReset",        "PortConfigure(1)", "PortWrite(\\r)",
                              "PortWrite(*idn?)", "PortWrite(\\r)",   "PortRead(40)"};

class LinkReturnOnFakes : public BehaviourFixture {
protected:
    // The bytes of one healthy idle tick with the supply as it is now (sent, then
    // forgotten by sent()).
    std::string idleTick() {
        link.Timer3Timer();
        return sent();
    }
    // The supply falls silent and one idle tick finds it so.
    void loseIt() {
        serial.muted = true;
        link.Timer3Timer();
        sent();
        serial.calls.clear();
    }
    bool told(LinkState s) const {
        return std::find(linkStates.begin(), linkStates.end(), s) != linkStates.end();
    }
};

TEST_F(LinkReturnOnFakes, WhileTheDeviceIsAbsentNothingIsOpenedOrSentAndItsReturnIsFound) {
    const std::string healthy = idleTick();
    loseIt();
    EXPECT_EQ(main.statusText, kWaitingForIt);
    EXPECT_EQ(main.volts, ". . .");
    EXPECT_EQ(linkStates.back(), LinkState::Lost);

    // The cable is pulled: the ticks only look whether the device is there.
    serial.existing.clear();
    serial.PortReset();
    serial.calls.clear();
    for (int tick = 0; tick < 3; ++tick) {
        link.Timer3Timer();
        EXPECT_TRUE(serial.calls.empty()) << serial.calls.front();
        EXPECT_EQ(main.statusText, kWaitingForIt);
        EXPECT_TRUE(c.Timer3.enabled());
    }

    // The device is back but the supply still silent: each tick asks only who is there.
    serial.existing = {1};
    for (int tick = 0; tick < 2; ++tick) {
        link.Timer3Timer();
        EXPECT_EQ(serial.calls, kIdentifyCalls);
        EXPECT_EQ(sent(), "\r*idn?\r");
        EXPECT_EQ(main.statusText, kWaitingForIt);
        serial.calls.clear();
    }
    EXPECT_TRUE(prompts.shown.empty());

    // It answers: identified, then the idle poll at once, in the same tick.
    serial.muted = false;
    link.Timer3Timer();
    EXPECT_EQ(sent(), "\r*idn?\r" + healthy);
    EXPECT_EQ(main.statusText, "Waiting");
    EXPECT_EQ(main.volts, "0.00");
    EXPECT_TRUE(presetVolts.sendEnabled);
    EXPECT_EQ(c.st.commsFault, 0);
    ASSERT_GE(linkStates.size(), 2u);
    EXPECT_EQ(linkStates[linkStates.size() - 2], LinkState::Reconnected);
    EXPECT_EQ(linkStates.back(), LinkState::Connected);
    // And from then on the plain idle poll.
    EXPECT_EQ(idleTick(), healthy);
}

TEST_F(LinkReturnOnFakes, WhileSuspendedNotEvenTheIdentificationGoesOut) {
    loseIt();
    comms.Button2Click(); // Suspend
    for (int tick = 0; tick < 3; ++tick)
        link.Timer3Timer();
    EXPECT_TRUE(serial.calls.empty());
    EXPECT_EQ(main.statusText, "Comms Suspended");

    // Resumed: the watch goes on, and says so again.
    comms.Button2Click();
    link.Timer3Timer();
    EXPECT_EQ(serial.calls, kIdentifyCalls);
    EXPECT_EQ(main.statusText, kWaitingForIt);
}

TEST_F(LinkReturnOnFakes, StartWhileWaitingAsksOnceAndLeavesTheWatchGoingOn) {
    steps(2);
    loseIt();
    main.startEnabled = false; // as Start leaves it while it starts
    start();
    EXPECT_EQ(sent(), "\r*idn?\r");
    EXPECT_EQ(main.statusText, "No PSU detected - Sequence aborted - waiting for it to return");
    EXPECT_TRUE(main.startEnabled);
    EXPECT_TRUE(c.Timer3.enabled());
    EXPECT_TRUE(starts.empty());
    // It answers: Start works at once, and the watch is over.
    serial.muted = false;
    start();
    EXPECT_EQ(c.st.stepIndex, 1);
    EXPECT_FALSE(link.waiting());
}

TEST_F(LinkReturnOnFakes, ChoosingAPortForgetsTheWatchAndNoPortSendsNothing) {
    loseIt();
    // The box emptied: no port chosen, nothing is sent anywhere.
    commsView.current = -1;
    commsView.typedText.clear();
    comms.comport_comboChange();
    serial.calls.clear();
    link.Timer3Timer();
    EXPECT_TRUE(serial.calls.empty());
    EXPECT_EQ(main.statusText, "No port chosen - Comms, Configure");
    EXPECT_TRUE(told(LinkState::NoPort));
    EXPECT_FALSE(link.waiting());
}

// The run of ten steps is muted at step 4 with the output on.
class AbortedRun : public LinkReturnOnFakes {
protected:
    void runToStepFourThenMute(bool autoOn) {
        steps(10);
        main.manual = false;
        main.autoOn = autoOn;
        start();
        runner.onStepTimer();
        runner.onStepTimer();
        ASSERT_EQ(c.st.stepIndex, 3);
        serial.muted = true;
        runner.onStepTimer(); // step 4 goes out, its poll meets silence
        sent();
    }
};

TEST_F(AbortedRun, TheNoticeSaysWhereAndWhatWasSentLast) {
    runToStepFourThenMute(true);
    EXPECT_EQ(main.notices, Calls{"Run aborted at step 4 of 10, pass 1 of 1: no communication "
                                  "with PSU. Last sent: 4.00 V, 0.40 A"});
    EXPECT_EQ(main.statusText,
              "Run aborted at step 4 of 10, pass 1 of 1 - waiting for the PSU to return");
    EXPECT_EQ(main.comment, "") << "the comment goes with the step";
    EXPECT_EQ(main.step, " ---");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].how, RunEnd::LinkLost);
    EXPECT_EQ(ends[0].step, 4);
    EXPECT_EQ(ends[0].steps, 10);
    EXPECT_EQ(ends[0].pass, 1);
    EXPECT_EQ(ends[0].passes, 1);
    EXPECT_EQ(ends[0].volts, "4.00");
    EXPECT_EQ(ends[0].amps, "0.40");
    // No run goes on by itself when the supply answers again.
    serial.muted = false;
    prompts.yesNo = {false};
    link.Timer3Timer();
    EXPECT_EQ(c.st.stepIndex, -1);
    EXPECT_FALSE(c.stepTimer.enabled());
}

TEST_F(AbortedRun, OnItsReturnTheUserIsAskedOnceAboutTheOutput) {
    struct Case {
        bool yes;
        std::string then;
    } cases[] = {{true, "OFF\r"}, {false, ""}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.yes ? "Yes" : "No");
        serial.sim()->engine.setOutputOn(false);
        serial.muted = false;
        prompts.clear();
        runToStepFourThenMute(true);
        link.Timer3Timer(); // still silent: nothing asked
        EXPECT_TRUE(prompts.shown.empty());
        sent();

        serial.muted = false;
        prompts.yesNo = {k.yes};
        link.Timer3Timer();
        EXPECT_EQ(prompts.shown,
                  Calls{"yesNo:The output is still on at 4.00 V, 0.40 A. Switch it off?"});
        // The identification, the idle poll of a supply with its output on, the settings
        // read back, then exactly the answer's bytes.
        EXPECT_EQ(sent(), "\r*idn?\r" + kPollWithOutputOn + "v?\ri?\r" + k.then);
        EXPECT_EQ(serial.sim()->engine.outputOn(), !k.yes);

        // Asked once.
        link.Timer3Timer();
        EXPECT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(sent().find("OFF"), std::string::npos);
    }
}

// The cable is pulled during step 4: step 5's writes fail, and its poll gets no reply
// (nor does the retry). Nothing counts step 5 as sent: the notice, the run's end, the
// settings told (the "Set" label) and the question on return name what the supply holds,
// and the question quotes the settings read back from it.
TEST_F(AbortedRun, AStepWhoseWritesFailedIsNotCountedAsSent) {
    std::vector<SettingSent> told;
    c.events.settingSent.subscribe([&](const SettingSent& e) { told.push_back(e); });
    steps(10);
    main.manual = false;
    main.autoOn = true;
    start();
    for (int tick = 0; tick < 3; ++tick)
        runner.onStepTimer();
    ASSERT_EQ(c.st.stepIndex, 4);
    ASSERT_EQ(told.size(), 8u);
    serial.existing.clear();
    serial.PortReset();
    sent();
    runner.onStepTimer();
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(c.st.stepIndex, -1);
    EXPECT_EQ(told.size(), 8u) << "told as sent: " << told.back().text;
    EXPECT_EQ(stepsApplied.back().step, 4);
    EXPECT_EQ(main.notices, Calls{"Run aborted at step 5 of 10, pass 1 of 1: no communication "
                                  "with PSU. Last sent: 4.00 V, 0.40 A"});
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].step, 5);
    EXPECT_EQ(ends[0].volts, "4.00");
    EXPECT_EQ(ends[0].amps, "0.40");

    // Plugged in again, the idle tick finds it, reads back what it holds and asks.
    serial.existing = {1};
    prompts.yesNo = {true};
    link.Timer3Timer();
    EXPECT_EQ(prompts.shown,
              Calls{"yesNo:The output is still on at 4.00 V, 0.40 A. Switch it off?"});
    EXPECT_EQ(sent(), "\r*idn?\r" + kPollWithOutputOn + "v?\ri?\rOFF\r");
    EXPECT_FALSE(serial.sim()->engine.outputOn());
}

// The question waits for its answer while the supply's side goes on: the idle poll runs
// and asks nothing more. An answer that comes back after the link was lost (and even
// found again) sends nothing and says so; the question is asked again, with what the
// supply holds then, once it answers.
TEST_F(AbortedRun, AnAnswerAfterTheLinkChangedSendsNothingAndTheQuestionComesAgain) {
    prompts.deferAnswers = true;
    runToStepFourThenMute(true);
    serial.muted = false;
    prompts.yesNo = {true, true};
    link.Timer3Timer();
    ASSERT_EQ(prompts.shown.size(), 1u);
    ASSERT_TRUE(link.outputQuestionOpen());
    sent();
    link.Timer3Timer();
    EXPECT_EQ(sent(), kPollWithOutputOn);
    EXPECT_EQ(prompts.shown.size(), 1u);

    serial.muted = true;
    link.Timer3Timer();
    serial.muted = false;
    serial.sim()->engine.setVoltage(7.5);
    link.Timer3Timer();
    ASSERT_EQ(main.statusText, "Waiting");
    sent();
    ASSERT_TRUE(prompts.answerNext());
    EXPECT_EQ(sent(), "");
    EXPECT_TRUE(serial.sim()->engine.outputOn());
    EXPECT_EQ(main.notices.back(),
              "The output was not switched off: the link to the PSU changed while the question "
              "was open. You are asked again when it answers");

    link.Timer3Timer();
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[1], "yesNo:The output is still on at 7.50 V, 0.40 A. Switch it off?");
    EXPECT_EQ(sent(), kPollWithOutputOn + "v?\ri?\r");
    ASSERT_TRUE(prompts.answerNext());
    EXPECT_EQ(sent(), "OFF\r");
    EXPECT_FALSE(serial.sim()->engine.outputOn());
}

// The user takes the supply over while the question is open (a start, ON/OFF): the
// answer Yes that comes back later sends nothing, and the question is not asked again.
TEST_F(AbortedRun, AnAnswerAfterTheUserTookTheSupplyOverSendsNothing) {
    struct Case {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"Start", [this] { start(); }},
        {"ON/OFF", [this] { panel.Button2Click(); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        runner.stop();
        serial.sim()->engine.setOutputOn(false);
        serial.muted = false;
        prompts.clear();
        main.notices.clear();
        prompts.deferAnswers = true;
        runToStepFourThenMute(true);
        main.manual = true;
        serial.muted = false;
        prompts.yesNo = {true};
        link.Timer3Timer();
        ASSERT_EQ(prompts.shown.size(), 1u);
        k.act();
        sent();
        ASSERT_TRUE(prompts.answerNext());
        EXPECT_EQ(sent(), "");
        EXPECT_EQ(main.notices.back(), "The output was not switched off: the PSU was taken over "
                                       "while the question was open");
        link.Timer3Timer();
        EXPECT_EQ(prompts.shown.size(), 1u);
    }
}

TEST_F(AbortedRun, NoQuestionWhenTheOutputWasOffOrIsOffOnReturn) {
    runToStepFourThenMute(false);
    serial.muted = false;
    link.Timer3Timer();
    EXPECT_TRUE(prompts.shown.empty());

    // On, but the supply was restarted meanwhile and came back with its output off.
    serial.muted = false;
    runToStepFourThenMute(true);
    serial.sim()->engine.setOutputOn(false);
    serial.muted = false;
    link.Timer3Timer();
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(main.statusText, "Waiting");
}

TEST_F(AbortedRun, StopWithAutoDcOffSwitchesOffAndSaysSo) {
    steps(10);
    main.manual = false;
    main.autoOn = true;
    main.autoOff = true;
    start();
    runner.onStepTimer();
    sent();
    runner.stop();
    EXPECT_EQ(sent(), "OFF\r");
    EXPECT_EQ(main.notices, Calls{"Run aborted at step 2 of 10, pass 1 of 1: stopped. Last sent: "
                                  "2.00 V, 0.20 A. The output was switched off"});
    EXPECT_EQ(main.statusText, "Sequence Aborted at step 2 of 10, pass 1 of 1");
    // Stop asks nothing later.
    link.Timer3Timer();
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(LinkReturnOnFakes, AnotherModelShowsNothingStaleAndWorksAgainWithTheRightOne) {
    steps(2);
    serial.sim()->engine.setOutputOn(true);
    EXPECT_EQ(idleTick(), kPollWithOutputOn);
    ASSERT_TRUE(main.outputLamp);
    ASSERT_NE(main.volts, ". . .");
    c.st.selectedModel = 2;
    editorView.ticks = main.ticks = {false, true, false};
    start();
    EXPECT_EQ(sent(), "\r*idn?\r");
    EXPECT_EQ(main.statusText,
              "Unit connected and sequence do not match: KM 417R found, VD 826R wanted");
    EXPECT_EQ(main.volts, ". . .");
    EXPECT_EQ(main.amps, ". . .");
    EXPECT_FALSE(main.outputLamp);
    EXPECT_FALSE(main.limitLamp);
    EXPECT_FALSE(presetVolts.sendEnabled);
    ASSERT_FALSE(linkStates.empty());
    EXPECT_EQ(linkStates.back(), LinkState::WrongModel);

    // Meanwhile: the idle tick asks only who is there, ON/OFF sends nothing.
    link.Timer3Timer();
    EXPECT_EQ(sent(), "\r*idn?\r");
    panel.Button2Click();
    EXPECT_EQ(sent(), "");

    // The right model chosen: asked at once, and the poll follows.
    editor.KM417R1Click();
    ASSERT_EQ(c.st.selectedModel, 1);
    EXPECT_EQ(sent(), "\r*idn?\r" + kPollWithOutputOn);
    EXPECT_EQ(main.statusText, "Waiting");
    EXPECT_TRUE(main.outputLamp);
    EXPECT_TRUE(presetVolts.sendEnabled);
    panel.Button2Click();
    EXPECT_EQ(sent(), "OFF\r");
    start();
    EXPECT_EQ(c.st.stepIndex, 1) << "Start works again";
}

TEST_F(LinkReturnOnFakes, TheSupplyChangingToTheSelectedModelEndsTheMismatch) {
    steps(2);
    c.st.selectedModel = 2;
    start();
    ASSERT_TRUE(link.wrongModel());
    serial.sim()->engine.setModel(sim::Model::VD826);
    sent();
    link.Timer3Timer();
    EXPECT_EQ(main.statusText, "Waiting");
    EXPECT_FALSE(link.wrongModel());
}

TEST_F(LinkReturnOnFakes, ASupplyOfAnotherModelThatFallsSilentIsWatchedForLikeAnyOther) {
    steps(2);
    c.st.selectedModel = 2;
    start();
    ASSERT_TRUE(link.wrongModel());
    serial.muted = true;
    link.Timer3Timer();
    EXPECT_EQ(main.statusText, kWaitingForIt);
    EXPECT_TRUE(link.waiting());
}

TEST_F(LinkReturnOnFakes, ASupplyOfAnotherModelThatIsUnpluggedIsWatchedForLikeAnyOther) {
    steps(2);
    c.st.selectedModel = 2;
    start();
    ASSERT_TRUE(link.wrongModel());
    serial.existing.clear();
    serial.calls.clear();
    link.Timer3Timer();
    EXPECT_TRUE(serial.calls.empty());
    EXPECT_EQ(main.statusText, kWaitingForIt);
    EXPECT_TRUE(link.waiting());
    EXPECT_EQ(linkStates.back(), LinkState::Lost);
}

TEST_F(LinkReturnOnFakes, TheFineAdjustmentSendsNothingAfterATimeOut) {
    steps(3);
    start(); // manual
    sent();
    serial.muted = true;
    link.Timer1Timer();
    ASSERT_EQ(c.st.stepIndex, -1);
    sent();
    serial.muted = false;
    main.fineVolts = "1";
    panel.Edit1Change();
    main.fineAmps = "-1";
    panel.Edit2Change();
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(main.fineVolts, "0");
    EXPECT_EQ(main.fineAmps, "0");
    EXPECT_EQ(main.controlSets.back(), ControlSet::LinkTimeout);
}

} // namespace
