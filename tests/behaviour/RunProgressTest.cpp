// The title during a run and the settings-last-sent text, on the fake supply.
#include "record/RunProgress.h"
#include "BehaviourFixture.h"

using namespace kadenzo;
using namespace kadenzo::test;
using std::chrono::milliseconds;

namespace {

TEST(RunProgressTexts, TimeLeft) {
    const std::pair<long long, const char*> cases[] = {
        {0, "0:00"},
        {1, "0:01"},
        {1000, "0:01"},
        {1001, "0:02"},
        {59'999, "1:00"},
        {600'000, "10:00"},
        {3'599'000, "59:59"},
        {3'600'000, "1:00:00"},
        {3'661'001, "1:01:02"},
        {90'000'000, "25:00:00"},
        {-5, "0:00"},
    };
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(timeLeftText(milliseconds(ms)), text) << ms;
}

class RunProgressOnFakes : public BehaviourFixture {
protected:
    RunProgressOnFakes() {
        // Every time the progress reads comes from `now`, so the time left moves only when a test
        // moves it.
        progress.setClock([this] { return now; });
    }
    std::chrono::steady_clock::time_point now{std::chrono::hours(100)};
    // The texts handed to the title and setting callbacks, in order; back() is what the view shows
    // last.
    std::vector<std::string> titles, settings;
    RunProgress progress{c.events, [this](const std::string& t) { titles.push_back(t); },
                         [this](const std::string& t) { settings.push_back(t); }};
};

TEST_F(RunProgressOnFakes, AnAutomaticRunWithLoopCountsStepsPassesAndTimeLeft) {
    steps(3);
    main.manual = false;
    main.loop = true;
    main.passes = "2";
    main.stepTime = "30000";
    start();
    // Two passes of three steps at 30 s each leave six step times, 180 s, so the title shows 3:00.
    EXPECT_EQ(titles.back(), "Kadenzo - Step 1 of 3 - Pass 1 of 2 - 3:00 left");
    now += milliseconds(12'500);
    progress.refresh();
    // 180 s less 12.5 s is 167.5 s, rounded up to 168 s, which is 2:48.
    EXPECT_EQ(titles.back(), "Kadenzo - Step 1 of 3 - Pass 1 of 2 - 2:48 left");
    for (int i = 0; i < 3; ++i)
        runner.onStepTimer();
    // The clock stood still over the three ticks, so pass 2's first step still shows 2:48: the
    // time left follows the clock, not the ticks.
    EXPECT_EQ(titles.back(), "Kadenzo - Step 1 of 3 - Pass 2 of 2 - 2:48 left");
    for (int i = 0; i < 3 && c.st.stepIndex != -1; ++i)
        runner.onStepTimer();
    ASSERT_EQ(c.st.stepIndex, -1);
    EXPECT_EQ(titles.back(), "Kadenzo");
    progress.refresh();
    EXPECT_EQ(titles.back(), "Kadenzo") << "no run, nothing counted";
}

TEST_F(RunProgressOnFakes, WithoutLoopNoPassAndAManualRunNoTimeLeft) {
    steps(2);
    main.manual = false;
    main.stepTime = "3600000";
    start();
    // Two steps of an hour each with no loop: no pass part, and 2:00:00 left.
    EXPECT_EQ(titles.back(), "Kadenzo - Step 1 of 2 - 2:00:00 left");
    runner.stop();
    EXPECT_EQ(titles.back(), "Kadenzo");

    main.manual = true;
    start();
    // A manual run has no step time, so no time left is shown.
    EXPECT_EQ(titles.back(), "Kadenzo - Step 1 of 2");
    runner.stepUp();
    EXPECT_EQ(titles.back(), "Kadenzo - Step 2 of 2");
    serial.muted = true;
    link.manualPoll(); // the link is lost: the run ends
    EXPECT_EQ(titles.back(), "Kadenzo");
}

TEST_F(RunProgressOnFakes, TheSettingTextIsWhatWasSentLast) {
    steps(2);
    start(); // manual: step 1 goes out
    // Step 1 goes out as volts, then amps, and each send gives a text: volts alone first, then
    // both.
    EXPECT_EQ(settings, (std::vector<std::string>{"Set 1.00 V", "Set 1.00 V 0.10 A"}));
    runner.stop();
    // A preset goes out as typed, and the text says so.
    presetVolts.text = "24";
    panel.sendPresetVolts();
    // The amps part keeps the 0.10 A last sent, and the volts are shown as typed, without decimals
    // added.
    EXPECT_EQ(settings.back(), "Set 24 V 0.10 A");
    EXPECT_EQ(settingText("", ""), "");
    // With only amps known, only amps are named.
    EXPECT_EQ(settingText("", "1.50"), "Set 1.50 A");
}

} // namespace
