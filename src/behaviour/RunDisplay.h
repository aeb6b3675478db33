#pragma once
// What the main window shows of a run: the step number and progress bar, the step's
// comment, the pass number in the status, and the idle texts after the run.
#include "behaviour/RunSettings.h"

#include <cstdint>

namespace kadenzo {

class MainView;
class SequenceTable;

class RunDisplay {
public:
    RunDisplay(MainView& view, SequenceTable*& table) : v(view), table_(table) {}

    // Step `k` is the one sent: progress, step number and the table's current row.
    void showStep(int32_t k);
    // Comment of the table's current row into the comment field.
    void showComment();
    // "Sequence Running:- Loop count = <pass>" when Loop is ticked; the pass is the count
    // of `settings` less the passes left. Nothing when the count holds no whole number.
    void showPassNumber(const RunSettings& settings, int32_t loopsLeft);
    // Readouts, progress bar and step number back to their idle texts.
    void clear();

private:
    MainView& v;
    SequenceTable*& table_; // the steps the run plays
};

} // namespace kadenzo
