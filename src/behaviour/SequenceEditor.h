#pragma once
// The sequence editor's behaviour: its key filter and cell checks, the row operations,
// the sequence files (SequenceFiles) and the model switches of both windows. The
// grid itself is the editor view's.
#include "behaviour/Context.h"
#include "behaviour/SequenceFiles.h"
#include "platform/CountScope.h"
#include "sequence/SequenceTable.h"

#include <cstdint>
#include <string>
#include <utility>

namespace kadenzo {

inline constexpr const char* kTextUnsavedDataLost =
    "Unsaved sequence data\r Data will be lost\rDo you want to save ?";

class SequenceEditor {
public:
    explicit SequenceEditor(Context& c);
    ~SequenceEditor();
    SequenceEditor(const SequenceEditor&) = delete;
    SequenceEditor& operator=(const SequenceEditor&) = delete;

    // Follows the table's current cell. Runs right after the editor window is made.
    void wire();
    void setUp();

    // The sequence: the one table the grid shows and the runner plays.
    SequenceTable& table() { return c.table; }

    int32_t unsavedChanges = 0;
    int32_t cellRejected = 0;
    // The .seq file the table was last loaded from or saved to; empty after New or an
    // import (SequenceFiles).
    std::string sequenceFile() const { return files_.sequenceFile(); }
    void setSequenceFile(std::string name) { files_.setSequenceFile(std::move(name)); }
    // Text of the current cell when it became current or when Enter was last
    // pressed in it; Escape restores it.
    std::string cellEntryText;

    // The file operations (SequenceFiles).
    using SaveResult = kadenzo::SaveResult;
    SaveResult SaveSequence() { return files_.save(); }
    SaveResult SaveSequenceAs() { return files_.saveAs(); }
    void LoadSequence() { files_.load(); }
    void NewSequence() { files_.newSequence(); }
    void ImportCsv() { files_.importCsv(); }

    // Checks the current cell against the selected model's limits (beep and message
    // when it is above; the cell then holds its default and cellRejected is 1).
    void ValidateCell();

    // Handlers.
    void windowShown();
    void windowDeactivated();
    void selectCell(CellPos from, CellPos to);
    // Key filter for a character typed into the current cell (8 Backspace, 13 Enter,
    // 27 Escape); sets `key` to 0 to discard it.
    void filterCellKey(char16_t& key);
    // An edit of a cell that did not come through the key filter (typed keys that
    // passed it, Delete, paste, undo): stored when it keeps the cell's rules; false
    // when it does not (the cell keeps its text).
    bool cellTextEdited(CellPos cell, const std::string& text);
    void addStep();    // Add
    void deleteStep(); // Delete
    void insertStep(); // Insert
    void copyStep();   // Copy
    // The model items of both windows: select model 1, 2 or 3.
    void selectModel(int model);

    // Writes the table to `name` (already validated).
    SaveResult writeSequence(const std::string& name) { return files_.write(name); }

    // Counts the editor's operations in progress (their boxes take the activation).
    class Busy : public CountScope {
    public:
        explicit Busy(SequenceEditor& e) : CountScope(e.busy_) {}
    };

private:
    friend class SequenceFiles;
    // Ticks of both windows' model items: set from a model, or put back as they were.
    void tickModel(int model);
    void restoreTicks();
    void applyLimitsOfTickedItem();
    // Insert (a default step) or Copy (of the current step) before the current step.
    void insertStepBeforeCurrent(bool copyCurrent);
    // Before Add, Delete, Insert, Copy and Save: closes the cell editor and validates
    // the current cell; false when its value was rejected (the operation does nothing).
    bool currentCellAccepted();

    Context& c;
    SequenceFiles files_{c, *this};
    int busy_ = 0;
    // While a loaded table with steps to correct becomes current, cells are left unchecked.
    int leaveUnchecked_ = 0;
    // Ticks of the main window's and the editor's items for models 1, 2 and 3.
    ModelTicks mainTicks_{};
    ModelTicks editorTicks_{};
};

} // namespace kadenzo
