// Status replies are taken only in their expected form.
#include "protocol/Replies.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace kadenzo;

namespace {

TEST(Replies, OutputAndRegulationReplies) {
    struct Case {
        std::string reply;
        std::optional<bool> out;
        std::optional<bool> limit;
    } cases[] = {
        {"Out ON\n", true, std::nullopt},
        {"Out OFF\n", false, std::nullopt},
        {"Out OFF\r\n", false, std::nullopt},
        {"Out ON", true, std::nullopt},
        {"M: I\n", std::nullopt, true},
        {"M: V\n", std::nullopt, false},
        {"M: I", std::nullopt, true},
        // Not of the expected form: no reading.
        {"", std::nullopt, std::nullopt},
        {"Ou", std::nullopt, std::nullopt},
        {"Out\n", std::nullopt, std::nullopt},
        {"Out XX\n", std::nullopt, std::nullopt},
        {"#\xA4~\x7F?\xFF%#\n", std::nullopt, std::nullopt},
        {"#\xA4~\x7FN\n", std::nullopt, std::nullopt},
        {"\xFF\xFF\xFFI\xFFN\n", std::nullopt, std::nullopt},
        {std::string("Out ON\0", 7), std::nullopt, std::nullopt},
        {"Out\nON\n", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.reply));
        EXPECT_EQ(outputStateOf(c.reply), c.out);
        EXPECT_EQ(currentLimitOf(c.reply), c.limit);
    }
}

} // namespace

namespace {

// The settings read back after a run was cut short: only a reply of the expected form
// counts, since the question that quotes it decides about a live output.
TEST(Replies, SettingRepliesReadBack) {
    struct Case {
        std::string reply;
        char letter;
        std::optional<std::string> setting;
    } cases[] = {
        {"V12.00\n", 'V', "12.00"},
        {"I1.00\n", 'I', "1.00"},
        {"V 5.50\r\n", 'V', "5.50"},
        {"V0.00", 'V', "0.00"},
        // Not of the expected form.
        {"I1.00\n", 'V', std::nullopt},
        {"V1\n", 'V', std::nullopt},
        {"V1.0\n", 'V', std::nullopt},
        {"V.00\n", 'V', std::nullopt},
        {"V1.2.3\n", 'V', std::nullopt},
        {"V1x00\n", 'V', std::nullopt},
        {"V\n", 'V', std::nullopt},
        {"V1", 'V', std::nullopt},
        {"", 'V', std::nullopt},
        {"V1\xB2.00\n", 'V', std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.reply));
        EXPECT_EQ(settingOf(c.reply, c.letter), c.setting);
    }
}

} // namespace
