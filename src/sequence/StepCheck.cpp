/*
 * Decides whether each Volts and I Limit text of the table can be sent to the supply as it stands,
 * and words the messages about the steps that cannot. unsendableSteps applies sendableSetting to
 * every step row. describeSteps, describeLimits and the private holdText build the sentences that
 * startRefusedText and loadedStepsText return.
 */
#include "sequence/StepCheck.h"

#include "sequence/NumberText.h"

namespace kadenzo {

bool sendableSetting(std::string_view text, float limit) {
    if (text.empty() || text.size() > kLongestSetting)
        return false;
    size_t digits = 0;
    size_t dots = 0;
    for (char ch : text) {
        // Any other character, including a sign or a blank, rejects the text at once.
        if (ch >= '0' && ch <= '9')
            ++digits;
        else if (ch == '.')
            ++dots;
        else
            return false;
    }
    if (digits == 0 || dots > 1)
        return false;
    // For example, with a limit of 30.8f the text "30.80" reads as 30.8f, is not above the limit
    // and passes, while "30.81" fails.
    return !(leadingFloat(text) > limit);
}

std::vector<int> unsendableSteps(const SequenceTable& table, float maxVolts, float maxAmps) {
    std::vector<int> bad;
    for (int row = 1; row < table.RowCount(); ++row) {
        if (!sendableSetting(table.cell(VoltsColumn, row), maxVolts) ||
            !sendableSetting(table.cell(AmpsColumn, row), maxAmps))
            bad.push_back(row);
    }
    return bad;
}

std::string describeSteps(const std::vector<int>& steps, size_t shown) {
    if (steps.empty())
        return {};
    if (steps.size() == 1)
        return "step " + intToText(steps.front());
    std::string out = "steps ";
    // For example, seven steps with shown at 5 list five numbers joined by ", " and then " and 2
    // more"; " and " joins the last two numbers only when all of them are listed.
    const size_t listed = steps.size() <= shown ? steps.size() : shown;
    for (size_t i = 0; i < listed; ++i) {
        if (i > 0)
            out += (i + 1 == listed && listed == steps.size()) ? " and " : ", ";
        out += intToText(steps[i]);
    }
    if (listed < steps.size())
        out += " and " + intToText(static_cast<long long>(steps.size() - listed)) + " more";
    return out;
}

std::string describeLimits(float maxVolts, float maxAmps) {
    return "Volts 0 to " + format42(maxVolts) + ", I Limit 0 to " + format32(maxAmps);
}

namespace {

std::string holdText(const std::vector<int>& steps) {
    // The verb follows the count: one step "holds", several "hold".
    const bool one = steps.size() == 1;
    return describeSteps(steps) + (one ? " holds" : " hold") +
           " a value that is not a number within the supply's limits";
}

} // namespace

std::string startRefusedText(const std::vector<int>& steps, float maxVolts, float maxAmps) {
    return "Sequence not started: " + holdText(steps) + " (" + describeLimits(maxVolts, maxAmps) +
           ").\rCorrect " + (steps.size() == 1 ? "it" : "them") + " and press Start again.";
}

std::string loadedStepsText(const std::string& fileName, const std::vector<int>& steps,
                            float maxVolts, float maxAmps) {
    return "File " + fileName + ": " + holdText(steps) + " (" + describeLimits(maxVolts, maxAmps) +
           ").\rCorrect " + (steps.size() == 1 ? "it" : "them") + " before running the sequence.";
}

} // namespace kadenzo
