#include "behaviour/SequenceFiles.h"

#include "behaviour/Prompts.h"
#include "behaviour/SequenceEditor.h"
#include "platform/CountScope.h"
#include "platform/RegularFile.h"
#include "sequence/CsvImport.h"
#include "sequence/SeqFile.h"
#include "sequence/StepCheck.h"

#include <QSaveFile>

#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace kadenzo {
namespace {

// Largest CSV file imported (a step is a few bytes; this is far more than any sequence).
constexpr size_t kCsvMaxFileBytes = 16u << 20;

} // namespace

SequenceFiles::SequenceFiles(Context& c, SequenceEditor& editor) : c(c), e_(editor) {}

std::string SequenceFiles::sequenceFile() const {
    const std::lock_guard<std::mutex> lock(fileMutex_);
    return sequenceFile_;
}

void SequenceFiles::setSequenceFile(std::string name) {
    const std::lock_guard<std::mutex> lock(fileMutex_);
    sequenceFile_ = std::move(name);
}

void SequenceFiles::resetTable() {
    c.table.reset();
    e_.unsavedChanges = 0;
    setSequenceFile({});
    e_.cellEntryText = c.table.cell(c.table.currentCol(), c.table.currentRow());
}

SequenceFiles::UnsavedAnswer SequenceFiles::askAboutUnsavedChanges() {
    if (e_.unsavedChanges != 1)
        return UnsavedAnswer::NoChanges;
    switch (c.prompts.confirm(kTextUnsavedDataLost)) {
    case Prompts::Answer::Yes:
        // A save that failed to write keeps the table: the user asked to keep it.
        return save() == SaveResult::WriteFailed ? UnsavedAnswer::Stop : UnsavedAnswer::SaveOffered;
    case Prompts::Answer::No:
        return UnsavedAnswer::Discard;
    default:
        return UnsavedAnswer::Stop;
    }
}

SaveResult SequenceFiles::save() {
    const std::string file = sequenceFile();
    if (file.empty())
        return saveAs();
    SequenceEditor::Busy busy(e_);
    if (!e_.currentCellAccepted())
        return SaveResult::NotSaved;
    return write(file);
}

SaveResult SequenceFiles::saveAs() {
    SequenceEditor::Busy busy(e_);
    if (!e_.currentCellAccepted())
        return SaveResult::NotSaved;
    const std::optional<std::string> name = c.prompts.saveFile(c.SaveDialog1);
    if (!name || name->empty())
        return SaveResult::NotSaved;
    return write(*name);
}

SaveResult SequenceFiles::write(const std::string& name) {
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
    e_.unsavedChanges = 0;
    setSequenceFile(name);
    return SaveResult::Saved;
}

void SequenceFiles::load() {
    SequenceEditor::Busy busy(e_);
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
        e_.tickModel(*read.model);
    }
    // The limits before the current cell moves: the cells left on the way are checked
    // against the limits of the model just loaded.
    e_.applyLimitsOfTickedItem();
    // Steps that could not be sent are named below and kept as stored for the user to
    // correct: the moves that follow then leave cells without checking them, so no cell
    // is replaced behind the user's back.
    const std::vector<int> bad = unsendableSteps(table, c.st.maxVolts, c.st.maxAmps);
    std::optional<CountScope> unchecked;
    if (!bad.empty())
        unchecked.emplace(e_.leaveUnchecked_);

    // The last step, then the first Volts cell, becomes current; Delete is usable.
    table.setCurrentRow(table.RowCount() - 1);
    // A file cut short loads what it holds, as unsaved changes: saving it is a choice.
    e_.unsavedChanges = read.endMarkerMissing ? 1 : 0;
    setSequenceFile(*name);
    c.editorView.setDeleteEnabled(true);
    table.setCurrentCell(VoltsColumn, 1);
    e_.cellEntryText = table.cell(VoltsColumn, 1);
    unchecked.reset();

    // Show what was loaded.
    c.editorView.showLoaded();
    c.main.setManualStepEnabled(true);
    if (read.endMarkerMissing)
        c.prompts.error(incompleteSeqText(*name, read, static_cast<size_t>(table.stepCount())));
    if (!bad.empty())
        c.prompts.error(loadedStepsText(*name, bad, c.st.maxVolts, c.st.maxAmps));
}

void SequenceFiles::newSequence() {
    SequenceEditor::Busy busy(e_);
    c.editorView.closeCellEditor();
    if (askAboutUnsavedChanges() == UnsavedAnswer::Stop)
        return;
    resetTable();
}

void SequenceFiles::importCsv() {
    SequenceEditor::Busy busy(e_);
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
    CsvImportResult result = kadenzo::importCsv(file.bytes, c.st.maxVolts, c.st.maxAmps);
    if (!result.ok) {
        c.prompts.error("Cannot import file " + *name + "\r" + result.error);
        return;
    }
    // The user sees the rows as they will be read before they replace the table.
    if (!c.prompts.previewImport(makeCsvPreview(result, *name)))
        return;
    c.table.replaceSteps(std::move(result.steps));
    setSequenceFile({});
    e_.cellEntryText = c.table.cell(c.table.currentCol(), c.table.currentRow());
    e_.unsavedChanges = 1;
}

} // namespace kadenzo
