/*
 * Holds the fixed table of supply models and applies their limits to single cells, and to a whole
 * table when the model is switched. validateCellText works on one text, with the limits passed in.
 * switchModel reads the table and moves its current cell as it checks, so the cell-leave handling
 * runs before each row is read.
 */
#include "sequence/SupplyModels.h"

#include "sequence/NumberText.h"

#include <cmath>

namespace kadenzo {

std::string valueExceedsText(float limit, const char* unit) {
    return std::string(kTextValueExceeds) + " (" + format42(limit) + " " + unit + ")";
}

const std::array<SupplyModel, 3>& supplyModels() {
    // Built once, on the first call; findSupplyModel returns pointers into it, which stay valid
    // for the rest of the program.
    static const std::array<SupplyModel, 3> models{{
        {1, "KM 417R", 30.8f, 2.06f, "417", true},
        {2, "VD 826R", 35.4f, 5.05f, "826", true},
        {3, "ZN 826R", 35.4f, 5.05f, "826", false},
    }};
    return models;
}

const SupplyModel* findSupplyModel(int number) {
    for (const SupplyModel& m : supplyModels()) {
        if (m.number == number)
            return &m;
    }
    return nullptr;
}

CellVerdict validateCellText(int column, std::string_view text, float maxVolts, float maxAmps) {
    if (column != VoltsColumn && column != AmpsColumn)
        return {std::string(text), false};
    const bool volts = column == VoltsColumn;
    const float v = leadingFloat(text);
    const float limit = volts ? maxVolts : maxAmps;
    // A text too large for single precision (only a loaded text can hold one)
    // is no setting at all: it is rejected like a value above the limit, also
    // when negative, instead of becoming "inf" or "-inf".
    if (v > limit || !std::isfinite(v))
        return {cellDefault(column), true};
    // For example, with maxAmps 2.06: "3" gives "0.01" and is rejected, "0" gives "0.01" and is
    // not rejected, and "1.5" gives "1.50".
    if (v == 0.0f)
        return {cellDefault(column), false};
    return {volts ? format42(v) : format32(v), false};
}

ModelSwitch switchModel(SequenceTable& table, int model) {
    if (findSupplyModel(model) == nullptr)
        return {ModelSwitch::Outcome::UnknownModel, 0, {}};
    // Models 2 and 3 need no scan and return the default Switched outcome.
    if (model != 1)
        return {};
    for (int i = 1; i < table.RowCount(); ++i) {
        table.setCurrentCol(VoltsColumn);
        table.setCurrentRow(i);
        double volts = 0.0;
        double amps = 0.0;
        try {
            volts = strToFloat(table.cell(VoltsColumn, i));
            amps = strToFloat(table.cell(AmpsColumn, i));
        } catch (const ConversionError& e) {
            return {ModelSwitch::Outcome::ConversionFailed, i, e.what()};
        }
        // The scan stops at the first row that fails, which stays the current cell; both values
        // are compared as doubles with the decimal limits.
        if (volts > kModel1VoltsLimit || amps > kModel1AmpsLimit)
            return {ModelSwitch::Outcome::OverLimit, i, kTextExceedPsuLimits};
    }
    return {};
}

} // namespace kadenzo
