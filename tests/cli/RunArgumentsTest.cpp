// The command line of kadenzo-run, as a table: each row an argument list and what it reads as.
#include "cli/RunArguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kadenzo;
using Action = ParsedArguments::Action;

namespace {

// Checks the command-line parser by feeding it argument lists and comparing the action, error text
// and settings it returns. Each Case row pairs an argument vector with the expected Action. For
// Action::Error, a row also gives a fragment that must appear somewhere in the message, so the
// wording around it can change freely. The second test follows one full argument list into every
// RunArguments field. The third shows that options left out stay empty or false.
struct Case {
    std::vector<std::string> args;
    Action action;
    std::string error; // for Error: a part of the message
};

// The rows cover several rules. Help and version win over faults and files, and '--' ends option
// reading, so a later '--help' is taken as a file name. The extension check ignores case, so
// 'A.CSV' runs. Ranges are probed at their edges: --port 1..256 and --step-ms 100..2147483647.
// Options may not repeat, and flags may not take values. The last row shows --data-dir taking
// 'a.seq' as its value, which leaves no file.
TEST(RunArguments, EachFormReadsAsItShould) {
    const Case cases[] = {
        {{"a.seq"}, Action::Run, ""},
        {{"--help"}, Action::Help, ""},
        {{"-h"}, Action::Help, ""},
        {{"--bogus", "--help"}, Action::Help, ""}, // help wins over a fault
        {{"a.seq", "--version"}, Action::Version, ""},
        {{"--", "--help"}, Action::Error, "'--help' is no .seq or .csv file"},
        {{}, Action::Error, "no sequence file given"},
        {{"a.seq", "b.seq"}, Action::Error, "one sequence file only, not 'a.seq' and 'b.seq'"},
        {{"a.txt"}, Action::Error, "'a.txt' is no .seq or .csv file"},
        {{"A.CSV"}, Action::Run, ""},
        {{"--bogus", "a.seq"}, Action::Error, "unknown option --bogus"},
        {{"-x", "a.seq"}, Action::Error, "unknown option -x"},
        {{"a.seq", "--port"}, Action::Error, "--port needs a value"},
        {{"--port", "0", "a.seq"}, Action::Error, "from 1 to 256, not '0'"},
        {{"--port", "257", "a.seq"}, Action::Error, "not '257'"},
        {{"--port", "COM1", "a.seq"}, Action::Error, "not 'COM1'"},
        {{"--port", "-1", "a.seq"}, Action::Error, "not '-1'"},
        {{"--port", "256", "a.seq"}, Action::Run, ""},
        {{"--port=3", "--port=4", "a.seq"}, Action::Error, "--port is given twice"},
        {{"--model", "3", "a.seq"}, Action::Error, "--model must be 1 or 2, not '3'"},
        {{"--model=", "a.seq"}, Action::Error, "--model must be 1 or 2, not ''"},
        {{"--step-ms", "99", "a.seq"}, Action::Error, "from 100 to 2147483647, not '99'"},
        {{"--step-ms", "2147483648", "a.seq"}, Action::Error, "not '2147483648'"},
        {{"--step-ms", "2147483647", "a.seq"}, Action::Run, ""},
        {{"--step-ms", "1e3", "a.seq"}, Action::Error, "not '1e3'"},
        {{"--passes", "0", "a.seq"}, Action::Error, "--passes must be a whole number"},
        {{"--passes", " 2", "a.seq"}, Action::Error, "not ' 2'"},
        {{"--dc-on=1", "a.seq"}, Action::Error, "--dc-on takes no value"},
        {{"--log", "", "a.seq"}, Action::Error, "--log needs a value"},
        {{"--data-dir", "a.seq"}, Action::Error, "no sequence file given"},
    };
    for (const Case& c : cases) {
        // Each argument is bracketed, as '[a] [b] ', so a failing row names its input; an empty
        // list prints nothing.
        std::string line;
        for (const std::string& a : c.args)
            line += "[" + a + "] ";
        const ParsedArguments p = parseRunArguments(c.args);
        EXPECT_EQ(p.action, c.action) << line << p.error;
        if (c.action == Action::Error) {
            // A substring match only, so an empty fragment would accept any message.
            EXPECT_NE(p.error.find(c.error), std::string::npos) << line << "-> " << p.error;
        }
    }
}

TEST(RunArguments, ValuesAndFlagsReachTheSettings) {
    // Mixes '--opt value' and '--opt=value'; after '--' the leading dash and the space of '-odd
    // name.seq' stay part of the file name.
    const ParsedArguments p = parseRunArguments(
        {"--port", "7", "--model=2", "--step-ms", "250", "--passes=3", "--dc-on", "--dc-off",
         "--log", "run.csv", "--data-dir=/tmp/k", "--quiet", "--", "-odd name.seq"});
    ASSERT_EQ(p.action, Action::Run) << p.error;
    const RunArguments& r = p.run;
    EXPECT_EQ(r.port, 7);
    EXPECT_EQ(r.model, 2);
    EXPECT_EQ(r.stepMs, 250);
    EXPECT_EQ(r.passes, 3);
    EXPECT_TRUE(r.dcOn);
    EXPECT_TRUE(r.dcOff);
    EXPECT_TRUE(r.quiet);
    EXPECT_EQ(r.log, "run.csv");
    EXPECT_EQ(r.dataDir, "/tmp/k");
    EXPECT_EQ(r.file, "-odd name.seq");
}

TEST(RunArguments, NothingGivenLeavesTheDefaultsToConfigAndTheWindow) {
    const ParsedArguments p = parseRunArguments({"a.seq"});
    ASSERT_EQ(p.action, Action::Run);
    // Each field tests false when its option was not given, which leaves the choice of value to
    // the configuration and the window.
    EXPECT_FALSE(p.run.port);
    EXPECT_FALSE(p.run.model);
    EXPECT_FALSE(p.run.stepMs);
    EXPECT_FALSE(p.run.passes);
    EXPECT_FALSE(p.run.dcOn || p.run.dcOff || p.run.quiet);
    EXPECT_TRUE(p.run.log.empty() && p.run.dataDir.empty());
}

} // namespace
