#pragma once
// Reading the supply's status replies. A reply is taken only in its expected form:
// printable ASCII (a final line end aside) with the tested character at its place.
// Anything else (bytes spoilt on the line, a reply cut short) is no reading.
#include <optional>
#include <string>
#include <string_view>

namespace kadenzo {

// "out?": character 6 'N' output on (true), 'F' off (false), as in "Out ON", "Out OFF".
std::optional<bool> outputStateOf(std::string_view reply);

// "m?": character 4 'I' in current limit (true), 'V' not (false), as in "M: I", "M: V".
std::optional<bool> currentLimitOf(std::string_view reply);

// "v?" and "i?": `letter` ('V' or 'I') and then the setting in the "%4.2f" form, as in
// "V12.00", "I1.00" (the setting's text, without the letter and the line end).
std::optional<std::string> settingOf(std::string_view reply, char letter);

} // namespace kadenzo
