// The link when the supply goes away and comes back, on fake views: what the supply
// receives while the program waits for it, the return without a user's action, the
// notice of an aborted run and the question about an output left on, another model.
#include "BehaviourFixture.h"
#include "SimPeer.h"

#include <algorithm>
#include <functional>
#include <optional>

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
        link.idlePoll();
        return sent();
    }
    // The supply falls silent and one idle tick finds it so.
    void loseIt() {
        serial.muted = true;
        link.idlePoll();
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
        link.idlePoll();
        EXPECT_TRUE(serial.calls.empty()) << serial.calls.front();
        EXPECT_EQ(main.statusText, kWaitingForIt);
        EXPECT_TRUE(c.idlePollTimer.enabled());
    }

    // The device is back but the supply still silent: each tick asks only who is there.
    serial.existing = {1};
    for (int tick = 0; tick < 2; ++tick) {
        link.idlePoll();
        EXPECT_EQ(serial.calls, kIdentifyCalls);
        EXPECT_EQ(sent(), "\r*idn?\r");
        EXPECT_EQ(main.statusText, kWaitingForIt);
        serial.calls.clear();
    }
    EXPECT_TRUE(prompts.shown.empty());

    // It answers: identified, then the idle poll at once, in the same tick.
    serial.muted = false;
    link.idlePoll();
    EXPECT_EQ(sent(), "\r*idn?\r" + healthy);
    EXPECT_EQ(main.statusText, "Waiting");
    EXPECT_EQ(main.volts, "0.00");
    EXPECT_TRUE(presetVolts.sendEnabled);
    EXPECT_FALSE(session.fault());
    ASSERT_GE(linkStates.size(), 2u);
    EXPECT_EQ(linkStates[linkStates.size() - 2], LinkState::Reconnected);
    EXPECT_EQ(linkStates.back(), LinkState::Connected);
    // And from then on the plain idle poll.
    EXPECT_EQ(idleTick(), healthy);
}

TEST_F(LinkReturnOnFakes, WhileSuspendedNotEvenTheIdentificationGoesOut) {
    loseIt();
    comms.toggleSuspend(); // Suspend
    for (int tick = 0; tick < 3; ++tick)
        link.idlePoll();
    EXPECT_TRUE(serial.calls.empty());
    EXPECT_EQ(main.statusText, "Comms Suspended");

    // Resumed: the watch goes on, and says so again.
    comms.toggleSuspend();
    link.idlePoll();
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
    EXPECT_TRUE(c.idlePollTimer.enabled());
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
    comms.choosePort();
    serial.calls.clear();
    link.idlePoll();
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
    link.idlePoll();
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
        link.idlePoll(); // still silent: nothing asked
        EXPECT_TRUE(prompts.shown.empty());
        sent();

        serial.muted = false;
        prompts.yesNo = {k.yes};
        link.idlePoll();
        EXPECT_EQ(prompts.shown,
                  Calls{"yesNo:The output is still on at 4.00 V, 0.40 A. Switch it off?"});
        // The identification, the idle poll of a supply with its output on, the settings
        // read back, then exactly the answer's bytes.
        EXPECT_EQ(sent(), "\r*idn?\r" + kPollWithOutputOn + "v?\ri?\r" + k.then);
        EXPECT_EQ(serial.sim()->engine.outputOn(), !k.yes);

        // Asked once.
        link.idlePoll();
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
    link.idlePoll();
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
    link.idlePoll();
    ASSERT_EQ(prompts.shown.size(), 1u);
    ASSERT_TRUE(link.outputQuestionOpen());
    sent();
    link.idlePoll();
    EXPECT_EQ(sent(), kPollWithOutputOn);
    EXPECT_EQ(prompts.shown.size(), 1u);

    serial.muted = true;
    link.idlePoll();
    serial.muted = false;
    serial.sim()->engine.setVoltage(7.5);
    link.idlePoll();
    ASSERT_EQ(main.statusText, "Waiting");
    sent();
    ASSERT_TRUE(prompts.answerNext());
    EXPECT_EQ(sent(), "");
    EXPECT_TRUE(serial.sim()->engine.outputOn());
    EXPECT_EQ(main.notices.back(),
              "The output was not switched off: the link to the PSU changed while the question "
              "was open. You are asked again when it answers");

    link.idlePoll();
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
        {"ON/OFF", [this] { panel.toggleOutput(); }},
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
        link.idlePoll();
        ASSERT_EQ(prompts.shown.size(), 1u);
        k.act();
        sent();
        ASSERT_TRUE(prompts.answerNext());
        EXPECT_EQ(sent(), "");
        EXPECT_EQ(main.notices.back(), "The output was not switched off: the PSU was taken over "
                                       "while the question was open");
        link.idlePoll();
        EXPECT_EQ(prompts.shown.size(), 1u);
    }
}

TEST_F(AbortedRun, NoQuestionWhenTheOutputWasOffOrIsOffOnReturn) {
    runToStepFourThenMute(false);
    serial.muted = false;
    link.idlePoll();
    EXPECT_TRUE(prompts.shown.empty());

    // On, but the supply was restarted meanwhile and came back with its output off.
    serial.muted = false;
    runToStepFourThenMute(true);
    serial.sim()->engine.setOutputOn(false);
    serial.muted = false;
    link.idlePoll();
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
    link.idlePoll();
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
    link.idlePoll();
    EXPECT_EQ(sent(), "\r*idn?\r");
    panel.toggleOutput();
    EXPECT_EQ(sent(), "");

    // The right model chosen: asked at once, and the poll follows.
    editor.selectModel(1);
    ASSERT_EQ(c.st.selectedModel, 1);
    EXPECT_EQ(sent(), "\r*idn?\r" + kPollWithOutputOn);
    EXPECT_EQ(main.statusText, "Waiting");
    EXPECT_TRUE(main.outputLamp);
    EXPECT_TRUE(presetVolts.sendEnabled);
    panel.toggleOutput();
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
    link.idlePoll();
    EXPECT_EQ(main.statusText, "Waiting");
    EXPECT_FALSE(link.wrongModel());
}

TEST_F(LinkReturnOnFakes, ASupplyOfAnotherModelThatFallsSilentIsWatchedForLikeAnyOther) {
    steps(2);
    c.st.selectedModel = 2;
    start();
    ASSERT_TRUE(link.wrongModel());
    serial.muted = true;
    link.idlePoll();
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
    link.idlePoll();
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
    link.manualPoll();
    ASSERT_EQ(c.st.stepIndex, -1);
    sent();
    serial.muted = false;
    main.fineVolts = "1";
    panel.trimVolts();
    main.fineAmps = "-1";
    panel.trimAmps();
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(main.fineVolts, "0");
    EXPECT_EQ(main.fineAmps, "0");
    EXPECT_EQ(main.controlSets.back(), ControlSet::LinkTimeout);
}

// --- the session and the presenter ------------------------------------------------------

TEST_F(LinkReturnOnFakes, TheSupplysSettingsAndOutputAreEachTheirCommandsWrites) {
    Supply& supply = session;
    const struct {
        std::function<bool()> call;
        Calls writes;
    } cases[] = {
        {[&] { return supply.setVolts(""); }, {"v ", "", "\r"}}, // an empty value is written
        {[&] { return supply.setVolts("12.50"); }, {"v ", "12.50", "\r"}},
        {[&] { return supply.setCurrentLimit("0.40"); }, {"i ", "0.40", "\r"}},
        {[&] { return supply.setOutput(true); }, {"ON", "\r"}},
        {[&] { return supply.setOutput(false); }, {"OFF", "\r"}},
    };
    for (const auto& k : cases) {
        serial.clearRecords();
        EXPECT_TRUE(k.call());
        EXPECT_EQ(serial.writes, k.writes);
    }
    // A write that fails: the setting does not count as sent.
    serial.open = false;
    EXPECT_FALSE(supply.setVolts("3.00"));
    EXPECT_EQ(c.st.sentVolts, "12.50");
}

TEST_F(LinkReturnOnFakes, AQueryGivesTheReplyOrNothingWhenNoneCame) {
    EXPECT_EQ(session.query("m?", 20), std::optional<std::string>("M: V\n"));
    EXPECT_FALSE(session.fault());
    serial.muted = true;
    EXPECT_EQ(session.query("m?", 20), std::nullopt);
    EXPECT_TRUE(session.fault());
    EXPECT_EQ(sent(), "m?\rm?\r");
}

TEST_F(LinkReturnOnFakes, AReadingReachesTheReadoutsAndTheEventsAlike) {
    serial.sim()->engine.setVoltage(24);
    serial.sim()->engine.setCurrentLimit(1.5);
    serial.sim()->engine.setLoad(10);
    serial.sim()->engine.setOutputOn(true);
    auto sameAsShown = [&](const SupplyStatus& s) {
        EXPECT_EQ(main.volts, s.voltsText);
        EXPECT_EQ(main.amps, s.ampsText);
        EXPECT_TRUE(s.outputValid && s.regulationValid);
        EXPECT_EQ(main.outputLamp, s.outputOn);
        EXPECT_EQ(main.limitLamp, s.regulation == Regulation::ConstantCurrent);
    };
    // The idle poll: current-limit regulation, the limit read back in place of a setting.
    link.idlePoll();
    ASSERT_EQ(readings.size(), 1u);
    sameAsShown(readings.back().status);
    EXPECT_TRUE(main.limitLamp);
    EXPECT_EQ(main.amps, "1.50");

    // A run's poll, then one that times out: nothing is published and nothing stale shown.
    steps(2);
    start(); // manual
    const size_t before = readings.size();
    link.pollStatus();
    ASSERT_EQ(readings.size(), before + 1);
    sameAsShown(readings.back().status);
    serial.muted = true;
    link.pollStatus();
    EXPECT_EQ(readings.size(), before + 1);
    EXPECT_EQ(main.volts, ". . .");
    EXPECT_FALSE(main.outputLamp);
}

TEST_F(LinkReturnOnFakes, ALinkLostInARunIsToldAndTheRunEndsAtItsStep) {
    std::vector<int32_t> lost;
    c.events.linkLost.subscribe([&](const LinkLost& e) { lost.push_back(e.step); });
    steps(3);
    start();         // manual: step 1
    runner.stepUp(); // "+": step 2
    serial.muted = true;
    link.manualPoll(); // asked twice, then lost
    EXPECT_EQ(lost, std::vector<int32_t>{2});
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].how, RunEnd::LinkLost);
    EXPECT_EQ(ends[0].step, 2);
    EXPECT_EQ(c.st.stepIndex, -1);
    // Lost outside a run: no run to end.
    link.idlePoll();
    EXPECT_EQ(lost.size(), 1u);
}

} // namespace
