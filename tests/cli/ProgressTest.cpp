// What kadenzo-run prints while a run goes on, and the run's length its time left counts from.
#include "cli/Progress.h"
#include "cli/HeadlessPrompts.h"

#include <gtest/gtest.h>

using namespace kadenzo;

namespace {

TEST(Progress, RunLengthHoldsEveryStepOneStepTime) {
    struct {
        int steps, passes, ms;
        long long want;
    } cases[] = {
        {3, 1, 100, 300},
        {3, 2, 100, 600},
        {1, 5, 100, 200}, // one step: sent at Start and twice at the first tick; passes ignored
        {2, 1000000, 30000, 60000000000LL}, // no overflow
    };
    for (const auto& c : cases)
        EXPECT_EQ(runLengthMs(c.steps, c.passes, c.ms), c.want) << c.steps << " " << c.passes;
}

TEST(Progress, TimeLeftIsRoundedUpToSeconds) {
    struct {
        long long ms;
        const char* want;
    } cases[] = {{-5, "0:00"},    {0, "0:00"},        {1, "0:01"},          {59999, "1:00"},
                 {61000, "1:01"}, {3599000, "59:59"}, {3600000, "1:00:00"}, {36061000, "10:01:01"}};
    for (const auto& c : cases)
        EXPECT_EQ(clockText(c.ms), c.want) << c.ms;
}

TEST(Progress, Lines) {
    EXPECT_EQ(stepLine(3, 10, 1, 2, "2.00", "0.20", "warm up"),
              "step 3/10 pass 1/2: 2.00 V 0.20 A warm up");
    EXPECT_EQ(stepLine(1, 1, 1, 1, "0.00", "0.00", ""), "step 1/1 pass 1/1: 0.00 V 0.00 A");
    // A comment cannot move the cursor of the terminal it is printed on.
    EXPECT_EQ(stepLine(1, 1, 1, 1, "1.00", "0.10", "a\rb\x1b[2Jc"),
              "step 1/1 pass 1/1: 1.00 V 0.10 A a b [2Jc");
    EXPECT_EQ(statusLine(3, 10, 2, 4, 12500), "step 3/10  pass 2/4  0:13 left");
}

TEST(HeadlessPromptsText, ABoxBecomesOneLine) {
    struct {
        const char* box;
        const char* line;
    } cases[] = {
        {"Cannot load file a.seq\rLine 3 holds no number",
         "Cannot load file a.seq: Line 3 holds no number"},
        {"Unsaved sequence data\r Do you want to save ?",
         "Unsaved sequence data: Do you want to save ?"},
        {"Unable to open configuration file.\nFile either missing or first time use.\nCreating "
         "defaults.",
         "Unable to open configuration file. File either missing or first time use. Creating "
         "defaults."},
        {"\r\nlead", "lead"},
        {"tail\r\n", "tail"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HeadlessPrompts::oneLine(c.box), c.line);
}

} // namespace
