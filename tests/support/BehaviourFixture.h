#pragma once
// The behaviour alone, on fake views, the fake serial control (a simulated KM 417R
// on port 1) and fake prompts: no window is made. Model 1, the CR line end, idle.
// Timers are not left to run: tests call the handlers they mean.
#include "FakePrompts.h"
#include "FakeSerial.h"
#include "FakeViews.h"
#include "behaviour/CommsWindow.h"
#include "behaviour/Context.h"
#include "behaviour/FrontPanel.h"
#include "behaviour/Link.h"
#include "behaviour/Runner.h"
#include "behaviour/SequenceEditor.h"
#include "sequence/SequenceTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kadenzo::test {

class BehaviourFixture : public ::testing::Test {
protected:
    BehaviourFixture();
    ~BehaviourFixture() override;

    // Steps "1.00"/"0.10"/"step 1", "2.00"/"0.20"/"step 2", ...
    void steps(int n);
    // What the supply received since the last call.
    std::string sent();
    // The run settings the fake main window holds go to the runner, as the windows hand
    // them over at each change; start() hands them over and presses Start.
    void handOver() { runner.takeSettings(runSettingsOf(main)); }
    void start() {
        handOver();
        runner.start();
    }

    FakeSerial serial;
    FakePrompts prompts;
    FakeMainView main;
    FakeEditorView editorView;
    FakeCommsView commsView;
    FakePresetView presetVolts, presetAmps;
    Context c;
    SupplySession session{serial, c.st, c.events};
    Link link{c, session};
    Runner runner{c};
    FrontPanel panel{c};
    SequenceEditor editor{c};
    CommsWindow comms{c};

    // Everything the behaviour published, in order.
    std::vector<ReadingTaken> readings;
    std::vector<StepApplied> stepsApplied;
    std::vector<RunStarted> starts;
    std::vector<RunEnded> ends;
    std::vector<LinkState> linkStates;

private:
    size_t sentUpTo_ = 0;
};

} // namespace kadenzo::test
