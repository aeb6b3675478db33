#pragma once
// The check of a whole table before it is played or after it is loaded: every Volts
// and I Limit text must be one the supply can be sent as it stands.
#include "sequence/SequenceTable.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kadenzo {

// Longest setting text the runner sends (its settings hold 9 characters).
inline constexpr size_t kLongestSetting = 9;

// Whether a Volts or I Limit text can be sent as it stands: digits with at most one
// ".", at least one digit, at most kLongestSetting characters (so no sign, exponent,
// blank, "nan" or "inf"), and a value not above `limit` (single precision, as the
// editor's cells compare it; the limit itself passes).
bool sendableSetting(std::string_view text, float limit);

// The steps (table rows, in order) whose Volts or I Limit text is not sendable.
std::vector<int> unsendableSteps(const SequenceTable& table, float maxVolts, float maxAmps);

// "step 3", "steps 2 and 5", "steps 1, 2, 3, 4, 5 and 7 more": at most `shown`
// step numbers, then how many more.
std::string describeSteps(const std::vector<int>& steps, size_t shown = 5);

// What the limits are, for messages: "Volts 0 to 30.80, I Limit 0 to 2.06".
std::string describeLimits(float maxVolts, float maxAmps);

// Start refused: "Sequence not started: steps 2 and 5 hold a value that is not a
// number within the supply's limits (Volts 0 to 30.80, I Limit 0 to 2.06).\r..."
std::string startRefusedText(const std::vector<int>& steps, float maxVolts, float maxAmps);

// A file loaded whose steps break the rules.
std::string loadedStepsText(const std::string& fileName, const std::vector<int>& steps,
                            float maxVolts, float maxAmps);

} // namespace kadenzo
