// The program as the user runs it, its exchanges with the supply on a thread of their
// own, against kadenzo-psu-sim on a pseudo-terminal: the windows' thread answers while
// the supply is slow or silent, a run sends the same bytes, and Stop pressed during a
// slow exchange sends nothing more.
#include "RunCommands.h"
#include "behaviour/Runner.h"
#include "behaviour/SequenceEditor.h"
#include "sequence/SequenceTable.h"
#include "ui/Forms.h"
#include "ui/TForm1.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

using namespace kadenzo;
using namespace kadenzo::test;

namespace {

using Clock = std::chrono::steady_clock;

class SupplyThreadRun : public SimRunFixture {
protected:
    void SetUp() override {
        startProgram({"--trace", "@/trace.txt"}, Kadenzo::Threads::SupplyThread);
    }

    void autoRun(int stepMs) {
        f()->RadioButton2->click(); // Auto
        f()->Edit7->setText(QString::number(stepMs));
    }
    bool waitForStatus(const std::string& prefix, int ms) {
        return QTest::qWaitFor([&] { return status().rfind(prefix, 0) == 0; }, ms);
    }
    size_t count(const std::string& command) {
        const std::vector<std::string> all = commandTexts();
        return static_cast<size_t>(std::count(all.begin(), all.end(), command));
    }
    // How late the windows' thread handles an event posted to it, every 10 ms for `ms`.
    std::vector<double> eventDelays(int ms) {
        std::vector<double> delays;
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            const Clock::time_point posted = Clock::now();
            bool handled = false;
            QTimer::singleShot(0, qApp, [&] {
                delays.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - posted).count());
                handled = true;
            });
            if (!QTest::qWaitFor([&] { return handled; }, 2000))
                break;
            QTest::qWait(10);
        }
        return delays;
    }
};

// The supply answers each query 100 ms late, or not at all: each idle poll waits for
// the serial line for 300 ms and more. The windows' thread handles what is posted to it
// meanwhile within a few milliseconds (with one thread, one event in each poll would
// wait the whole poll).
struct SlowCase {
    const char* name;
    const char* console;
};
// The case's name, not its bytes, in test listings and failures.
void PrintTo(const SlowCase& c, std::ostream* os) {
    *os << c.name;
}

class SlowSupply : public SupplyThreadRun, public ::testing::WithParamInterface<SlowCase> {};

TEST_P(SlowSupply, TheWindowsAnswerWhileTheIdlePollWaitsForTheLine) {
    sim->command(GetParam().console);
    const size_t before = commands().size();
    const std::vector<double> delays = eventDelays(2500);
    // Polls did wait for the line meanwhile.
    ASSERT_GE(commands().size(), before + 2);
    std::vector<double> sorted = delays;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_LT(sorted[sorted.size() / 2], 5.0);
    EXPECT_LT(sorted.back(), 150.0);
}

INSTANTIATE_TEST_SUITE_P(Supply, SlowSupply,
                         ::testing::Values(SlowCase{"Slow", "slow 100"}, SlowCase{"Muted", "mute"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The same bytes as with one thread (see RunEndToEnd), in the same order.
TEST_F(SupplyThreadRun, AnAutomaticRunSendsExactlyTheSameCommands) {
    steps(3);
    autoRun(100);
    f()->CheckBox3->setChecked(true); // "Auto DC ON"
    f()->CheckBox4->setChecked(true); // "Auto DC OFF"
    // The idle poll is stopped first, so that the trace holds only the run.
    onSupply([this] { ctx().idlePollTimer.setEnabled(false); });
    ASSERT_TRUE(sim->sync().has_value());
    const size_t before = commands().size();
    f()->Button8->click();
    ASSERT_TRUE(waitForStatus("Sequence Complete", 3000)) << status();
    onSupply([this] { ctx().idlePollTimer.setEnabled(false); });
    EXPECT_EQ(onSupply([this] { return ctx().st.stepIndex; }), -1);
    EXPECT_TRUE(prompts.shown.empty());
    ASSERT_TRUE(sim->sync().has_value());

    std::vector<std::string> got = commandTexts();
    got.erase(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_EQ(got, threeStepRunCommands()) << testing::PrintToString(commandTexts());
    // The grid shows the last step played.
    EXPECT_EQ(ctx().table.currentRow(), 3);
}

// The run settings reach the supply's side as they change, not when it reads them: "Auto
// DC OFF" ticked while a run plays switches the output off at its end, and a pass count
// typed during it changes the pass number shown at the next step (the passes played were
// fixed at Start).
TEST_F(SupplyThreadRun, SettingsChangedDuringARunReachItAsTheyChange) {
    steps(2);
    autoRun(300);
    f()->CheckBox5->setChecked(true); // "Loop"
    f()->Edit8->setText("2");
    f()->Button8->click();
    ASSERT_TRUE(waitForStatus("Sequence Running:- Loop count = 1", 3000)) << status();
    f()->CheckBox4->setChecked(true); // "Auto DC OFF"
    f()->Edit8->setText("5");
    const auto shownOfFive = [&] {
        const std::string s = status();
        return s == "Sequence Running:- Loop count = 4" || s == "Sequence Running:- Loop count = 5";
    };
    EXPECT_TRUE(QTest::qWaitFor(shownOfFive, 3000)) << status();
    ASSERT_TRUE(waitForStatus("Sequence Complete", 5000)) << status();
    onSupply([this] { ctx().idlePollTimer.setEnabled(false); });
    ASSERT_TRUE(sim->sync().has_value());
    EXPECT_EQ(count("OFF\\n"), 1u) << testing::PrintToString(commandTexts());
    EXPECT_EQ(count("v 2.00\\n"), 4u) << "two passes, each with its last step twice";
}

// The voltage trim's spin button changes its field, and the field's change is what the
// supply's side acts on: the new position is handed over before the trim's job reads it,
// so one click up sends the step's voltage plus 0.01 (not nothing, for a stale "0").
TEST_F(SupplyThreadRun, ATrimClickReachesTheSupplyWithItsPosition) {
    steps(2);
    f()->RadioButton1->click(); // Manual
    f()->Button8->click();
    ASSERT_TRUE(waitForStatus("Sequence Running", 3000)) << status();
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("v 1.00\\n") == 1; }, 3000));
    f()->Edit1->setText("1"); // the voltage trim's up arrow
    EXPECT_TRUE(QTest::qWaitFor([&] { return count("v 1.01\\n") == 1; }, 3000))
        << testing::PrintToString(commandTexts());
    f()->Button5->click(); // Stop
    ASSERT_TRUE(waitForStatus("Sequence Aborted", 3000)) << status();
}

// Stop pressed while step 2's status exchange waits for a slow supply: the exchange ends
// as it must, and then nothing more is sent for the run, although the next step fell due
// during the exchange (the steps are 100 ms, the exchange over 300 ms). (Stop is enabled
// once step 1's exchange has ended.)
TEST_F(SupplyThreadRun, StopDuringASlowExchangeSendsNothingMoreAfterIt) {
    steps(5);
    autoRun(100);
    std::vector<RunEnded> ended;
    ctx().windowEvents->runEnded.subscribe([&](const RunEnded& e) { ended.push_back(e); });
    sim->command("slow 100");
    f()->Button8->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("v 2.00\\n") == 1; }, 5000));
    ASSERT_TRUE(f()->Button5->isEnabled());
    f()->Button5->click(); // Stop
    ASSERT_TRUE(waitForStatus("Sequence Aborted", 3000)) << status();
    // Past when steps 2 to 5 would have gone out.
    QTest::qWait(800);
    ASSERT_TRUE(sim->sync().has_value());

    const std::vector<std::string> got = commandTexts();
    const auto step2 = std::find(got.begin(), got.end(), "v 2.00\\n");
    ASSERT_NE(step2, got.end());
    for (auto it = step2 + 2; it != got.end(); ++it) {
        EXPECT_EQ(it->find('?'), it->size() - 3) << "sent after Stop: " << *it;
    }
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].how, RunEnd::Stopped);
    EXPECT_EQ(ended[0].step, 2);
}

// A run aborted by a silent supply, then the supply's return: the question about the
// output left on quotes the settings read back and is asked on the windows' thread; it
// stays open 3 s, and the supply's side does not wait for it: the idle polls go on. Its
// Yes comes back as a job that sends "OFF" and nothing else.
TEST_F(SupplyThreadRun, TheQuestionAfterTheSuppliesReturnLetsThePollsGoOn) {
    steps(10);
    autoRun(1000);
    f()->CheckBox3->setChecked(true); // "Auto DC ON"
    std::vector<RunEnded> ended;
    ctx().windowEvents->runEnded.subscribe([&](const RunEnded& e) { ended.push_back(e); });
    f()->Button8->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("v 2.00\\n") == 1; }, 5000));
    sim->command("mute");
    ASSERT_TRUE(waitForStatus("Run aborted at step", 5000)) << status();
    EXPECT_TRUE(prompts.shown.empty());
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].how, RunEnd::LinkLost);

    prompts.yesNo = {true};
    size_t pollsWhileOpen = 0;
    prompts.whileOpen = [&](const std::string&) {
        const size_t before = count("out?\\n");
        QTest::qWait(3000);
        pollsWhileOpen = count("out?\\n") - before;
    };
    const size_t before = commands().size();
    sim->command("unmute");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.shown.empty(); }, 5000));
    // The step the silence met: step 2, or step 3 when the mute came after step 2's poll.
    EXPECT_EQ(prompts.shown,
              std::vector<std::string>{"yesNo:The output is still on at " + ended[0].volts +
                                       " V, " + ended[0].amps + " A. Switch it off?"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("OFF\\n") == 1; }, 5000));
    // Each idle poll asks "out?" twice; a second a poll.
    EXPECT_GE(pollsWhileOpen, 4u);
    ASSERT_TRUE(sim->sync().has_value());
    std::vector<std::string> heard = commandTexts();
    heard.erase(heard.begin(), heard.begin() + static_cast<std::ptrdiff_t>(before));
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), "\\n");
    EXPECT_EQ(heard.at(1), "*idn?\\n");
    EXPECT_EQ(withoutQueries(heard), std::vector<std::string>{"OFF\\n"});
    QTest::qWait(100);
    EXPECT_EQ(status(), "Waiting");
}

// "Value Exceeds Maximum Setting", raised on the supply's side by the preset window's
// Send, stays open 3 s: the idle polls go on meanwhile, and nothing else goes out.
TEST_F(SupplyThreadRun, ABoxLeftOpenStopsNoPoll) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return win().Form6->Button1->isEnabled(); }, 5000));
    size_t pollsWhileOpen = 0;
    prompts.whileOpen = [&](const std::string& entry) {
        if (entry.rfind("error:", 0) != 0)
            return;
        const size_t before = count("out?\\n");
        QTest::qWait(3000);
        pollsWhileOpen = count("out?\\n") - before;
    };
    const size_t before = commands().size();
    win().Form6->Edit1->setText("99");
    win().Form6->Button1->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompts.shown.size() == 2; }, 5000));
    EXPECT_EQ(prompts.shown[0], "beep");
    EXPECT_EQ(prompts.shown[1].rfind("error:Value Exceeds Maximum Setting", 0), 0u)
        << prompts.shown[1];
    EXPECT_GE(pollsWhileOpen, 4u);
    ASSERT_TRUE(sim->sync().has_value());
    std::vector<std::string> heard = commandTexts();
    heard.erase(heard.begin(), heard.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_TRUE(withoutQueries(heard).empty()) << withoutQueries(heard).front();
}

} // namespace
