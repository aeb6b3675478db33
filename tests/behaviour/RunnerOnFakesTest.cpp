// The runner, the link and the front panel on fake views: no window is made. What the
// supply receives, what the views are told and what the behaviour publishes.
#include "BehaviourFixture.h"
#include "SimPeer.h"
#include "sequence/SupplyModels.h"

#include <QCoreApplication>

using namespace kadenzo;
using namespace kadenzo::test;

namespace {

// The bytes one step sends: volts as i.00 and amps as 0.i0, each ended by CR, so step 2 is "v
// 2.00\ri 0.20\r".
std::string stepBytes(int i) {
    return "v " + std::to_string(i) + ".00\ri 0." + std::to_string(i) + "0\r";
}

class RunnerOnFakes : public BehaviourFixture {};

TEST_F(RunnerOnFakes, AutomaticRunSendsEachStepAndTellsItsStartStepsAndEnd) {
    steps(3);
    main.manual = false;
    main.autoOff = true;
    start();
    // A start writes a bare CR, asks "*idn?", then sends step 1 and reads the output state and
    // measurements.
    EXPECT_EQ(sent(), "\r*idn?\r\r" + stepBytes(1) + "out?\rm?\r");
    EXPECT_EQ(main.statusText, "Sequence Running");
    ASSERT_EQ(main.controlSets, std::vector<ControlSet>{ControlSet::AutomaticStart});
    EXPECT_TRUE(c.stepTimer.enabled());
    EXPECT_FALSE(c.idlePollTimer.enabled());
    EXPECT_EQ(main.step, "1");
    EXPECT_EQ(main.comment, "step 1");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].mode, RunMode::Automatic);
    EXPECT_EQ(starts[0].steps, 3);

    runner.onStepTimer();
    EXPECT_EQ(sent(), stepBytes(2) + "out?\rm?\r");
    EXPECT_EQ(main.progress, 2);
    // The second tick reaches step 3, the last of the three.
    runner.onStepTimer();
    // The last step goes out twice, then the run completes and Auto DC OFF switches off.
    EXPECT_EQ(sent(), stepBytes(3) + "out?\rm?\r" + stepBytes(3) + "out?\rm?\r");
    // The tick after the last step completes the run, and the Auto DC OFF set before the start
    // sends "OFF".
    runner.onStepTimer();
    EXPECT_EQ(sent(), "OFF\r");
    EXPECT_EQ(main.statusText, "Sequence Complete");
    EXPECT_EQ(main.step, " ---");
    EXPECT_EQ(main.comment, "");
    EXPECT_EQ(c.st.stepIndex, -1);
    EXPECT_TRUE(c.idlePollTimer.enabled());
    EXPECT_FALSE(c.stepTimer.enabled());

    std::vector<int32_t> applied;
    for (const StepApplied& s : stepsApplied) {
        applied.push_back(s.step);
        EXPECT_EQ(s.pass, 1);
        EXPECT_EQ(s.volts, std::to_string(s.step) + ".00");
        EXPECT_EQ(s.amps, "0." + std::to_string(s.step) + "0");
        EXPECT_EQ(s.comment, "step " + std::to_string(s.step));
    }
    // Four applied steps for three rows, because the last step goes out twice.
    EXPECT_EQ(applied, (std::vector<int32_t>{1, 2, 3, 3}));
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].how, RunEnd::Completed);
    EXPECT_EQ(ends[0].step, 3);
    EXPECT_EQ(ends[0].pass, 1);
    EXPECT_EQ(linkStates, std::vector<LinkState>{LinkState::Connected});
}

TEST_F(RunnerOnFakes, PassesAreCountedInTheStatusAndTheEvents) {
    steps(2);
    main.manual = false;
    main.loop = true;
    main.passes = "2";
    start();
    EXPECT_EQ(main.statusText, "Sequence Running:- Loop count = 1");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].passes, 2);
    // The bound of six stops the loop even if the run never ends; the stepIndex check stops it as
    // soon as the run ends.
    for (int i = 0; i < 6 && c.st.stepIndex != -1; ++i)
        runner.onStepTimer();
    EXPECT_EQ(c.st.stepIndex, -1);
    std::vector<std::pair<int32_t, int32_t>> applied;
    for (const StepApplied& s : stepsApplied)
        applied.emplace_back(s.pass, s.step);
    EXPECT_EQ(applied, (std::vector<std::pair<int32_t, int32_t>>{
                           {1, 1}, {1, 2}, {1, 2}, {2, 1}, {2, 2}, {2, 2}}));
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].pass, 2);
}

TEST_F(RunnerOnFakes, SettingsHandedOverDuringTheRunCountAtTheNextStep) {
    steps(2);
    start(); // manual
    EXPECT_EQ(main.controlSets, std::vector<ControlSet>{ControlSet::ManualStart});
    EXPECT_TRUE(c.manualPollTimer.enabled());
    sent();
    // Auto DC OFF ticked while the run goes on counts at its completion.
    main.autoOff = true;
    // Hands the view's settings to the running run after the start has already read them.
    handOver();
    runner.stepUp();
    // In a manual run a step sends only its settings, with no out? or m? after them.
    EXPECT_EQ(sent(), stepBytes(2));
    runner.stepUp();
    // A step past the last one completes the run, and the Auto DC OFF handed over mid-run switches
    // the output off.
    EXPECT_EQ(sent(), "OFF\r");
    EXPECT_EQ(main.statusText, "Sequence Complete");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].how, RunEnd::Completed);
    EXPECT_EQ(ends[0].step, 2);
}

TEST_F(RunnerOnFakes, StopEndsTheRunWithoutSendingAndSaysWhere) {
    steps(3);
    main.manual = false;
    start();
    runner.onStepTimer();
    sent();
    runner.stop();
    // Stop sends no bytes, not even OFF.
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(main.statusText, "Sequence Aborted at step 2 of 3, pass 1 of 1");
    EXPECT_EQ(main.notices, std::vector<std::string>{"Run aborted at step 2 of 3, pass 1 of 1: "
                                                     "stopped. Last sent: 2.00 V, 0.20 A"});
    EXPECT_EQ(main.comment, "");
    EXPECT_EQ(main.controlSets.back(), ControlSet::Stop);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].how, RunEnd::Stopped);
    EXPECT_EQ(ends[0].step, 2);
    EXPECT_EQ(ends[0].steps, 3);
    EXPECT_EQ(ends[0].passes, 1);
    EXPECT_EQ(ends[0].volts, "2.00");
    EXPECT_EQ(ends[0].amps, "0.20");
    // Stop while idle ends no run.
    runner.stop();
    // A second stop with no run publishes no second end.
    EXPECT_EQ(ends.size(), 1u);
}

// Stop counts from the moment it is pressed: a step tick or a manual run's poll that the
// supply's side runs before Stop's own handler sends nothing.
TEST_F(RunnerOnFakes, WhatComesBetweenTheStopPressAndItsHandlerSendsNothing) {
    steps(3);
    main.manual = false;
    start();
    sent();
    runner.askStop();
    // After askStop, a tick that comes before stop() sends nothing.
    runner.onStepTimer();
    EXPECT_EQ(sent(), "");
    runner.stop();
    ASSERT_EQ(ends.size(), 1u);
    // The run ends at step 1 because the tick after the press did not advance it.
    EXPECT_EQ(ends[0].step, 1);
    // A new run starts with the press forgotten.
    main.manual = true;
    start();
    sent();
    runner.stepUp(); // "+"
    // The new run's "+" sends step 2, so the earlier press did not carry over.
    EXPECT_EQ(sent(), stepBytes(2));
    runner.askStop();
    runner.stepUp();
    // A manual poll after the press sends nothing either.
    c.link->manualPoll();
    EXPECT_EQ(sent(), "");
}

// With the supply's own thread, a start clicked twice (or a hidden step button clicked)
// before the first start disabled it arrives while that run plays: it changes nothing.
TEST_F(RunnerOnFakes, AStartThatArrivesWhileARunPlaysDoesNothing) {
    steps(3);
    main.manual = false;
    main.loop = true;
    main.passes = "2";
    start();
    sent();
    // Stored to show that the repeated starts do not reset the pass count.
    const int32_t loopsLeft = runner.loopsLeft();
    start();
    runner.startManualRun();
    runner.startAutoRun();
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(starts.size(), 1u);
    // Still at step 1 of the first start, with no second start published.
    EXPECT_EQ(c.st.stepIndex, 1);
    EXPECT_EQ(runner.loopsLeft(), loopsLeft);
    runner.onStepTimer();
    // The next tick carries on with step 2 of the run that was already playing.
    EXPECT_EQ(sent(), stepBytes(2) + "out?\rm?\r");
}

TEST_F(RunnerOnFakes, ASilentSupplyEndsTheRunAsLinkLost) {
    steps(3);
    main.manual = false;
    start();
    serial.muted = true;
    // The tick sends step 2 with the supply muted, so no reply comes and the run ends at step 2.
    runner.onStepTimer();
    EXPECT_EQ(main.statusText,
              "Run aborted at step 2 of 3, pass 1 of 1 - waiting for the PSU to return");
    EXPECT_EQ(main.notices,
              std::vector<std::string>{"Run aborted at step 2 of 3, pass 1 of 1: no communication "
                                       "with PSU. Last sent: 2.00 V, 0.20 A"});
    EXPECT_EQ(main.comment, "");
    // With no reply there is no reading, so the readouts show dots.
    EXPECT_EQ(main.volts, ". . .");
    EXPECT_EQ(main.amps, ". . .");
    EXPECT_EQ(main.step, " ---");
    EXPECT_EQ(main.controlSets.back(), ControlSet::LinkTimeout);
    EXPECT_EQ(c.st.stepIndex, -1);
    // The idle poll takes over after the lost run, and step ticks stop.
    EXPECT_TRUE(c.idlePollTimer.enabled());
    EXPECT_FALSE(c.stepTimer.enabled());
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].how, RunEnd::LinkLost);
    EXPECT_EQ(ends[0].step, 2);
    EXPECT_EQ(linkStates, (std::vector<LinkState>{LinkState::Connected, LinkState::Lost}));
}

// One glitch during a run (a reply cut short, or one that never comes) is asked again
// once, told as retried, and the run goes on; a second miss in a row ends it as before.
TEST_F(RunnerOnFakes, AMissedReplyIsAskedAgainOnceBeforeTheLinkCountsAsLost) {
    std::vector<std::string> retried;
    c.events.queryRetried.subscribe([&](const QueryRetried& e) { retried.push_back(e.command); });
    steps(3);
    main.manual = false;
    start();
    sent();
    // One short reply: the first "out?" misses.
    serial.sim()->engine.addFault(sim::Fault::Short);
    runner.onStepTimer();
    // "out?" goes out twice, once for the miss and once for the retry, then "m?" follows as usual.
    EXPECT_EQ(sent(), stepBytes(2) + "out?\rout?\rm?\r");
    EXPECT_EQ(retried, std::vector<std::string>{"out?"});
    EXPECT_EQ(c.st.stepIndex, 2);
    EXPECT_TRUE(ends.empty());
    EXPECT_EQ(main.statusText, "Sequence Running");

    // Two misses in a row: the link is lost.
    runner.stop();
    ends.clear();
    start();
    sent();
    // Two faults make the retry miss as well.
    serial.sim()->engine.addFault(sim::Fault::Short);
    serial.sim()->engine.addFault(sim::Fault::Short);
    runner.onStepTimer();
    // No "m?" follows: the second miss in a row ends the run as link lost.
    EXPECT_EQ(sent(), stepBytes(2) + "out?\rout?\r");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].how, RunEnd::LinkLost);
    EXPECT_EQ(c.st.stepIndex, -1);
}

// Outside a run nothing is retried: the idle poll's miss is the link lost, as before.
TEST_F(RunnerOnFakes, TheIdlePollDoesNotRetry) {
    int retried = 0;
    c.events.queryRetried.subscribe([&](const QueryRetried&) { ++retried; });
    // The idle poll's first reply is cut short.
    serial.sim()->engine.addFault(sim::Fault::Short);
    link.idlePoll();
    // Only one "out?" goes out: outside a run there is no retry, and the link is left waiting.
    EXPECT_EQ(sent(), "out?\r");
    EXPECT_EQ(retried, 0);
    EXPECT_TRUE(link.waiting());
}

// A start with no line end (mode 2) leaves "*idn?" unfinished in the supply's input; the
// next start with the right line end still finds the supply: a bare line end goes first.
TEST_F(RunnerOnFakes, AnIdentificationLeftUnfinishedDoesNotSpoilTheNextStart) {
    steps(2);
    // Line end mode 2 sends "*idn?" with no line end, so the supply does not answer and no run
    // starts.
    c.st.lineEndMode = 2;
    start();
    EXPECT_EQ(sent(), "*idn?");
    EXPECT_EQ(c.st.stepIndex, -1);
    c.st.lineEndMode = 0;
    start();
    // The bare CR that starts every start ends the leftover text before "*idn?" goes out.
    EXPECT_EQ(sent().substr(0, 8), "\r*idn?\r\r");
    EXPECT_EQ(c.st.stepIndex, 1);
    EXPECT_EQ(main.statusText, "Sequence Running");
}

TEST_F(RunnerOnFakes, AnotherModelRefusesTheStart) {
    steps(1);
    // Model 2 is the VD 826R, while the fake supply reports a KM 417R.
    c.st.selectedModel = 2;
    start();
    // Only the identification goes out; no step is sent to a supply of another model.
    EXPECT_EQ(sent(), "\r*idn?\r");
    EXPECT_EQ(main.statusText,
              "Unit connected and sequence do not match: KM 417R found, VD 826R wanted");
    EXPECT_TRUE(main.startEnabled);
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(linkStates, std::vector<LinkState>{LinkState::WrongModel});
    // The idle poll goes on, asking only who is there.
    EXPECT_TRUE(c.idlePollTimer.enabled());
}

TEST_F(RunnerOnFakes, APassCountThatIsNoNumberRefusesTheStart) {
    steps(1);
    main.loop = true;
    main.passes = "x";
    // "x" is not a number, so the start stops before any byte is sent.
    start();
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(prompts.shown,
              std::vector<std::string>{"exception:'x' is not a valid integer value"});
    EXPECT_TRUE(main.startEnabled);
}

class LinkOnFakes : public BehaviourFixture {};

TEST_F(LinkOnFakes, IdlePollTellsTheReadingAndLightsTheLamps) {
    sim::Engine& supply = serial.sim()->engine;
    supply.execute("v 5.00");
    supply.execute("i 1.00");
    supply.execute("ON");
    // 5 V across 10 ohm draws 0.5 A, under the 1.00 A limit, so the supply regulates voltage.
    supply.setLoad(10.0); // 0.5 A: voltage regulation
    link.idlePoll();
    EXPECT_EQ(sent(), "out?\rm?\rout?\rm?\rio?\rv?\r");
    EXPECT_EQ(main.statusText, "Waiting");
    EXPECT_TRUE(main.outputLamp);
    EXPECT_FALSE(main.limitLamp);
    EXPECT_EQ(main.volts, "5.00");
    EXPECT_EQ(main.amps, "0.500");
    EXPECT_TRUE(presetVolts.sendEnabled);
    ASSERT_EQ(readings.size(), 1u);
    const SupplyStatus& s = readings[0].status;
    EXPECT_TRUE(s.outputValid);
    EXPECT_TRUE(s.outputOn);
    EXPECT_TRUE(s.regulationValid);
    EXPECT_EQ(s.regulation, Regulation::ConstantVoltage);
    EXPECT_TRUE(s.voltsValid);
    EXPECT_TRUE(s.voltsMeasured);
    EXPECT_EQ(s.voltsText, "5.00");
    EXPECT_FLOAT_EQ(s.volts, 5.0f);
    EXPECT_TRUE(s.ampsMeasured);
    EXPECT_EQ(s.ampsText, "0.500");
    EXPECT_FLOAT_EQ(s.amps, 0.5f);
    EXPECT_EQ(linkStates, std::vector<LinkState>{LinkState::Connected});

    // The current limit regulates: the lamp lights, amps show the setting.
    supply.setLoad(1.0);
    link.idlePoll();
    EXPECT_TRUE(main.limitLamp);
    ASSERT_EQ(readings.size(), 2u);
    EXPECT_EQ(readings[1].status.regulation, Regulation::ConstantCurrent);
    // The second poll is still Connected, so no new link state is published.
    EXPECT_EQ(linkStates.size(), 1u) << "a state is told once";
}

TEST_F(LinkOnFakes, SuspendedPollSendsNothing) {
    // While suspended, the idle poll sends nothing, publishes no reading and says so in the
    // status.
    session.setSuspended(true);
    link.idlePoll();
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(main.statusText, "Comms Suspended");
    EXPECT_TRUE(readings.empty());
    EXPECT_EQ(linkStates, std::vector<LinkState>{LinkState::Suspended});
    EXPECT_TRUE(c.idlePollTimer.enabled());
}

class PanelOnFakes : public BehaviourFixture {};

TEST_F(PanelOnFakes, PresetEntryGoesOutAsTypedOrIsRefusedAboveTheLimit) {
    presetVolts.text = "12.5";
    panel.sendPresetVolts();
    // A preset goes out as typed ("12.5", not "12.50"), and the typed text becomes the last one
    // sent.
    EXPECT_EQ(sent(), "v 12.5\r");
    EXPECT_EQ(presetVolts.text, "");
    EXPECT_EQ(presetVolts.lastSent, "12.5");
    EXPECT_EQ(presetVolts.limit, "30.80");
    EXPECT_EQ(c.st.voltsText, "12.5");

    presetAmps.text = "3";
    // 3 A is above this model's 2.06 A limit, so it is refused with a beep and an error, and
    // nothing is sent.
    panel.sendPresetAmps();
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(prompts.shown,
              (std::vector<std::string>{"beep", "error:" + valueExceedsText(2.06f, "A")}));
    EXPECT_EQ(presetAmps.limit, "2.06");
    EXPECT_EQ(presetAmps.lastSent, "");
    EXPECT_EQ(presetAmps.text, "3") << "the refused entry stays for correction";
}

TEST_F(PanelOnFakes, FineAdjustmentStepsTheSettingAndShowsIt) {
    c.st.voltsText = "5.00";
    main.fineVolts = "1";
    // A fine count of 1 adds 0.01 V to 5.00, sends 5.01, and resets the fine field to 0.
    panel.trimVolts();
    EXPECT_EQ(sent(), "v 5.01\r");
    EXPECT_EQ(main.fineVolts, "0");
    EXPECT_EQ(main.volts, "5.01");
    panel.trimVolts(); // the reset to 0 runs the handler again: nothing more
    EXPECT_EQ(sent(), "");
}

TEST_F(PanelOnFakes, OutputSwitchAndPresetWindowsWhileSuspended) {
    // Each toggle sends the opposite of the output's last state: ON first, then OFF.
    panel.toggleOutput();
    EXPECT_EQ(sent(), "ON\r");
    panel.toggleOutput();
    EXPECT_EQ(sent(), "OFF\r");
    panel.showVoltsPreset();
    EXPECT_EQ(presetVolts.shown, 1);
    EXPECT_EQ(presetVolts.limit, "30.80") << "the window says the model's limit";
    session.setSuspended(true);
    // While suspended, the preset window is not shown and the toggle sends nothing.
    panel.showAmpsPreset();
    panel.toggleOutput();
    EXPECT_EQ(presetAmps.shown, 0);
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(main.statusText, "Comms Suspended");
}

class CommsOnFakes : public BehaviourFixture {};

TEST_F(CommsOnFakes, PortListOpensTheConfiguredPortAndShowsItsDevice) {
    serial.existing = {1, 3};
    c.st.comPort = 3;
    // Ports 1 and 3 exist and port 3 is configured, so the list holds both, and port 3 is opened
    // and asked who is there.
    comms.setUp();
    ASSERT_EQ(commsView.ports.size(), 2u);
    EXPECT_EQ(commsView.ports[0], (std::pair<std::string, std::string>{"1", "/dev/fake1"}));
    EXPECT_EQ(commsView.ports[1], (std::pair<std::string, std::string>{"3", "/dev/fake3"}));
    EXPECT_EQ(commsView.portText(), "3");
    // Opened, then asked who is there.
    EXPECT_EQ(serial.calls,
              (std::vector<std::string>{"PortReset", "PortConfigure(3)", "PortReset",
                                        "PortConfigure(3)", "PortWrite(\\r)", "PortWrite(*idn?)",
                                        "PortWrite(\\r)", "PortRead(40)"}));
    // The tooltip shows the device path of the chosen port.
    EXPECT_EQ(commsView.toolTip, "/dev/fake3");
    EXPECT_FALSE(commsView.firmware) << "line end CR";
}

TEST_F(CommsOnFakes, NoPortListsItsOwnEntryAndOpensNothing) {
    serial.existing = {};
    // With no ports the list holds only its placeholder entry, and choosing it only resets the
    // port.
    comms.setUp();
    ASSERT_EQ(commsView.ports.size(), 1u);
    EXPECT_EQ(commsView.portText(), "No COM Port found");
    comms.choosePort();
    EXPECT_EQ(serial.calls, std::vector<std::string>{"PortReset"});
}

TEST_F(CommsOnFakes, TestShowsTheReplyAndSuspendIsTold) {
    comms.testPort();
    EXPECT_EQ(sent(), "*idn?\r");
    // The test shows the identification reply as it came, without its line end.
    EXPECT_EQ(commsView.testText, "BRENNIK,KM 417R,0,1.12");
    comms.toggleSuspend();
    EXPECT_TRUE(commsView.suspended);
    EXPECT_TRUE(session.suspended());
    EXPECT_EQ(linkStates, std::vector<LinkState>{LinkState::Suspended});
    comms.testPort();
    // While suspended, the test sends nothing.
    EXPECT_EQ(sent(), "") << "no test while suspended";
    comms.toggleSuspend();
    EXPECT_FALSE(commsView.suspended);
    commsView.firmware = true;
    // With the firmware box ticked, choosing the line end sets mode 1.
    comms.chooseLineEnd();
    EXPECT_EQ(c.st.lineEndMode, 1);
}

class EditorOnFakes : public BehaviourFixture {};

TEST_F(EditorOnFakes, KeysRowsAndModelsWithoutAGrid) {
    char16_t key = u'a';
    // The filter clears a letter typed into the Volts column and leaves the table unchanged.
    editor.filterCellKey(key);
    EXPECT_EQ(key, 0) << "no letters in Volts";
    EXPECT_EQ(editor.unsavedChanges, 0);

    c.table.setCell(VoltsColumn, 1, "99");
    // 99 V is above the 30.8 V limit, so the cell is refused and reset to 0.00, and no step is
    // added.
    editor.addStep(); // Add: the cell is checked first and refused
    EXPECT_EQ(editorView.editorsClosed, 1);
    EXPECT_EQ(prompts.shown,
              (std::vector<std::string>{"beep", "error:" + valueExceedsText(30.8f, "V")}));
    EXPECT_EQ(c.table.stepCount(), 1);
    EXPECT_EQ(c.table.cell(VoltsColumn, 1), "0.00");

    // Once the cell is valid, Add adds step 2, enables Delete and counts one unsaved change.
    editor.addStep();
    EXPECT_EQ(c.table.stepCount(), 2);
    EXPECT_TRUE(editorView.deleteEnabled);
    EXPECT_EQ(editor.unsavedChanges, 1);

    editor.selectModel(2);
    EXPECT_EQ(c.st.selectedModel, 2);
    // Selecting model 2 ticks only the second of the three models, in both the main and the editor
    // view.
    EXPECT_EQ(main.ticks, (ModelTicks{false, true, false}));
    EXPECT_EQ(editorView.ticks, (ModelTicks{false, true, false}));
}

TEST(BehaviourAlone, RunsWithoutAWidgetApplication) {
    // The test program is a QCoreApplication: the behaviour needs no widgets.
    EXPECT_EQ(QCoreApplication::instance()->metaObject()->className(),
              std::string("QCoreApplication"));
}

} // namespace
