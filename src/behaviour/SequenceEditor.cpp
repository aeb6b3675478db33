#include "behaviour/SequenceEditor.h"

#include "behaviour/Link.h"

#include "behaviour/Prompts.h"
#include "sequence/CellRules.h"
#include "sequence/SupplyModels.h"

namespace kadenzo {

SequenceEditor::SequenceEditor(Context& c) : c(c) {}

SequenceEditor::~SequenceEditor() {
    c.table.onCurrentCellChanging = nullptr;
    c.table.onCurrentCellChanged = nullptr;
}

void SequenceEditor::wire() {
    SequenceTable& table = c.table;
    table.onCurrentCellChanging = [this](CellPos from, CellPos to) { selectCell(from, to); };
    table.onCurrentCellChanged = [this](CellPos, CellPos to) {
        cellEntryText = c.table.cell(to.col, to.row);
        c.editorView.showCurrentCell(true);
    };
}

void SequenceEditor::setUp() {
    SequenceTable& table = c.table;

    // One default step under the header, numbered, the last step current.
    table.renumber();
    table.setCurrentRow(table.RowCount() - 1);

    // The editor's model items follow the main window's selectedModel.
    const int model = c.st.selectedModel;
    c.editorView.setModelTicks({model == 1, model == 2, model == 3});
    mainTicks_ = c.main.modelTicks();
    editorTicks_ = c.editorView.modelTicks();

    // Nothing to save yet; the first Volts cell is current.
    unsavedChanges = 0;
    cellRejected = 0;
    table.setCurrentCell(VoltsColumn, 1);
    cellEntryText = table.cell(VoltsColumn, 1);
    c.editorView.showCurrentCell(false);
}

// ---------------------------------------------------------------- cells

void SequenceEditor::selectCell(CellPos from, CellPos to) {
    Busy busy(*this);
    if (leaveUnchecked_ > 0)
        return;
    SequenceTable& table = c.table;
    // An empty Volts or I Limit cell being left gets its default.
    if (table.cell(from.col, from.row).empty() &&
        (from.col == VoltsColumn || from.col == AmpsColumn))
        table.setCell(from.col, from.row, cellDefault(from.col));
    // Escape in the cell arrived at brings back what it holds now.
    cellEntryText = table.cell(to.col, to.row);
    // The cell being left is still the current cell.
    ValidateCell();
}

void SequenceEditor::ValidateCell() {
    Busy busy(*this);
    SequenceTable& table = c.table;
    const CellPos cell = table.currentCell();
    if (cell.col == CommentColumn) {
        // A comment is never rejected; a rejection of the cell validated before
        // must not block the next row operation.
        cellRejected = 0;
        return;
    }
    const std::string text = table.cell(cell.col, cell.row);
    const CellVerdict verdict = validateCellText(cell.col, text, c.st.maxVolts, c.st.maxAmps);
    if (verdict.rejected) {
        c.prompts.beep();
        const bool volts = cell.col == VoltsColumn;
        c.prompts.error(valueExceedsText(volts ? c.st.maxVolts : c.st.maxAmps, volts ? "V" : "A"));
        table.setCell(cell.col, cell.row, verdict.text);
        cellRejected = 1;
        return;
    }
    cellRejected = 0;
    if (verdict.text != text)
        table.setCell(cell.col, cell.row, verdict.text);
}

void SequenceEditor::filterCellKey(char16_t& key) {
    Busy busy(*this);
    SequenceTable& table = c.table;
    const CellPos cell = table.currentCell();
    const std::string text = table.cell(cell.col, cell.row);
    switch (cellKey(cell.col, text, key)) {
    case CellKey::Discard:
        key = 0;
        return;
    case CellKey::DiscardChanged:
        unsavedChanges = 1;
        key = 0;
        return;
    case CellKey::Type:
        unsavedChanges = 1;
        return;
    case CellKey::Escape:
        unsavedChanges = 1;
        table.setCell(cell.col, cell.row, cellEntryText);
        return;
    case CellKey::Enter:
        unsavedChanges = 1;
        if (text.empty())
            table.setCell(cell.col, cell.row, cellDefault(cell.col));
        ValidateCell();
        cellEntryText = table.cell(cell.col, cell.row);
        return;
    }
}

bool SequenceEditor::cellTextEdited(CellPos cell, const std::string& text) {
    Busy busy(*this);
    const std::string before = c.table.cell(cell.col, cell.row);
    if (!editKeepsRules(cell.col, before, text))
        return false;
    if (text == before)
        return true;
    c.table.setCell(cell.col, cell.row, text);
    unsavedChanges = 1;
    return true;
}

// ---------------------------------------------------------------- window

void SequenceEditor::windowShown() {
    c.main.setManualStepEnabled(true);
}

void SequenceEditor::windowDeactivated() {
    // A box the editor itself shows takes the activation too; the operation that
    // shows it has validated the cell already.
    if (busy_ > 0)
        return;
    ValidateCell();
}

// ---------------------------------------------------------------- row operations

bool SequenceEditor::currentCellAccepted() {
    c.editorView.closeCellEditor();
    ValidateCell();
    return cellRejected != 1;
}

void SequenceEditor::addStep() {
    Busy busy(*this);
    SequenceTable& table = c.table;
    if (!currentCellAccepted())
        return;
    c.editorView.setDeleteEnabled(true);
    table.appendRow();
    const int last = table.RowCount() - 1;
    // The defaults first, so that they are the new cell's entry text.
    table.setCell(VoltsColumn, last, kDefaultVolts);
    table.setCell(AmpsColumn, last, kDefaultAmps);
    table.setCurrentRow(last);
    unsavedChanges = 1;
}

void SequenceEditor::deleteStep() {
    Busy busy(*this);
    SequenceTable& table = c.table;
    if (!currentCellAccepted())
        return;
    if (table.stepCount() >= 2)
        table.removeRow(table.currentRow());
    if (table.stepCount() == 1)
        c.editorView.setDeleteEnabled(false);
    cellEntryText = table.cell(table.currentCol(), table.currentRow());
    unsavedChanges = 1;
}

void SequenceEditor::insertStep() {
    insertStepBeforeCurrent(false);
}

void SequenceEditor::copyStep() {
    insertStepBeforeCurrent(true);
}

// Insert puts a default step before the current one (and gives an empty setting of the
// step it moves down its default); Copy puts a copy of the current step's settings there.
void SequenceEditor::insertStepBeforeCurrent(bool copyCurrent) {
    Busy busy(*this);
    SequenceTable& table = c.table;
    if (!currentCellAccepted())
        return;
    const int r = table.currentRow();
    table.insertRow(r);
    for (int col : {VoltsColumn, AmpsColumn})
        table.setCell(col, r, copyCurrent ? table.cell(col, r + 1) : cellDefault(col));
    if (!copyCurrent) {
        for (int col : {VoltsColumn, AmpsColumn}) {
            if (table.cell(col, r + 1).empty())
                table.setCell(col, r + 1, cellDefault(col));
        }
    }
    c.editorView.setDeleteEnabled(true);
    cellEntryText = table.cell(table.currentCol(), r);
    unsavedChanges = 1;
}

// ---------------------------------------------------------------- models

void SequenceEditor::tickModel(int model) {
    mainTicks_ = {model == 1, model == 2, model == 3};
    editorTicks_ = mainTicks_;
    restoreTicks();
}

void SequenceEditor::restoreTicks() {
    c.main.setModelTicks(mainTicks_);
    c.editorView.setModelTicks(editorTicks_);
}

void SequenceEditor::selectModel(int model) {
    Busy busy(*this);
    // The menu has toggled the clicked item already: the ticks show the model in
    // force until the switch succeeds.
    restoreTicks();
    c.editorView.closeCellEditor();
    const ModelSwitch result = switchModel(c.table, model);
    switch (result.outcome) {
    case ModelSwitch::Outcome::Switched: {
        const SupplyModel* m = findSupplyModel(model);
        c.st.selectedModel = model;
        c.st.maxVolts = m->maxVolts;
        c.st.maxAmps = m->maxAmps;
        tickModel(model);
        // The supply is asked again at once, so that another model is said now (one
        // found to be of another model is polled in the same tick once it agrees).
        c.onSupply([this] {
            if (c.link && c.link->wrongModel())
                c.link->idlePoll();
            else if (c.link)
                c.link->checkModel();
        });
        break;
    }
    case ModelSwitch::Outcome::OverLimit:
        c.prompts.confirmOk(result.message);
        break;
    case ModelSwitch::Outcome::ConversionFailed:
        c.prompts.exception(result.message);
        break;
    case ModelSwitch::Outcome::UnknownModel:
        break;
    }
}

void SequenceEditor::applyLimitsOfTickedItem() {
    const ModelTicks ticks = c.main.modelTicks();
    const SupplyModel* m = ticks[1] ? findSupplyModel(2) : ticks[0] ? findSupplyModel(1) : nullptr;
    if (m == nullptr)
        return;
    c.st.maxVolts = m->maxVolts;
    c.st.maxAmps = m->maxAmps;
}

} // namespace kadenzo
