/*
 * Checks status replies before reading anything from them. testedChar drops the final CR and LF,
 * rejects the whole reply if any other byte is outside printable ASCII, and otherwise returns the
 * character at the tested index; the public functions then match that character.
 */
#include "protocol/Replies.h"

namespace kadenzo {
namespace {

// The character at `index` of a reply in the expected form, else 0.
char testedChar(std::string_view reply, size_t index) {
    while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r'))
        reply.remove_suffix(1);
    for (char ch : reply) {
        const auto u = static_cast<unsigned char>(ch);
        if (u < 0x20 || u > 0x7E)
            return 0;
    }
    // A reply too short for the index gives 0, which matches no expected letter.
    return index < reply.size() ? reply[index] : 0;
}

std::optional<bool> either(char ch, char yes, char no) {
    if (ch == yes)
        return true;
    if (ch == no)
        return false;
    return std::nullopt;
}

} // namespace

std::optional<bool> outputStateOf(std::string_view reply) {
    return either(testedChar(reply, 5), 'N', 'F');
}

std::optional<bool> currentLimitOf(std::string_view reply) {
    return either(testedChar(reply, 3), 'I', 'V');
}

std::optional<std::string> settingOf(std::string_view reply, char letter) {
    if (testedChar(reply, 0) != letter)
        return std::nullopt;
    while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r'))
        reply.remove_suffix(1);
    // Blanks after the letter are dropped, so "V 12.00" also gives "12.00".
    std::string_view value = reply.substr(1);
    while (!value.empty() && value.front() == ' ')
        value.remove_prefix(1);
    // Digits, one "." with two digits after it.
    const size_t dot = value.find('.');
    // Example: "V12.00" gives value "12.00", dot 2, size 5 = 2 + 3, accepted; "12.5" fails on size
    // and ".50" on dot 0.
    if (dot == std::string_view::npos || dot == 0 || value.size() != dot + 3)
        return std::nullopt;
    for (size_t i = 0; i < value.size(); ++i) {
        if (i != dot && (value[i] < '0' || value[i] > '9'))
            return std::nullopt;
    }
    return std::string(value);
}

} // namespace kadenzo
