// The sequence editor's file operations: New, Load, Save and CSV import.
#include "behaviour/Prompts.h"
#include "behaviour/SequenceEditor.h"
#include "sequence/CsvImport.h"
#include "sequence/SeqFile.h"

#include <QFile>
#include <QSaveFile>

#include <optional>
#include <string_view>

namespace kadenzo {

void SequenceEditor::resetTable() {
    c.table.reset();
    unsavedChanges = 0;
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
    Busy busy(*this);
    if (!currentCellAccepted())
        return SaveResult::NotSaved;
    const std::optional<std::string> name = c.prompts.saveFile(c.SaveDialog1);
    if (!name || name->empty())
        return SaveResult::NotSaved;

    const std::string bytes = writeSeq(c.table, c.st.selectedModel);
    if (bytes.size() > kSeqMaxFileBytes) {
        // Such a file would not load again.
        c.prompts.error(kTextSeqTooLargeToSave);
        return SaveResult::WriteFailed;
    }
    // Written beside the old file and renamed over it once complete: a failure
    // leaves the old file as it was.
    QSaveFile file(QString::fromStdString(*name));
    const auto size = static_cast<qint64>(bytes.size());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), size) != size ||
        !file.commit()) {
        const std::string reason = file.errorString().toStdString();
        file.cancelWriting();
        c.prompts.error("Cannot write file " + *name + "\r" + reason);
        return SaveResult::WriteFailed;
    }
    unsavedChanges = 0;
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
    QFile file(QString::fromStdString(*name));
    if (!file.open(QIODevice::ReadOnly))
        return;
    // One byte more than a sequence file may hold is enough to refuse a larger one.
    const QByteArray data = file.read(static_cast<qint64>(kSeqMaxFileBytes) + 1);
    if (file.error() != QFileDevice::NoError) {
        c.prompts.error("Cannot load file " + *name + "\r" + file.errorString().toStdString());
        return;
    }
    file.close();

    // A refused file changes nothing, the model included.
    const SeqReadResult read =
        loadSeq(std::string_view(data.constData(), static_cast<size_t>(data.size())), table);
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

    // The last step, then the first Volts cell, becomes current; Delete is usable.
    table.setCurrentRow(table.RowCount() - 1);
    unsavedChanges = 0;
    c.editorView.setDeleteEnabled(true);
    table.setCurrentCell(VoltsColumn, 1);
    cellEntryText = table.cell(VoltsColumn, 1);

    // Show what was loaded.
    c.editorView.showLoaded();
    c.main.setManualStepEnabled(true);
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
    QFile file(QString::fromStdString(*name));
    if (!file.open(QIODevice::ReadOnly)) {
        c.prompts.exception("Cannot open file " + *name);
        return;
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        c.prompts.exception("Cannot open file " + *name);
        return;
    }
    file.close();
    const CsvImportResult result =
        importCsvInto(std::string_view(data.constData(), static_cast<size_t>(data.size())),
                      c.st.maxVolts, c.st.maxAmps, c.table);
    if (!result.ok) {
        c.prompts.error("Cannot import file " + *name + "\r" + result.error);
        return;
    }
    cellEntryText = c.table.cell(c.table.currentCol(), c.table.currentRow());
    unsavedChanges = 1;
}

} // namespace kadenzo
