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
