#include "behaviour/RunDisplay.h"

#include "behaviour/Link.h"
#include "behaviour/Runner.h"
#include "behaviour/Views.h"
#include "sequence/NumberText.h"
#include "sequence/SequenceTable.h"

namespace kadenzo {

void RunDisplay::showStep(int32_t k) {
    v.setProgress(k);
    v.showStep(intToText(k));
    table_->setCurrentRow(k);
}

void RunDisplay::showComment() {
    const SequenceTable& table = *table_;
    v.showComment(table.cell(CommentColumn, table.currentRow()));
}

void RunDisplay::showPassNumber(const RunSettings& settings, int32_t loopsLeft) {
    if (!settings.loop)
        return;
    // The pass count held a whole number when the run started and only its spin button can
    // change it during the run; should it hold none, the pass number is not shown.
    int32_t passes = 0;
    try {
        passes = strToInt(settings.passes);
    } catch (const ConversionError&) {
        return;
    }
    const long long pass = static_cast<long long>(passes) - loopsLeft;
    v.setStatus(kLoopStatus + intToText(pass));
}

void RunDisplay::clear() {
    v.showVolts(kNoReading);
    v.showAmps(kNoReading);
    v.setProgress(0);
    v.showStep(kNoStep);
}

} // namespace kadenzo
