/*
 * Checks the helpers that turn a command into the separate writes sent to the supply, read its
 * status replies into a SupplyStatus, and pick out readouts, the identified model, trimmed replies
 * and line ends. The parameterised suites label each case by its name field, through PrintTo and
 * the name generators, rather than by its bytes. The parse calls only ever set a reading from a
 * reply of the right form, so one SupplyStatus can take reply after reply and keep the last good
 * reading.
 */
#include "protocol/SupplyProtocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kadenzo;
using namespace kadenzo::protocol;

namespace {

struct WritesCase {
    const char* name;
    std::string_view command;
    std::string_view value;
    // 0 gives "\r" and 1 gives "\n". Every other value tested (2, 7 and -1) adds no line-end
    // write.
    int32_t lineEndMode;
    // A value is written when it is non-empty, as in "x" with "1", or when the command is "v " or
    // "i ", even with an empty value. A query such as "out?" with no value gets no value write.
    std::vector<std::string> writes;
};
// The case's name, not its bytes, in test listings and failures.
void PrintTo(const WritesCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandWrites : public ::testing::TestWithParam<WritesCase> {};

TEST_P(CommandWrites, AreTheBytesOfEachWriteInOrder) {
    const WritesCase& c = GetParam();
    EXPECT_EQ(commandWrites(c.command, c.value, c.lineEndMode), c.writes);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandWrites,
    ::testing::Values(WritesCase{"VoltsCr", "v ", "12.5", 0, {"v ", "12.5", "\r"}},
                      WritesCase{"AmpsLf", "i ", "0.5", 1, {"i ", "0.5", "\n"}},
                      // "v " and "i " write their value even when it is empty.
                      WritesCase{"EmptyVolts", "v ", "", 0, {"v ", "", "\r"}},
                      WritesCase{"EmptyAmpsNoLineEnd", "i ", "", 2, {"i ", ""}},
                      WritesCase{"QueryCr", "out?", "", 0, {"out?", "\r"}},
                      WritesCase{"OnLf", "ON", "", 1, {"ON", "\n"}},
                      WritesCase{"OffNoLineEnd", "OFF", "", 7, {"OFF"}},
                      WritesCase{"OtherWithValue", "x", "1", 0, {"x", "1", "\r"}},
                      WritesCase{"NegativeModeNoLineEnd", "*idn?", "", -1, {"*idn?"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReplyCase {
    const char* name;
    std::string_view reply;
    bool valid;
    // For OutputReply this means the output is on. For ModeReply it means constant-current
    // regulation.
    bool on; // output on, or current-limit regulation
};
void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << c.name;
}

class OutputReply : public ::testing::TestWithParam<ReplyCase> {};

// Only the byte at index 5 counts: 'N' means on and 'F' means off. "xxxxxN" passes. "Out O" is too
// short, and in "Ou\xffON\n" index 5 holds '\n', so neither is valid.
TEST_P(OutputReply, TellsTheOutputStateOnlyFromPositionFive) {
    const ReplyCase& c = GetParam();
    SupplyStatus s;
    parseOutputReply(c.reply, s);
    EXPECT_EQ(s.outputValid, c.valid);
    EXPECT_EQ(s.outputOn, c.on);
}

INSTANTIATE_TEST_SUITE_P(Replies, OutputReply,
                         ::testing::Values(ReplyCase{"On", "Out ON\n", true, true},
                                           ReplyCase{"Off", "Out OFF\n", true, false},
                                           ReplyCase{"BareN", "xxxxxN", true, true},
                                           ReplyCase{"Empty", "", false, false},
                                           ReplyCase{"TooShort", "Out O", false, false},
                                           ReplyCase{"Garbage", "Out O?\n", false, false},
                                           ReplyCase{"LowerCase", "Out on\n", false, false},
                                           ReplyCase{"SpoiltByte", "Ou\xffON\n", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

class ModeReply : public ::testing::TestWithParam<ReplyCase> {};

// Only the byte at index 3 counts: 'I' means constant current and 'V' means voltage. 'C', or a
// reply of three bytes or fewer, leaves the reading invalid.
TEST_P(ModeReply, TellsTheRegulationOnlyFromPositionThree) {
    const ReplyCase& c = GetParam();
    SupplyStatus s;
    parseModeReply(c.reply, s);
    EXPECT_EQ(s.regulationValid, c.valid);
    EXPECT_EQ(s.regulation == Regulation::ConstantCurrent, c.on);
}

INSTANTIATE_TEST_SUITE_P(Replies, ModeReply,
                         ::testing::Values(ReplyCase{"Current", "M: I\n", true, true},
                                           ReplyCase{"Voltage", "M: V\n", true, false},
                                           ReplyCase{"Empty", "", false, false},
                                           ReplyCase{"TooShort", "M: ", false, false},
                                           ReplyCase{"Other", "M: C\n", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A malformed or empty reply leaves the earlier valid reading untouched and does not clear it.
TEST(SupplyProtocol, ParsingKeepsWhatAnEarlierReplySaid) {
    SupplyStatus s;
    parseOutputReply("Out ON\n", s);
    parseOutputReply("garbage", s);
    EXPECT_TRUE(s.outputValid);
    EXPECT_TRUE(s.outputOn);
    parseModeReply("M: I\n", s);
    parseModeReply("", s);
    EXPECT_EQ(s.regulation, Regulation::ConstantCurrent);
}

// For "V12.34\r\n", the leading 'V' and the trailing CR LF go, leaving "12.34". A CR inside the
// text stays, as does a trailing space.
TEST(SupplyProtocol, ReadoutTextDropsTheFirstCharacterAndTheLineEnds) {
    EXPECT_EQ(readoutText(""), "");
    EXPECT_EQ(readoutText("V"), "");
    EXPECT_EQ(readoutText("V12.34\r\n"), "12.34");
    EXPECT_EQ(readoutText("I0.500\n"), "0.500");
    EXPECT_EQ(readoutText(" 1.2 \n"), "1.2 ") << "only CR and LF are dropped at the end";
    EXPECT_EQ(readoutText("V1\r2\n"), "1\r2");
}

// 1 means "417" appears as contiguous digits and 2 means "826" does, with 826 winning in either
// order. 0 means neither appears, so "41 7" gives 0.
TEST(SupplyProtocol, IdentifiedModel) {
    EXPECT_EQ(identifiedModel(""), 0);
    EXPECT_EQ(identifiedModel("BRENNIK,KM 417R,0,1.12\n"), 1);
    EXPECT_EQ(identifiedModel("BRENNIK,VD 826R,0,1.12\n"), 2);
    EXPECT_EQ(identifiedModel("417 826"), 2) << "826 wins";
    EXPECT_EQ(identifiedModel("826 417"), 2);
    EXPECT_EQ(identifiedModel("41 7"), 0);
}

// Trailing spaces, tabs and control bytes go, but leading ones stay. Bytes with the high bit set,
// such as 0xE9, are kept.
TEST(SupplyProtocol, TrimmedReplyDropsTrailingBlanksAndControls) {
    EXPECT_EQ(trimmedReply("BRENNIK,KM 417R,0,1.12\r\n"), "BRENNIK,KM 417R,0,1.12");
    EXPECT_EQ(trimmedReply(" a \t\x01"), " a");
    EXPECT_EQ(trimmedReply("\r\n"), "");
    EXPECT_EQ(trimmedReply("\xe9"), "\xe9") << "8-bit characters stay";
}

TEST(SupplyProtocol, LineEnds) {
    EXPECT_EQ(lineEnd(0), "\r");
    EXPECT_EQ(lineEnd(1), "\n");
    EXPECT_EQ(lineEnd(2), "");
    // Only "v " and "i " with their space take a value. "v" alone does not.
    EXPECT_TRUE(takesValue("v "));
    EXPECT_TRUE(takesValue("i "));
    EXPECT_FALSE(takesValue("v"));
    EXPECT_FALSE(takesValue("ON"));
}

} // namespace
