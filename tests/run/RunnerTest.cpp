// The runner on the in-process fake supply: the exact bytes the supply receives and the
// control states after each event. Ticks are run by calling onStepTimer().
#include "RunFixture.h"
#include "sequence/SupplyModels.h"

#include <QTest>

using namespace kadenzo;
using namespace kadenzo::test;

namespace {

using AutoRun = RunFixture;
using ManualRun = RunFixture;
using RunStart = RunFixture;

// The status of a run ended by a time-out: where it stopped, and that the supply is
// watched for.
bool abortedByTimeOut(const std::string& status) {
    // Only the start and end of the text are checked, because the step number between them differs
    // from case to case: step 1 when start's own poll fails, step 2 or step 3 when a tick's poll
    // fails.
    return status.starts_with("Run aborted at step ") &&
           status.ends_with(" - waiting for the PSU to return");
}

// Traces an automatic run of three steps. Start sends the identification, step 1 and a poll. Each
// tick then advances stepIndex: 1 to 2, then 2 to 4, because the tick that reaches the last step
// sends it twice. The fourth tick finds the run past the last step and completes it.
TEST_F(AutoRun, ThreeStepsSendsEachStepOnceAndTheLastTwiceThenCompletes) {
    steps(3);
    chooseAuto();
    f()->CheckBox4->setChecked(true); // "Auto DC OFF"

    runner().start();
    // The identification is followed by a lone CR before step 1. The poll is kPollOff because
    // "Auto DC ON" is not ticked, so no "io?" is asked.
    EXPECT_EQ(sent(), bytes(kIdnBytes + "\r" + step(1) + kPollOff));
    EXPECT_EQ(status(), "Sequence Running");
    EXPECT_EQ(st().stepIndex, 1);
    EXPECT_EQ(runner().lastStep(), 3);
    EXPECT_EQ(f()->Edit4->text(), "1");
    EXPECT_EQ(f()->Edit9->text(), "step 1");
    EXPECT_EQ(f()->ProgressBar1->maximum(), 3);
    EXPECT_EQ(f()->ProgressBar1->value(), 1);
    EXPECT_EQ(table().currentRow(), 1);
    // The step time here comes from whatever Edit7 holds after restartWith. The timer interval is
    // compared with a 20 ms margin rather than exactly.
    EXPECT_EQ(runner().stepTime(), 100);
    EXPECT_NEAR(ctx().stepTimer.interval(), 100, 20);
    expectAutoRunning();

    runner().onStepTimer();
    EXPECT_EQ(sent(), bytes(step(2) + kPollOff));
    EXPECT_EQ(st().stepIndex, 2);
    EXPECT_EQ(f()->Edit4->text(), "2");
    EXPECT_EQ(f()->Edit9->text(), "step 2");
    EXPECT_EQ(table().currentRow(), 2);
    expectAutoRunning();

    runner().onStepTimer();
    // Step 3 goes out twice in one tick, each send with its poll. stepIndex jumps to 4, one past
    // lastStep, so the next tick can only end the run.
    EXPECT_EQ(sent(), bytes(step(3) + kPollOff + step(3) + kPollOff));
    EXPECT_EQ(st().stepIndex, 4);
    EXPECT_EQ(f()->ProgressBar1->value(), 3);
    expectAutoRunning();

    runner().onStepTimer();
    // With "Auto DC OFF" ticked, completion sends only "OFF\r". No step and no poll are sent with
    // it.
    EXPECT_EQ(sent(), bytes("OFF\r"));
    EXPECT_EQ(status(), "Sequence Complete");
    EXPECT_EQ(f()->Edit9->text(), "");
    EXPECT_EQ(f()->Panel1->text(), ". . .");
    EXPECT_EQ(f()->Panel2->text(), ". . .");
    EXPECT_FALSE(session().fault());
    EXPECT_TRUE(win().Form6->Button1->isEnabled());
    EXPECT_TRUE(win().Form2->Button2->isEnabled()) << "Delete comes back too";
    expectIdle();

    runner().onStepTimer(); // a tick left over from the ended run does nothing
    EXPECT_EQ(sent(), "");
    EXPECT_FALSE(ctx().stepTimer.enabled());
}

// Two passes over three steps. When the last step's ticks are done, the tick at 300 ms starts pass
// 2 with step 1 at once rather than spending an extra tick. "ON" is sent at start only.
TEST_F(AutoRun, TwoPassesRestartWithinTheTickAndSendOnOnlyOnce) {
    steps(3);
    chooseAuto();
    loop("2");
    f()->CheckBox3->setChecked(true); // "Auto DC ON"

    runner().start();
    // "Auto DC ON" puts "ON\r" between step 1 and its poll. From then on every poll also asks
    // "io?", which is why these ticks expect kPollOn.
    EXPECT_EQ(sent(), bytes(kIdnBytes + "\r" + step(1) + "ON\r" + kPollOn));
    EXPECT_EQ(status(), "Sequence Running:- Loop count = 1");
    // A pass count of 2 leaves one more pass after the current one, so loopsLeft is passes minus
    // one.
    EXPECT_EQ(runner().loopsLeft(), 1);

    runner().onStepTimer();
    EXPECT_EQ(sent(), bytes(step(2) + kPollOn));
    runner().onStepTimer();
    EXPECT_EQ(sent(), bytes(step(3) + kPollOn + step(3) + kPollOn));
    EXPECT_EQ(status(), "Sequence Running:- Loop count = 1");

    runner().onStepTimer(); // the tick at 300 ms: the second pass, step 1 at once
    // Pass 2 begins with step 1 but no second "ON\r", so the output is switched on once per run,
    // not once per pass.
    EXPECT_EQ(sent(), bytes(step(1) + kPollOn));
    EXPECT_EQ(status(), "Sequence Running:- Loop count = 2");
    EXPECT_EQ(runner().loopsLeft(), 0);
    EXPECT_EQ(st().stepIndex, 1);
    EXPECT_EQ(f()->Edit4->text(), "1");
    expectAutoRunning();

    runner().onStepTimer();
    EXPECT_EQ(sent(), bytes(step(2) + kPollOn));
    runner().onStepTimer();
    EXPECT_EQ(sent(), bytes(step(3) + kPollOn + step(3) + kPollOn));
    runner().onStepTimer(); // 600 ms: complete; no "OFF" without "Auto DC OFF"
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(status(), "Sequence Complete");
    expectIdle();
}

// With a single step, the pass count of 5 has no effect. The status keeps "Loop count = 1", the
// first tick sends step 1 twice and moves stepIndex to 2, and the next tick completes the run.
TEST_F(AutoRun, OneStepIgnoresThePassCount) {
    steps(1);
    chooseAuto();
    loop("5");

    runner().start();
    EXPECT_EQ(sent(), bytes(kIdnBytes + "\r" + step(1) + kPollOff));
    EXPECT_EQ(status(), "Sequence Running:- Loop count = 1");

    runner().onStepTimer();
    EXPECT_EQ(sent(), bytes(step(1) + kPollOff + step(1) + kPollOff));
    EXPECT_EQ(status(), "Sequence Running:- Loop count = 1");
    EXPECT_EQ(st().stepIndex, 2);
    expectAutoRunning();

    runner().onStepTimer();
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(status(), "Sequence Complete");
    expectIdle();
}

// An empty or "0" pass count is rewritten to "1" in Edit8, giving loopsLeft 0. "3" gives loopsLeft
// 2. With the loop box unticked, Edit8 is left as typed, loopsLeft is 0 and the status has no loop
// count.
TEST_F(RunStart, PassCountFromTheLoopFields) {
    struct Case {
        bool loop;
        const char* edit8;
        const char* edit8After;
        int loopsLeft;
        const char* status;
    } cases[] = {
        {true, "", "1", 0, "Sequence Running:- Loop count = 1"},
        {true, "0", "1", 0, "Sequence Running:- Loop count = 1"},
        {true, "3", "3", 2, "Sequence Running:- Loop count = 1"},
        {false, "7", "7", 0, "Sequence Running"},
    };
    steps(2);
    chooseAuto();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.loop ? "loop, " : "no loop, ") + "Edit8 '" + c.edit8 + "'");
        f()->CheckBox5->setChecked(c.loop);
        f()->Edit8->setText(c.edit8);
        // Each case starts from idle, because the stop at the end of the previous case returned
        // the window to idle.
        runner().start();
        EXPECT_EQ(f()->Edit8->text(), c.edit8After);
        EXPECT_EQ(runner().loopsLeft(), c.loopsLeft);
        EXPECT_EQ(status(), c.status);
        expectAutoRunning();
        // Stopping here lets the next case's start be accepted. A running window keeps the start
        // button disabled.
        runner().stop();
    }
}

// Step times below 100 ms or empty become "100" in Edit7 and a step time of 100. Larger values are
// kept exactly as typed.
TEST_F(RunStart, StepTimeFromEdit7) {
    struct Case {
        const char* edit7;
        const char* edit7After;
        int ms;
    } cases[] = {
        {"50", "100", 100},  {"", "100", 100},          {"100", "100", 100},
        {"250", "250", 250}, {"45000", "45000", 45000}, // beyond the spin button's range: used as
                                                        // typed
    };
    steps(2);
    chooseAuto();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("Edit7 '") + c.edit7 + "'");
        f()->Edit7->setText(c.edit7);
        runner().start();
        EXPECT_EQ(f()->Edit7->text(), c.edit7After);
        EXPECT_EQ(runner().stepTime(), c.ms);
        EXPECT_TRUE(ctx().stepTimer.enabled());
        EXPECT_NEAR(ctx().stepTimer.interval(), c.ms, 20);
        // A tick run by hand, long before it is due, holds the step one whole step time.
        runner().onStepTimer();
        // Even after a tick run early, the interval is about one step time again.
        EXPECT_NEAR(ctx().stepTimer.interval(), c.ms, 20);
        runner().stop();
    }
}

// Each number does not fit in 32 bits; 2147483648 is just past the largest signed 32-bit value.
// The check rejects it before the port is touched, in manual mode as in automatic mode.
TEST_F(RunStart, ANumberBeyondThirtyTwoBitsRefusesTheStartAndSendsNothing) {
    steps(2);
    struct Case {
        const char* name;
        bool autoMode;
        const char* edit7;
        const char* edit8;
        const char* message;
    } cases[] = {
        {"pass count", false, "100", "99999999999", "'99999999999' is not a valid integer value"},
        {"pass count, Auto", true, "100", "2147483648",
         "'2147483648' is not a valid integer value"},
        {"step time", true, "4294967396", "1", "'4294967396' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.autoMode)
            chooseAuto();
        else
            runner().chooseManual();
        loop(c.edit8);
        f()->Edit7->setText(c.edit7);
        // Each case clears the recorded prompts and port calls, so it sees only what its own start
        // did.
        prompts.clear();
        serial.clearRecords();
        runner().start();
        // The refusal shows up as a single prompt with the "exception:" prefix and the conversion
        // message naming the text.
        EXPECT_EQ(prompts.shown, std::vector<std::string>{std::string("exception:") + c.message});
        EXPECT_TRUE(serial.calls.empty()) << "the port is not even reset";
        EXPECT_TRUE(f()->Button8->isEnabled());
        EXPECT_TRUE(ctx().idlePollTimer.enabled()) << "the idle poll goes on";
        expectIdle();
    }
}

// The idle poll is switched off first. expectIdle then requires it on, so the test shows that the
// refused start arms the idle poll again.
TEST_F(RunStart, CommsSuspendedOnlySaysSo) {
    session().setSuspended(true);
    ctx().idlePollTimer.setEnabled(false);
    runner().start();
    EXPECT_EQ(status(), "Comms Suspended");
    EXPECT_TRUE(serial.calls.empty());
    EXPECT_TRUE(f()->Button8->isEnabled());
    expectIdle();
}

// With the supply reporting the other model, start sends only the identification and then stops.
// The status names both models and the session records a fault.
TEST_F(RunStart, AnotherModelIsRefusedAfterOnlyTheIdentification) {
    supply().setModel(sim::Model::VD826);
    ctx().idlePollTimer.setEnabled(true);
    for (bool autoMode : {true, false}) {
        SCOPED_TRACE(autoMode ? "Auto" : "Manual");
        if (autoMode)
            chooseAuto();
        else
            runner().chooseManual();
        // Button2 is disabled beforehand, so its later state shows which start enables it: the
        // automatic one does, the manual one does not.
        f()->Button2->setEnabled(false);
        runner().start();
        EXPECT_EQ(sent(), bytes(kIdnBytes));
        EXPECT_EQ(status(),
                  "Unit connected and sequence do not match: VD 826R found, KM 417R wanted");
        EXPECT_TRUE(session().fault());
        EXPECT_EQ(st().stepIndex, -1);
        EXPECT_TRUE(f()->Button8->isEnabled());
        EXPECT_EQ(f()->Button2->isEnabled(), autoMode) << "the automatic start enables ON/OFF";
        EXPECT_TRUE(ctx().idlePollTimer.enabled()) << "the idle poll asks again who is there";
        EXPECT_FALSE(ctx().manualPollTimer.enabled());
        EXPECT_FALSE(ctx().stepTimer.enabled());
        EXPECT_FALSE(f()->Button5->isEnabled());
        EXPECT_TRUE(f()->File1->menuAction()->isEnabled());
    }
}

// restartWith("3,1,0") sets the first field to 3 where SetUp uses 1. With that setting, whichever
// of the two simulated models answers, the start is refused after the identification and stepIndex
// stays -1.
TEST_F(RunStart, ModelThreeNeverStarts) {
    restartWith("3,1,0");
    for (sim::Model model : {sim::Model::KM417, sim::Model::VD826}) {
        supply().setModel(model);
        for (bool autoMode : {true, false}) {
            SCOPED_TRACE(std::string(sim::modelName(model)) + (autoMode ? ", Auto" : ", Manual"));
            if (autoMode)
                chooseAuto();
            else
                runner().chooseManual();
            runner().start();
            EXPECT_EQ(sent(), bytes(kIdnBytes));
            EXPECT_EQ(status(), "Unit connected and sequence do not match: " +
                                    std::string(sim::modelName(model)) + " found, ZN 826R wanted");
            EXPECT_EQ(st().stepIndex, -1);
            EXPECT_TRUE(f()->Button8->isEnabled());
        }
    }
}

// A muted link gives the identification no reply. Start gives up after sending it, connectedModel
// stays 0 and the window is left idle.
TEST_F(RunStart, NoReplyToTheIdentification) {
    chooseAuto();
    serial.muted = true;
    runner().start();
    EXPECT_EQ(sent(), bytes(kIdnBytes));
    EXPECT_EQ(status(), "No PSU detected - Sequence aborted - waiting for it to return");
    EXPECT_EQ(st().connectedModel, 0);
    expectIdle();
}

// Stop after one tick, while step 2 of 3 is running. The status gives the step, the step count and
// the pass.
TEST_F(AutoRun, StopSendsNothingAndReturnsToIdle) {
    steps(3);
    chooseAuto();
    f()->CheckBox4->setChecked(false);
    runner().start();
    runner().onStepTimer();
    // The bytes of start and of the first tick are discarded, so the next sent() holds only what
    // Stop sent.
    sent();

    runner().stop();
    EXPECT_EQ(sent(), "") << "no \"OFF\" on Stop without Auto DC OFF";
    EXPECT_EQ(status(), "Sequence Aborted at step 2 of 3, pass 1 of 1");
    EXPECT_EQ(f()->Edit9->text(), "");
    EXPECT_EQ(f()->Panel1->text(), ". . .");
    EXPECT_EQ(f()->Panel2->text(), ". . .");
    EXPECT_FALSE(session().fault());
    EXPECT_TRUE(win().Form6->Button1->isEnabled());
    EXPECT_TRUE(f()->Edit7->isEnabled()) << "Auto is chosen";
    expectIdle();

    runner().onStepTimer();
    EXPECT_EQ(sent(), "");
}

// The link times out in the poll after a step: the tick sends nothing more, the run is
// over with stepIndex -1 and no timer of the run is armed again.
TEST_F(AutoRun, ATimeOutInsideATickEndsTheRunThere) {
    // In both cases a silent tick follows healthy ones. It sends a step and then asks "out?" twice
    // before the run is aborted.
    struct Case {
        const char* name;
        int steps;
        int ticksBefore; // healthy ticks before the silent one
        std::string silentTick;
    } cases[] = {
        // The query is asked once more before the link counts as lost.
        {"poll after step 2 of five", 5, 0, step(2) + "out?\rout?\r"},
        {"poll after the last step's first send", 3, 1, step(3) + "out?\rout?\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case restarts the program, because the previous case left a timed-out run and a
        // muted link behind.
        restartWith("1,1,0");
        steps(c.steps);
        chooseAuto();
        f()->CheckBox4->setChecked(true);
        runner().start();
        for (int i = 0; i < c.ticksBefore; ++i)
            runner().onStepTimer();
        sent();

        // The link is muted only after the healthy ticks' bytes are cleared, so the silent tick is
        // the only one without replies.
        serial.muted = true;
        runner().onStepTimer();
        EXPECT_EQ(sent(), bytes(c.silentTick)) << "nothing after the failed exchange";
        EXPECT_TRUE(abortedByTimeOut(status())) << status();
        EXPECT_EQ(st().stepIndex, -1);
        EXPECT_FALSE(ctx().stepTimer.enabled());
        EXPECT_FALSE(ctx().manualPollTimer.enabled());
        // Unlike Stop, a time-out leaves Form6's Button1 disabled.
        EXPECT_FALSE(win().Form6->Button1->isEnabled());
        EXPECT_TRUE(f()->Button8->isEnabled());
        EXPECT_TRUE(f()->CheckBox5->isEnabled());
        EXPECT_TRUE(win().Form2->StringGrid1->isEnabled());
        EXPECT_TRUE(ctx().idlePollTimer.enabled());

        // The link is unmuted so a leftover tick would get replies. It still sends nothing,
        // because stepIndex is -1.
        serial.muted = false;
        runner().onStepTimer(); // no further tick does anything
        EXPECT_EQ(sent(), "");
        EXPECT_EQ(st().stepIndex, -1);
    }
}

// The time-out comes in the poll that start itself sends after step 1, in manual and in automatic
// mode.
TEST_F(RunStart, ATimeOutInTheFirstStepsPollLeavesTheWindowIdle) {
    for (bool autoMode : {true, false}) {
        SCOPED_TRACE(autoMode ? "Auto" : "Manual");
        restartWith("1,1,0");
        steps(3);
        if (autoMode)
            chooseAuto();
        // The supply identifies itself, then falls silent.
        auto answer = serial.peer;
        // The wrapper passes each chunk to the saved peer and mutes the link once the poll's
        // "out?" arrives. It captures serial by reference, so it must not outlive this iteration.
        serial.peer = [&](std::string_view chunk, std::string& reply) {
            answer(chunk, reply);
            if (chunk == "out?")
                serial.muted = true;
        };
        runner().start();
        // The plain peer is put back right after start, so the leftover tick and the next case use
        // it.
        serial.peer = answer;
        EXPECT_EQ(sent(), bytes(kIdnBytes + "\r" + step(1) + "out?\rout?\r"));
        EXPECT_TRUE(abortedByTimeOut(status())) << status();
        EXPECT_EQ(st().stepIndex, -1);
        EXPECT_FALSE(ctx().manualPollTimer.enabled());
        EXPECT_FALSE(ctx().stepTimer.enabled());
        EXPECT_TRUE(ctx().idlePollTimer.enabled());
        EXPECT_TRUE(f()->Button8->isEnabled());
        EXPECT_FALSE(f()->Button5->isEnabled());
        EXPECT_TRUE(f()->File1->menuAction()->isEnabled()) << "nothing was locked";
        EXPECT_TRUE(win().Form2->StringGrid1->isEnabled());
        EXPECT_TRUE(win().Form3->isEnabled());
        EXPECT_TRUE(f()->RadioButton1->isEnabled());
        serial.muted = false;
        runner().onStepTimer();
        EXPECT_EQ(sent(), "");
    }
}

// Moving the grid's current row checks the cell it leaves; a value above the limit
// brings a message box, whose own event loop delivers a step tick that falls due
// meanwhile. Start refuses such a table, but should a box open inside a tick all the
// same, the tick that falls due must not run inside the one that showed the box: it
// comes once, right after it, so the supply gets every step whole and in order.
TEST_F(AutoRun, ATickDueWhileAMessageBoxIsOpenComesAfterTheTick) {
    // Four steps, with the run moved on to step 2 before the table is edited.
    steps(4);
    chooseAuto();
    runner().start();
    runner().onStepTimer(); // step 2
    sent();
    // Step 2's volts cell gets a value over model 1's 30.80 V limit while step 2 is running.
    table().setCell(VoltsColumn, 2, "40.00"); // above model 1's limit

    // The box shown when step 2's cell is left: a tick falls due while it is open.
    auto leave = std::move(table().onCurrentCellChanging);
    int boxes = 0;
    table().onCurrentCellChanging = [&](CellPos from, CellPos to) {
        leave(from, to);
        // A nested tick runs only when the count of "value exceeds" prompts has grown past the
        // boxes seen so far. So exactly one tick falls due per box, even though that tick moves
        // the current row again.
        if (prompts.count(std::string("error:") + kTextValueExceeds + " (30.80 V)") > boxes) {
            ++boxes;
            runner().onStepTimer();
        }
    };
    // This tick moves from step 2 to step 3, which checks the cell being left, shows the box and,
    // through the wrapper, fires the nested tick.
    runner().onStepTimer();
    // The original handler is restored so later row moves run without the nested tick.
    table().onCurrentCellChanging = std::move(leave);

    EXPECT_EQ(boxes, 1);
    // The check replaced the rejected volts text with "0.00".
    EXPECT_EQ(table().cell(VoltsColumn, 2), "0.00");
    // Step 3 whole, then the tick that fell due: step 4 twice.
    EXPECT_EQ(sent(), bytes(step(3) + kPollOff + step(4) + kPollOff + step(4) + kPollOff));
    // stepIndex 5 is lastStep 4 plus one, as after any tick that sent the last step twice. The
    // next tick completes the run.
    EXPECT_EQ(st().stepIndex, 5);
    EXPECT_EQ(table().currentRow(), 4);
    expectAutoRunning();
    runner().onStepTimer();
    EXPECT_EQ(status(), "Sequence Complete");
    expectIdle();
}

// Start checks every step before anything is sent: one message names the steps whose
// Volts or I Limit text the supply must not get, and the supply receives no byte.
TEST_F(RunStart, StepsThatAreNoNumbersWithinTheLimitsRefuseTheStartAndSendNothing) {
    // Each case lists the steps that must be refused and the start of the message naming them. In
    // the seven-step case, steps 1, 2, 4, 5, 6 and 7 fail and step 3 is within the limits; five
    // are named and the seventh is counted as "1 more".
    struct Case {
        std::vector<StepTexts> steps;
        std::string named;
    } cases[] = {
        {{{"1.00", "0.10", ""}, {"99.00", "9.99", ""}}, "step 2 holds"},
        {{{"nan", "0.10", ""}, {"inf", "0.10", ""}, {"-5", "0.10", ""}, {"1e308", "0.10", ""}},
         "steps 1, 2, 3 and 4 hold"},
        {{{"1.00", std::string("0.1\0", 4), ""}, {std::string(159, '1'), "0.10", ""}},
         "steps 1 and 2 hold"},
        {{{"00000001.5", "0.50", "longer than nine characters"}}, "step 1 holds"},
        {{{"30.81", "0.10", ""},
          {"1.00", "2.07", ""},
          {"0.00", "0.01", ""},
          {"x", "1", ""},
          {"1", "", ""},
          {"5.0.0", "1", ""},
          {"1", "1 ", ""}},
         "steps 1, 2, 4, 5, 6 and 1 more hold"},
    };
    // Every table is tried first in manual mode, then in automatic mode.
    for (bool automatic : {false, true}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(k.named + (automatic ? ", auto" : ", manual"));
            table().replaceSteps(k.steps);
            if (automatic)
                chooseAuto();
            else
                runner().chooseManual();
            // Leftover bytes are discarded, so the check on sent() shows this start alone sent
            // nothing.
            sent();
            prompts.clear();
            runner().start();
            EXPECT_EQ(sent(), "") << "nothing reaches the supply";
            ASSERT_EQ(prompts.shown.size(), 1u);
            EXPECT_TRUE(prompts.shown[0].starts_with("error:Sequence not started: " + k.named))
                << prompts.shown[0];
            // The message also states model 1's limits: 30.80 V and 2.06 A.
            EXPECT_NE(prompts.shown[0].find("(Volts 0 to 30.80, I Limit 0 to 2.06)"),
                      std::string::npos);
            expectIdle();
        }
    }
    // The hidden start buttons check the table too.
    f()->Button6->setEnabled(true);
    f()->Button7->setEnabled(true);
    prompts.clear();
    runner().startManualRun();
    runner().startAutoRun();
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(prompts.shown.size(), 2u);
    expectIdle();

    // Corrected, the same table starts, and its texts are sent as they stand.
    table().replaceSteps({{"5", "1", ""}, {"30.80", "2.06", ""}});
    prompts.clear();
    runner().start();
    EXPECT_EQ(prompts.shown, std::vector<std::string>{});
    EXPECT_EQ(sent(), bytes(kIdnBytes + "\r" + stepBytes("5", "1") + kPollOff));
    runner().onStepTimer();
    const std::string last = stepBytes("30.80", "2.06") + kPollOff;
    EXPECT_EQ(sent(), bytes(last + last)) << "the last step, twice as ever";
    EXPECT_EQ(prompts.shown, std::vector<std::string>{}) << "no box inside a tick";
}

// Button7 is enabled by hand. startAutoRun then starts at once with the same bytes as start,
// disables both hidden buttons for the run, and Stop enables them again.
TEST_F(AutoRun, HiddenAutoStepButtonStartsDirectly) {
    steps(2);
    chooseAuto();
    f()->Button7->setEnabled(true);
    runner().startAutoRun();
    EXPECT_EQ(sent(), bytes(kIdnBytes + "\r" + step(1) + kPollOff));
    expectAutoRunning();
    EXPECT_FALSE(f()->Button6->isEnabled());
    EXPECT_FALSE(f()->Button7->isEnabled());
    runner().stop();
    EXPECT_TRUE(f()->Button6->isEnabled());
    EXPECT_TRUE(f()->Button7->isEnabled());
}

TEST_F(RunStart, ModeChoiceAndTheStepTimeUnit) {
    EXPECT_TRUE(f()->RadioButton1->isChecked());
    // At start-up Manual is chosen, yet the "ms" label is still shown. Only an explicit choice of
    // Manual hides it.
    EXPECT_FALSE(f()->Label3->isHidden()) << "at start-up \"ms\" is shown";
    EXPECT_FALSE(f()->Edit7->isEnabled());

    chooseAuto();
    EXPECT_TRUE(f()->RadioButton2->isChecked());
    EXPECT_TRUE(f()->Edit7->isEnabled());
    EXPECT_TRUE(f()->UpDown3->isEnabled());

    runner().chooseManual();
    EXPECT_TRUE(f()->RadioButton1->isChecked());
    EXPECT_FALSE(f()->RadioButton2->isChecked());
    EXPECT_FALSE(f()->Edit7->isEnabled());
    EXPECT_FALSE(f()->UpDown3->isEnabled());
    EXPECT_TRUE(f()->Label3->isHidden());

    // The real radio button: Auto brings "ms" back with the step time.
    f()->RadioButton2->click();
    EXPECT_TRUE(f()->RadioButton2->isChecked());
    EXPECT_TRUE(f()->Edit7->isEnabled());
    EXPECT_FALSE(f()->Label3->isHidden());
}

// The step time and pass count fields keep only digits and have no length limit. digitsOnly lets
// digits and backspace (8) through unchanged and turns every other key into 0. Each key is tried
// twice, so the result does not depend on an earlier call.
TEST_F(RunStart, StepTimeAndPassCountTakeOnlyDigits) {
    chooseAuto();
    for (QLineEdit* e : {f()->Edit7, f()->Edit8}) {
        e->clear();
        QTest::keyClicks(e, "1a2-3.4 5+e");
        EXPECT_EQ(e->text(), "12345");
        QTest::keyClick(e, Qt::Key_Backspace);
        EXPECT_EQ(e->text(), "1234");
        QTest::keyClicks(e, "999999"); // no maximum length
        EXPECT_EQ(e->text(), "1234999999");
    }
    for (char16_t key : {u'0', u'9', char16_t(8)}) {
        char16_t k = key;
        runner().digitsOnly(k);
        EXPECT_EQ(k, key);
        k = key;
        runner().digitsOnly(k);
        EXPECT_EQ(k, key);
    }
    for (char16_t key : {u'.', u'-', u'a', char16_t(13), char16_t(27), u' '}) {
        char16_t k = key;
        runner().digitsOnly(k);
        EXPECT_EQ(k, 0);
        k = key;
        runner().digitsOnly(k);
        EXPECT_EQ(k, 0);
    }
}

// A manual run of three steps driven by "+". Each stepUp sends only the next step, and the polls
// come from manualPollTimer. Unlike the automatic run, the last step is sent once, and the "+"
// after it completes the run.
TEST_F(ManualRun, PlusWalksTheStepsAndCompletes) {
    steps(3);
    f()->CheckBox4->setChecked(true);

    runner().start();
    EXPECT_EQ(sent(), bytes(kIdnBytes + "\r" + step(1) + kPollOff));
    EXPECT_EQ(status(), "Sequence Running");
    EXPECT_EQ(f()->Edit9->text(), "step 1");
    EXPECT_FALSE(f()->Button4->isEnabled()) << "\"-\" waits for the first \"+\"";
    expectManualRunning();

    runner().stepUp();
    EXPECT_EQ(sent(), bytes(step(2))) << "no poll: the next manualPollTimer tick polls";
    EXPECT_EQ(st().stepIndex, 2);
    EXPECT_EQ(f()->Edit4->text(), "2");
    EXPECT_EQ(f()->Edit9->text(), "step 2");
    EXPECT_TRUE(f()->Button4->isEnabled());
    expectManualRunning();

    runner().stepUp();
    EXPECT_EQ(sent(), bytes(step(3)));
    expectManualRunning();

    runner().stepUp();
    EXPECT_EQ(sent(), bytes("OFF\r"));
    EXPECT_EQ(status(), "Sequence Complete");
    EXPECT_EQ(f()->Edit9->text(), "");
    EXPECT_EQ(f()->Panel1->text(), ". . .");
    EXPECT_FALSE(f()->UpDown1->isEnabled());
    EXPECT_FALSE(f()->UpDown2->isEnabled());
    expectIdle();

    // The buttons are off now; even a press that came anyway sends nothing.
    runner().stepUp();
    runner().stepDown();
    EXPECT_EQ(sent(), "");
    EXPECT_FALSE(ctx().manualPollTimer.enabled());
}

// "-" moves back one step and sends it. At step 1 it does nothing, and it never goes back from
// pass 2 into pass 1.
TEST_F(ManualRun, MinusNeverLeavesThePass) {
    steps(3);
    loop("2");
    runner().start();
    sent();

    runner().stepUp(); // step 2
    runner().stepDown();
    EXPECT_EQ(sent(), bytes(step(2) + step(1)));
    EXPECT_EQ(st().stepIndex, 1);
    EXPECT_TRUE(f()->Button4->isEnabled());
    EXPECT_TRUE(ctx().manualPollTimer.enabled());
    runner().stepDown();
    EXPECT_EQ(sent(), "") << "no wrap to the last step";
    EXPECT_EQ(st().stepIndex, 1);

    runner().stepUp();
    runner().stepUp();
    EXPECT_EQ(sent(), bytes(step(2) + step(3)));
    // "+" past step 3 starts pass 2 with step 1, and loopsLeft drops to 0.
    runner().stepUp(); // past the last step: the second pass
    EXPECT_EQ(sent(), bytes(step(1)));
    EXPECT_EQ(status(), "Sequence Running:- Loop count = 2");
    EXPECT_EQ(runner().loopsLeft(), 0);
    runner().stepDown();
    EXPECT_EQ(sent(), "") << "no way back into the first pass";
    EXPECT_EQ(st().stepIndex, 1);

    runner().stepUp();
    runner().stepUp();
    EXPECT_EQ(sent(), bytes(step(2) + step(3)));
    expectManualRunning();
    // Past the last step of the last pass the run completes. No "OFF" is sent because "Auto DC
    // OFF" is not ticked.
    runner().stepUp();
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(status(), "Sequence Complete");
    expectIdle();
}

// A single step over three passes. Each "+" resends step 1 and moves to the next pass; "ON" goes
// out only at start, and the third "+" completes the run.
TEST_F(ManualRun, OneStepIsRepeatedOncePerPassAndOnGoesOutOnce) {
    steps(1);
    loop("3");
    f()->CheckBox3->setChecked(true);
    runner().start();
    EXPECT_EQ(sent(), bytes(kIdnBytes + "\r" + step(1) + "ON\r" + kPollOn));

    runner().stepUp();
    EXPECT_EQ(sent(), bytes(step(1)));
    EXPECT_EQ(status(), "Sequence Running:- Loop count = 2");
    runner().stepUp();
    EXPECT_EQ(sent(), bytes(step(1)));
    EXPECT_EQ(status(), "Sequence Running:- Loop count = 3");
    expectManualRunning();
    runner().stepUp();
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(status(), "Sequence Complete");
    expectIdle();
}

TEST_F(ManualRun, StopAndTheRunsOwnPoll) {
    steps(3);
    f()->CheckBox4->setChecked(true);
    runner().start();
    runner().stepUp();
    sent();

    // A manual poll sends kPollOff and leaves its timer running.
    link().manualPoll(); // the 333 ms poll of the run
    EXPECT_EQ(sent(), bytes(kPollOff));
    EXPECT_TRUE(ctx().manualPollTimer.enabled());

    // "Auto DC OFF" is ticked: Stop switches the output off, as the end of the run would.
    runner().stop();
    EXPECT_EQ(sent(), bytes("OFF\r"));
    EXPECT_EQ(status(), "Sequence Aborted at step 2 of 3, pass 1 of 1");
    EXPECT_FALSE(f()->UpDown1->isEnabled());
    expectIdle();
}

// With the link muted, the manual poll asks "out?" twice and the run is aborted. "+" and "-" are
// disabled, and a later stepUp sends nothing.
TEST_F(ManualRun, ATimeOutInThePollEndsTheRun) {
    steps(3);
    runner().start();
    sent();
    serial.muted = true;
    link().manualPoll();
    EXPECT_EQ(sent(), bytes("out?\rout?\r"));
    EXPECT_TRUE(abortedByTimeOut(status())) << status();
    EXPECT_EQ(st().stepIndex, -1);
    EXPECT_FALSE(ctx().manualPollTimer.enabled());
    EXPECT_FALSE(f()->Button3->isEnabled());
    EXPECT_FALSE(f()->Button4->isEnabled());
    EXPECT_TRUE(f()->Button8->isEnabled());
    runner().stepUp();
    EXPECT_EQ(sent(), "");
    EXPECT_FALSE(ctx().manualPollTimer.enabled());
}

// startManualRun from idle in Manual mode sends the same bytes as start and leaves the manual-run
// controls on.
TEST_F(ManualRun, HiddenManualStepButtonStartsDirectly) {
    steps(2);
    runner().startManualRun();
    EXPECT_EQ(sent(), bytes(kIdnBytes + "\r" + step(1) + kPollOff));
    expectManualRunning();
}

} // namespace

// Comments are 8-bit text; the running step's comment shows each byte as its character.
TEST_F(ManualRun, ShowsAnEightBitCommentAsItsCharacters) {
    steps(1);
    // The literal is split after each hex escape because "\xFC" followed by "f", or "\xB5"
    // followed by "A", would otherwise be read as one longer hex escape.
    table().setCell(CommentColumn, 1,
                    "Pr\xFC"
                    "fung 5 \xB5"
                    "A");
    runner().start();
    // Each byte becomes the character with the same code, so the comment is not decoded as UTF-8.
    EXPECT_EQ(f()->Edit9->text(), QString::fromUtf8("Prüfung 5 µA"));
}
