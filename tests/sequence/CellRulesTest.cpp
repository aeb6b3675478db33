/*
 * Checks the filter that cellKey applies to each key pressed in the volts, amps and comment cells,
 * the longest text typing may reach in each column, and editKeepsRules, which judges an edit that
 * arrives whole instead of key by key. The key cases form one parameterised suite, with each
 * KeyCase row run as its own named test.
 */
#include "sequence/CellRules.h"
#include "sequence/SequenceTable.h"

#include <gtest/gtest.h>

#include <string>

using namespace kadenzo;

namespace {

// One key press: the column it lands in, the cell's text before it, the key as one UTF-16 unit,
// and the verdict cellKey must give.
struct KeyCase {
    const char* name;
    int column;
    std::string text;
    char16_t key;
    CellKey expected;
};
// The case's name, not its bytes, in test listings and failures.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class CellKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(CellKeys, DoWhatTheFilterSays) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(cellKey(c.column, c.text, c.key), c.expected);
}

// The limits show at their edge: volts "12.34" (5 characters) takes a sixth, "12.345" refuses a
// seventh, yet Backspace and Enter still act in a full cell. A second dot gives DiscardChanged,
// not plain Discard, and the comment column takes U+00E9 but refuses U+20AC.
INSTANTIATE_TEST_SUITE_P(
    Table, CellKeys,
    ::testing::Values(
        KeyCase{"DigitInVolts", VoltsColumn, "1", u'2', CellKey::Type},
        KeyCase{"DotInAmps", AmpsColumn, "1", u'.', CellKey::Type},
        KeyCase{"SecondDotCountsAsAChange", VoltsColumn, "1.", u'.', CellKey::DiscardChanged},
        KeyCase{"LetterInVolts", VoltsColumn, "1", u'a', CellKey::Discard},
        KeyCase{"MinusInAmps", AmpsColumn, "", u'-', CellKey::Discard},
        KeyCase{"FullVolts", VoltsColumn, "12.345", u'6', CellKey::Discard},
        KeyCase{"VoltsJustBelowFull", VoltsColumn, "12.34", u'5', CellKey::Type},
        KeyCase{"FullAmps", AmpsColumn, "1.234", u'5', CellKey::Discard},
        KeyCase{"BackspaceInFullCell", AmpsColumn, "1.234", kKeyBackspace, CellKey::Type},
        KeyCase{"EnterInFullCell", VoltsColumn, "12.345", kKeyEnter, CellKey::Enter},
        KeyCase{"EscapeInVolts", VoltsColumn, "1", kKeyEscape, CellKey::Escape},
        KeyCase{"CommentTakesLetters", CommentColumn, "abc", u'x', CellKey::Type},
        KeyCase{"CommentTakesLatin1", CommentColumn, "", u'\u00e9', CellKey::Type},
        KeyCase{"CommentRefusesWideCharacters", CommentColumn, "", u'\u20ac', CellKey::Discard},
        KeyCase{"CommentEnterIsTyped", CommentColumn, "", kKeyEnter, CellKey::Type},
        KeyCase{"CommentEscapeIsTyped", CommentColumn, "", kKeyEscape, CellKey::Type},
        KeyCase{"FullComment", CommentColumn, std::string(40, 'x'), u'y', CellKey::Discard},
        KeyCase{"FullCommentBackspace", CommentColumn, std::string(40, 'x'), kKeyBackspace,
                CellKey::Type}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CellRules, TypedLengths) {
    EXPECT_EQ(typedLength(VoltsColumn), 6u);
    EXPECT_EQ(typedLength(AmpsColumn), 5u);
    EXPECT_EQ(typedLength(CommentColumn), 40u);
}

// An edit may shorten a text that already breaks the rules, such as a long or odd loaded text, but
// may not grow past typedLength, add a refused character or add a further dot.
TEST(CellRules, EditsThatDidNotComeKeyByKey) {
    EXPECT_TRUE(editKeepsRules(VoltsColumn, "1", "12.5"));
    EXPECT_FALSE(editKeepsRules(VoltsColumn, "1", "1234567")) << "longer than typing allows";
    EXPECT_TRUE(editKeepsRules(VoltsColumn, "1234567", "123456")) << "a long loaded text shrinks";
    EXPECT_FALSE(editKeepsRules(VoltsColumn, "1", "1a"));
    EXPECT_TRUE(editKeepsRules(VoltsColumn, "1a2", "1a")) << "deleting keeps what was loaded";
    EXPECT_FALSE(editKeepsRules(AmpsColumn, "1.", "1.2."));
    EXPECT_TRUE(editKeepsRules(AmpsColumn, "1..2", "1..")) << "no further dot, none added";
    EXPECT_TRUE(editKeepsRules(CommentColumn, "", "any text at all"));
    EXPECT_FALSE(editKeepsRules(CommentColumn, "", std::string(41, 'x')));
}

} // namespace
