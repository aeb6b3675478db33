// Sequences played end to end: the whole program on the real serial control, on the
// pseudo-terminal of kadenzo-psu-sim, with the step timer running on its own. What the
// supply received, and when, is read from the simulator's trace.
#include "RunCommands.h"
#include "behaviour/Link.h"
#include "behaviour/Runner.h"
#include "behaviour/SequenceEditor.h"
#include "record/RunLog.h"
#include "sequence/SequenceTable.h"
#include "ui/QtViews.h"
#include "ui/TForm1.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace kadenzo;
using namespace kadenzo::test;

namespace {

class RunEndToEnd : public SimRunFixture {
protected:
    void SetUp() override {
        startProgram({"--trace", "@/trace.txt"});
        if (HasFatalFailure())
            return;
        f()->RadioButton2->click(); // Auto
    }

    bool waitForStatus(const std::string& text, int ms) {
        return QTest::qWaitFor([&] { return status() == text; }, ms);
    }
};

TEST_F(RunEndToEnd, ThreeStepsAtOneHundredMilliseconds) {
    steps(3);
    f()->CheckBox3->setChecked(true); // "Auto DC ON"
    f()->CheckBox4->setChecked(true); // "Auto DC OFF"
    f()->Button8->click();
    ASSERT_TRUE(waitForStatus("Sequence Complete", 3000)) << status();
    EXPECT_EQ(ctx().st.stepIndex, -1);
    EXPECT_TRUE(prompts.shown.empty());
    ctx().idlePollTimer.setEnabled(false);
    ASSERT_TRUE(sim->sync().has_value()); // every command has reached the trace

    std::vector<std::string> got;
    std::vector<double> stepTimes; // the "v " commands
    double offAt = 0;
    for (const TraceLine& l : commands()) {
        got.push_back(l.text);
        if (l.text.rfind("v ", 0) == 0)
            stepTimes.push_back(l.ms);
        if (l.text == "OFF\\n")
            offAt = l.ms;
    }
    // Start-up asked who is there (a bare line end first), then the run.
    std::vector<std::string> want = {"\\n", "*idn?\\n"};
    for (const std::string& line : threeStepRunCommands())
        want.push_back(line);
    EXPECT_EQ(got, want);

    // Each step is held its step time: steps 1 and 2 up to the next step, step 3 from its
    // first send to the completion. The bounds only catch a step skipped or doubled (a
    // busy machine delays a send by tens of milliseconds); the precision is the
    // benchmark's matter.
    ASSERT_EQ(stepTimes.size(), 4u);
    const double held[] = {stepTimes[1] - stepTimes[0], stepTimes[2] - stepTimes[1],
                           offAt - stepTimes[2]};
    for (double ms : held) {
        EXPECT_GE(ms, 50.0);
        EXPECT_LE(ms, 300.0);
    }
}

TEST_F(RunEndToEnd, ACablePulledMidRunEndsTheRunAndAfterPlugANewRunStarts) {
    steps(20);
    f()->CheckBox4->setChecked(true);
    f()->Button8->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctx().st.stepIndex >= 3; }, 3000));

    sim->command("unplug");
    ASSERT_TRUE(sim->waitForLine("unplugged").has_value());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return status().rfind("Run aborted at step ", 0) == 0; }, 3000))
        << status();
    EXPECT_EQ(ctx().st.stepIndex, -1);
    EXPECT_FALSE(ctx().stepTimer.enabled());
    EXPECT_TRUE(f()->Button8->isEnabled());
    EXPECT_FALSE(f()->Button5->isEnabled());
    QTest::qWait(250); // the window stays responsive; no tick comes
    EXPECT_EQ(ctx().st.stepIndex, -1);
    EXPECT_TRUE(prompts.shown.empty());

    sim->command("plug");
    ASSERT_TRUE(sim->waitForLine("plugged").has_value());
    ctx().idlePollTimer.setEnabled(false);
    steps(2);
    f()->Button8->click();
    EXPECT_EQ(status(), "Sequence Running");
    ASSERT_TRUE(waitForStatus("Sequence Complete", 3000)) << status();
    ASSERT_TRUE(sim->sync().has_value());
    const std::vector<TraceLine> lines = commands();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().text, "OFF\\n") << "the new run completed on the new line";
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(RunEndToEnd, TheLogAddsNotOneByteOnTheWire) {
    steps(3);
    f()->CheckBox4->setChecked(true);
    std::vector<std::vector<std::string>> runs;
    std::vector<std::string> logs;
    for (const bool logged : {false, true}) {
        app->runLog().setEnabled(logged);
        const size_t from = commands().size();
        f()->Button8->click();
        EXPECT_EQ(f()->windowTitle(), "Kadenzo - Step 1 of 3 - 0:01 left");
        ASSERT_TRUE(waitForStatus("Sequence Complete", 3000)) << status();
        EXPECT_EQ(f()->windowTitle(), "Kadenzo");
        EXPECT_EQ(f()->SetLabel->text(), "Set 3.00 V 0.30 A");
        ctx().idlePollTimer.setEnabled(false);
        ASSERT_TRUE(sim->sync().has_value());
        std::vector<std::string> got;
        const std::vector<TraceLine> lines = commands();
        for (size_t i = from; i < lines.size(); ++i)
            got.push_back(lines[i].text);
        runs.push_back(got);
        logs.push_back(app->runLog().lastPath());
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[1].back(), "OFF\\n");
    // Only the logged run has a file: in the data folder's logs, with a row per reading.
    EXPECT_EQ(logs[0], "");
    ASSERT_EQ(std::filesystem::path(logs[1]).parent_path(), sim->file("Kadenzo/logs"));
    std::ifstream in(logs[1]);
    std::string line;
    int rows = 0;
    std::string last;
    while (std::getline(in, line)) {
        rows += line.rfind("#", 0) != 0 && line.rfind("time,", 0) != 0;
        last = line;
    }
    EXPECT_EQ(rows, 4); // steps 1, 2, 3 and 3 again
    EXPECT_EQ(last, "# ended: complete");
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(RunEndToEnd, ARunMutedAtStepFourSaysWhereAndAsksOnTheSuppliesReturn) {
    struct Case {
        bool yes;
        std::vector<std::string> after; // what the supply hears after the idle poll
    } cases[] = {{true, {"OFF\\n"}}, {false, {}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.yes ? "Yes" : "No");
        steps(10);
        f()->CheckBox3->setChecked(true);  // "Auto DC ON"
        f()->CheckBox4->setChecked(false); // "Auto DC OFF"
        f()->Edit7->setText("100000");     // the ticks are the test's
        f()->Button8->click();
        ASSERT_EQ(ctx().st.stepIndex, 1);
        ctx().runner->onStepTimer();
        ctx().runner->onStepTimer();
        ASSERT_EQ(ctx().st.stepIndex, 3);
        sim->command("mute");
        ASSERT_TRUE(sim->sync().has_value());
        ctx().runner->onStepTimer();

        const std::string where = "Run aborted at step 4 of 10, pass 1 of 1: no communication "
                                  "with PSU";
        EXPECT_EQ(status(),
                  "Run aborted at step 4 of 10, pass 1 of 1 - waiting for the PSU to return");
        auto* notice = f()->findChild<QMessageBox*>(QtMainView::kNoticeName);
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->isVisible());
        EXPECT_FALSE(notice->isModal());
        EXPECT_EQ(notice->text().toStdString(), where + ". Last sent: 4.00 V, 0.40 A");
        EXPECT_EQ(f()->Edit9->text(), "") << "the comment goes with the step";
        EXPECT_EQ(f()->Edit4->text(), " ---");
        EXPECT_FALSE(f()->UpDown1->isEnabled());
        EXPECT_TRUE(prompts.shown.empty());
        notice->close();

        // Back: identified, polled, then the question once.
        sim->command("unmute");
        ASSERT_TRUE(sim->sync().has_value());
        const size_t before = commands().size();
        prompts.yesNo = {k.yes};
        ctx().link->idlePoll();
        EXPECT_EQ(status(), "Waiting");
        EXPECT_EQ(prompts.shown,
                  std::vector<std::string>{
                      "yesNo:The output is still on at 4.00 V, 0.40 A. Switch it off?"});
        ctx().link->idlePoll();
        EXPECT_EQ(prompts.shown.size(), 1u) << "asked once";
        ASSERT_TRUE(sim->sync().has_value());
        std::vector<std::string> heard = commandTexts();
        heard.erase(heard.begin(), heard.begin() + static_cast<std::ptrdiff_t>(before));
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.front(), "\\n");
        EXPECT_EQ(heard.at(1), "*idn?\\n");
        EXPECT_EQ(withoutQueries(heard), k.after);
        prompts.clear();
        sim->command("output off");
        ASSERT_TRUE(sim->sync().has_value());
    }
}

} // namespace
