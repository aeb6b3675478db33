// The sequence editor's file operations: New, Load, Save and CSV import.
#include "behaviour/Prompts.h"
#include "behaviour/SequenceEditor.h"
#include "platform/RegularFile.h"
#include "sequence/CsvImport.h"
#include "sequence/SeqFile.h"
#include "sequence/StepCheck.h"

#include <QSaveFile>

#include <optional>
#include <string_view>
#include <vector>

namespace kadenzo {
namespace {

// Largest CSV file imported (a step is a few bytes; this is far more than any sequence).
constexpr size_t kCsvMaxFileBytes = 16u << 20;

// Counts a state while it lives.
class CountScope {
public:
    explicit CountScope(int& n) : n_(n) { ++n_; }
    ~CountScope() { --n_; }
    CountScope(const CountScope&) = delete;
    CountScope& operator=(const CountScope&) = delete;

private:
    int& n_;
};

} // namespace

void SequenceEditor::resetTable() {
    c.table.reset();
    unsavedChanges = 0;
    sequenceFile.clear();
    cellEntryText = c.table.cell(c.table.currentCol(), c.table.currentRow());
}

SequenceEditor::UnsavedAnswer SequenceEditor::askAboutUnsavedChanges() {
    if (unsavedChanges != 1)
        return UnsavedAnswer::NoChanges;
    switch (c.prompts.confirm(kTextUnsavedDataLost)) {
    case Prompts::Answer::Yes:
        // A save that failed to write keeps the table: the user asked to keep it.
        return SaveSequence() == SaveResult::WriteFailed ? UnsavedAnswer::Stop
                                                         : UnsavedAnswer::SaveOffered;
    case Prompts::Answer::No:
        return UnsavedAnswer::Discard;
    default:
        return UnsavedAnswer::Stop;
    }
}

SequenceEditor::SaveResult SequenceEditor::SaveSequence() {
    if (sequenceFile.empty())
        return SaveSequenceAs();
    Busy busy(*this);
    if (!currentCellAccepted())
        return SaveResult::NotSaved;
    return writeSequence(sequenceFile);
}

SequenceEditor::SaveResult SequenceEditor::SaveSequenceAs() {
    Busy busy(*this);
    if (!currentCellAccepted())
        return SaveResult::NotSaved;
    const std::optional<std::string> name = c.prompts.saveFile(c.SaveDialog1);
    if (!name || name->empty())
        return SaveResult::NotSaved;
    return writeSequence(*name);
}

SequenceEditor::SaveResult SequenceEditor::writeSequence(const std::string& name) {
    const std::string bytes = writeSeq(c.table, c.st.selectedModel);
    if (bytes.size() > kSeqMaxFileBytes) {
        // Such a file would not load again.
        c.prompts.error(kTextSeqTooLargeToSave);
        return SaveResult::WriteFailed;
    }
    // Written beside the old file and renamed over it once complete: a failure
    // leaves the old file as it was.
    QSaveFile file(QString::fromStdString(name));
    const auto size = static_cast<qint64>(bytes.size());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), size) != size ||
        !file.commit()) {
        const std::string reason = file.errorString().toStdString();
        file.cancelWriting();
        c.prompts.error("Cannot write file " + name + "\r" + reason);
        return SaveResult::WriteFailed;
    }
    unsavedChanges = 0;
    sequenceFile = name;
    return SaveResult::Saved;
}

void SequenceEditor::LoadSequence() {
    Busy busy(*this);
    SequenceTable& table = c.table;
    c.editorView.closeCellEditor();
    const UnsavedAnswer answer = askAboutUnsavedChanges();
    if (answer == UnsavedAnswer::Stop)
        return;
    if (answer == UnsavedAnswer::SaveOffered)
        resetTable();

    const std::optional<std::string> name = c.prompts.openFile(c.OpenDialog1);
    if (!name || name->empty())
        return;
    // One byte more than a sequence file may hold is enough to refuse a larger one.
    const FileBytes file = readRegularFile(*name, kSeqMaxFileBytes + 1);
    if (!file.ok) {
        // A file that cannot be opened stops the load silently; a directory or FIFO
        // chosen by name is said to be no file.
        if (file.error == kTextNotRegularFile)
            c.prompts.error("Cannot load file " + *name + "\r" + file.error);
        return;
    }

    // A refused file changes nothing, the model included.
    const SeqReadResult read = loadSeq(file.bytes, table);
    if (!read.ok) {
        c.prompts.error("Cannot load file " + *name + "\r" + read.error);
        return;
    }
    if (read.model) {
        c.st.selectedModel = *read.model;
        tickModel(*read.model);
    }
    // The limits before the current cell moves: the cells left on the way are checked
    // against the limits of the model just loaded.
    applyLimitsOfTickedItem();
    // Steps that could not be sent are named below and kept as stored for the user to
    // correct: the moves that follow then leave cells without checking them, so no cell
    // is replaced behind the user's back.
    const std::vector<int> bad = unsendableSteps(table, c.st.maxVolts, c.st.maxAmps);
    std::optional<CountScope> unchecked;
    if (!bad.empty())
        unchecked.emplace(leaveUnchecked_);

    // The last step, then the first Volts cell, becomes current; Delete is usable.
    table.setCurrentRow(table.RowCount() - 1);
    // A file cut short loads what it holds, as unsaved changes: saving it is a choice.
    unsavedChanges = read.endMarkerMissing ? 1 : 0;
    sequenceFile = *name;
    c.editorView.setDeleteEnabled(true);
    table.setCurrentCell(VoltsColumn, 1);
    cellEntryText = table.cell(VoltsColumn, 1);
    unchecked.reset();

    // Show what was loaded.
    c.editorView.showLoaded();
    c.main.setManualStepEnabled(true);
    if (read.endMarkerMissing)
        c.prompts.error(incompleteSeqText(*name, read, static_cast<size_t>(table.stepCount())));
    if (!bad.empty())
        c.prompts.error(loadedStepsText(*name, bad, c.st.maxVolts, c.st.maxAmps));
}

void SequenceEditor::NewSequence() {
    Busy busy(*this);
    c.editorView.closeCellEditor();
    if (askAboutUnsavedChanges() == UnsavedAnswer::Stop)
        return;
    resetTable();
}

void SequenceEditor::ImportCsv() {
    Busy busy(*this);
    c.editorView.closeCellEditor();
    const std::optional<std::string> name = c.prompts.openFile(c.importdialog);
    if (!name || name->empty())
        return;
    // One byte more than the largest file imported is enough to refuse a larger one.
    const FileBytes file = readRegularFile(*name, kCsvMaxFileBytes + 1);
    if (!file.ok) {
        c.prompts.exception("Cannot open file " + *name);
        return;
    }
    if (file.bytes.size() > kCsvMaxFileBytes) {
        c.prompts.error("Cannot import file " + *name + "\rThe file is larger than 16 MB.");
        return;
    }
    CsvImportResult result = importCsv(file.bytes, c.st.maxVolts, c.st.maxAmps);
    if (!result.ok) {
        c.prompts.error("Cannot import file " + *name + "\r" + result.error);
        return;
    }
    // The user sees the rows as they will be read before they replace the table.
    if (!c.prompts.previewImport(makeCsvPreview(result, *name)))
        return;
    c.table.replaceSteps(std::move(result.steps));
    sequenceFile.clear();
    cellEntryText = c.table.cell(c.table.currentCol(), c.table.currentRow());
    unsavedChanges = 1;
}

} // namespace kadenzo
