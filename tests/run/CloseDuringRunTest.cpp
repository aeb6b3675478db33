// Closing the program while a run plays: the question, and a stop that is Stop's own
// (its "OFF" with "Auto DC OFF" ticked) with the run log's end line saying why.
#include "RunFixture.h"
#include "behaviour/Shell.h"
#include "record/RunLog.h"

#include <fstream>

using namespace kadenzo;
using namespace kadenzo::test;

namespace {

class CloseDuringRun : public RunFixture {
protected:
    // The last line of the run's log.
    std::string logEnd() {
        std::ifstream in(app->runLog().lastPath());
        std::string line, last;
        while (std::getline(in, line))
            if (!line.empty())
                last = line;
        return last;
    }
    void start(bool automatic) {
        steps(3);
        if (automatic)
            chooseAuto();
        f()->CheckBox4->setChecked(true); // "Auto DC OFF"
        f()->show();
        runner().start();
        if (automatic)
            runner().onStepTimer(); // step 2
        else
            runner().stepUp();
        sent();
    }
};

struct CloseCase {
    const char* name;
    bool automatic;
    bool byQuit; // File > Quit (Ctrl+Q) rather than the window's close box
};

void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

class CloseDuringRunCases : public CloseDuringRun, public ::testing::WithParamInterface<CloseCase> {
protected:
    void close() {
        if (GetParam().byQuit)
            f()->Quit1->trigger();
        else
            f()->close();
    }
};

TEST_P(CloseDuringRunCases, NoKeepsTheRunAndYesStopsItAsStopDoesThenCloses) {
    start(GetParam().automatic);
    const int32_t step = st().stepIndex;

    prompts.yesNo = {false};
    close();
    EXPECT_EQ(prompts.shown,
              std::vector<std::string>{std::string("yesNo:") + kCloseDuringRunQuestion});
    EXPECT_TRUE(f()->isVisible());
    EXPECT_EQ(serial.calls, std::vector<std::string>{}) << "nothing sent, the port left open";
    EXPECT_EQ(st().stepIndex, step);
    if (GetParam().automatic)
        expectAutoRunning();
    else
        expectManualRunning();

    prompts.clear();
    prompts.yesNo = {true};
    close();
    EXPECT_EQ(prompts.shown,
              std::vector<std::string>{std::string("yesNo:") + kCloseDuringRunQuestion})
        << "no notice of the stop";
    EXPECT_FALSE(f()->isVisible());
    ASSERT_FALSE(serial.calls.empty());
    EXPECT_EQ(serial.calls.back(), "PortReset") << "released after the \"OFF\"";
    EXPECT_EQ(sent(), bytes("OFF\r"));
    EXPECT_EQ(st().stepIndex, -1);
    EXPECT_FALSE(ctx().stepTimer.enabled());
    EXPECT_FALSE(ctx().idlePollTimer.enabled());
    EXPECT_EQ(logEnd(), "# ended: stopped, program closed");
    EXPECT_EQ(readConfigFile(), "1,1,0");
}

INSTANTIATE_TEST_SUITE_P(Ways, CloseDuringRunCases,
                         ::testing::Values(CloseCase{"AutoCloseBox", true, false},
                                           CloseCase{"AutoQuit", true, true},
                                           CloseCase{"ManualCloseBox", false, false},
                                           CloseCase{"ManualQuit", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The question comes before the one about unsaved steps; Cancel there keeps the run.
TEST_F(CloseDuringRun, CancelOnUnsavedStepsKeepsTheRunPlaying) {
    start(true);
    ctx().editor->unsavedChanges = 1;
    prompts.yesNo = {true};
    prompts.answers = {Prompts::Answer::Cancel};
    f()->close();
    EXPECT_EQ(prompts.shown,
              (std::vector<std::string>{std::string("yesNo:") + kCloseDuringRunQuestion,
                                        "confirm:Unsaved sequence data\r Do you want to save ?"}));
    EXPECT_TRUE(f()->isVisible());
    EXPECT_EQ(sent(), "");
    expectAutoRunning();
}

// The session's end, SIGTERM or SIGHUP: no question at all, the same stop and end line.
TEST_F(CloseDuringRun, EndingTheProgramStopsTheRunWithoutAQuestion) {
    start(true);
    ctx().editor->unsavedChanges = 1;
    app->endProgram();
    EXPECT_EQ(prompts.shown, std::vector<std::string>{});
    EXPECT_FALSE(f()->isVisible());
    EXPECT_EQ(sent(), bytes("OFF\r"));
    EXPECT_EQ(logEnd(), "# ended: stopped, program closed");

    // Once closed, it does nothing more.
    app->endProgram();
    EXPECT_EQ(serial.calls, std::vector<std::string>{});
}

// No run: no question, and nothing is sent.
TEST_F(CloseDuringRun, AfterTheRunHasEndedClosingAsksNothing) {
    start(true);
    runner().stop();
    sent();
    f()->close();
    EXPECT_EQ(prompts.shown, std::vector<std::string>{});
    EXPECT_FALSE(f()->isVisible());
    EXPECT_EQ(sent(), "");
}

} // namespace
