#pragma once
// What one status exchange learnt about the supply. Each part is valid only when its
// reply came and carried it; a part without a reply keeps its default.
#include <string>

namespace kadenzo {

enum class Regulation {
    ConstantVoltage, // "m?" answered with V at position 3
    ConstantCurrent, // "m?" answered with I: the current limit regulates
};

struct SupplyStatus {
    bool outputValid = false;
    bool outputOn = false;

    bool regulationValid = false;
    Regulation regulation = Regulation::ConstantVoltage;

    // The readouts' texts and their numbers (leading number of the text). A text is a
    // measured reading ("vo?", "io?", "v?", "i?") or the setting shown in its place.
    bool voltsValid = false;
    bool voltsMeasured = false;
    std::string voltsText;
    float volts = 0.0f;

    bool ampsValid = false;
    bool ampsMeasured = false;
    std::string ampsText;
    float amps = 0.0f;
};

} // namespace kadenzo
