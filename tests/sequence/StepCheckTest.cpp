// The check of every step before a run and after a load.
#include "sequence/StepCheck.h"

#include <gtest/gtest.h>

#include <string>

using namespace kadenzo;

namespace {

// The cases set the accepted text: digits with at most one point and no sign, space, exponent, nan
// or inf. "000000001" (nine characters) passes and "0000000001" (ten) fails. Every value must lie
// from 0 up to the limit.
TEST(StepCheck, SendableSettings) {
    struct Case {
        std::string text;
        bool sendable;
    } cases[] = {
        {"0.00", true},
        {"30.80", true},
        {"30.8", true},
        {"5", true},
        {"12.500", true},
        {".5", true},
        {"5.", true},
        {"000000001", true},
        {"30.81", false},
        {"99.00", false},
        {"-5", false},
        {"-0.00", false},
        {"+5", false},
        {"nan", false},
        {"inf", false},
        {"1e308", false},
        {"1e1", false},
        {"", false},
        {".", false},
        {"1.2.3", false},
        {" 5", false},
        {"5 ", false},
        {"0000000001", false},
        {std::string("5\0", 2), false},
        {std::string(159, '1'), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sendableSetting(c.text, 30.8f), c.sendable) << "'" << c.text << "'";
    // 2.06 written exactly must not count as just above a float limit of 2.06.
    EXPECT_TRUE(sendableSetting("2.06", 2.06f)) << "the limit itself passes";
    EXPECT_FALSE(sendableSetting("2.07", 2.06f));
}

TEST(StepCheck, TheStepsThatBreakTheRulesInOrder) {
    SequenceTable t;
    t.replaceSteps({{"1.00", "0.10", ""},
                    {"99.00", "0.10", ""},
                    {"1.00", "9.99", "amps"},
                    {"5", "1", "kept as typed"},
                    {"nan", "0.10", ""},
                    {"", "0.10", "empty"}});
    // Steps count from 1. Step 2 fails on 99 V and step 3 on 9.99 A. Step 4, "5" and "1", passes
    // without two decimals. Steps 5 and 6 are not numbers, so they are the only ones left under
    // the wider limits 100 and 10.
    EXPECT_EQ(unsendableSteps(t, 30.8f, 2.06f), (std::vector<int>{2, 3, 5, 6}));
    EXPECT_EQ(unsendableSteps(t, 100.0f, 10.0f), (std::vector<int>{5, 6}));
}

TEST(StepCheck, MessagesNameTheFirstStepsAndCountTheRest) {
    EXPECT_EQ(describeSteps({3}), "step 3");
    EXPECT_EQ(describeSteps({2, 5}), "steps 2 and 5");
    EXPECT_EQ(describeSteps({1, 2, 3, 4, 5}), "steps 1, 2, 3, 4 and 5");
    // After five named steps the rest are counted: seven steps give five names and "2 more".
    EXPECT_EQ(describeSteps({1, 2, 3, 4, 5, 6, 9}), "steps 1, 2, 3, 4, 5 and 2 more");
    // Both limits print with two decimals, and a CR separates the message's two lines.
    EXPECT_EQ(startRefusedText({2}, 30.8f, 2.06f),
              "Sequence not started: step 2 holds a value that is not a number within the "
              "supply's limits (Volts 0 to 30.80, I Limit 0 to 2.06).\rCorrect it and press "
              "Start again.");
    EXPECT_EQ(loadedStepsText("/tmp/a.seq", {2, 7}, 35.4f, 5.05f),
              "File /tmp/a.seq: steps 2 and 7 hold a value that is not a number within the "
              "supply's limits (Volts 0 to 35.40, I Limit 0 to 5.05).\rCorrect them before "
              "running the sequence.");
}

} // namespace
