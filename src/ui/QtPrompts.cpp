/*
 * Implements the program's Prompts with Qt. Each message or question opens a modal QMessageBox or
 * QInputDialog over whichever window is active. Text first passes through shown(), so
 * carriage-return line breaks display as newlines. Open and save share one QFileDialog routine,
 * which writes the chosen path back into the caller's FileDialogSpec; a later call with the same
 * spec preselects that file. The CSV import preview is a dialog with a summary label and a
 * read-only table, built by makeImportPreviewDialog and run by previewImport.
 */
#include "ui/QtPrompts.h"

#include "sequence/StepCheck.h"

#include <QApplication>
#include <QBrush>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace kadenzo {
namespace {

// Message texts use a carriage return as their line break.
QString shown(const std::string& text) {
    QString s = QString::fromStdString(text);
    // The CRLF pair is replaced first so it becomes one newline; replacing lone '\r' first would
    // turn "a\r\nb" into two line breaks and a blank line.
    s.replace("\r\n", "\n");
    s.replace('\r', '\n');
    return s;
}

QWidget* owner() {
    // This can be null when no window of the application is active; the boxes then open without a
    // parent window.
    return QApplication::activeWindow();
}

// "Kadenzo Files|*.seq" -> "Kadenzo Files (*.seq)".
QString qtFilter(const std::string& filter) {
    QStringList parts = QString::fromStdString(filter).split('|');
    QStringList out;
    // Parts are taken in description/pattern pairs, so an unpaired trailing part is dropped, and
    // an empty filter gives an empty string. For example, "A|*.a|B|*.b" gives "A (*.a);;B (*.b)".
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << QString("%1 (%2)").arg(parts[i], parts[i + 1]);
    return out.join(";;");
}

std::optional<std::string> runDialog(FileDialogSpec& dialog, bool save) {
    QFileDialog d(owner());
    d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    d.setNameFilter(qtFilter(dialog.filter));
    QString ext = QString::fromStdString(dialog.defaultExt);
    // Qt's default suffix wants the bare extension, so "*.seq" becomes "seq"; a value without "*."
    // is left as it is.
    ext.remove("*.");
    d.setDefaultSuffix(ext);
    // Overwrite confirmation only matters when saving, and even then it is turned off unless the
    // spec asks for it.
    if (!save || !dialog.promptOverwrite)
        d.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!dialog.initialDir.empty())
        d.setDirectory(QString::fromStdString(dialog.initialDir));
    if (!dialog.fileName.empty())
        d.selectFile(QString::fromStdString(dialog.fileName));
    // Both a cancel and an accept with no file give nullopt and leave dialog.fileName untouched.
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return std::nullopt;
    std::string chosen = d.selectedFiles().first().toStdString();
    dialog.fileName = chosen;
    return chosen;
}

} // namespace

void QtPrompts::beep() {
    QApplication::beep();
}

void QtPrompts::error(const std::string& text) {
    QMessageBox::critical(owner(), "Error", shown(text), QMessageBox::Ok);
}

Prompts::Answer QtPrompts::confirm(const std::string& text) {
    auto b = QMessageBox::question(owner(), "Confirm", shown(text),
                                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Any result other than Yes or No, such as closing the box, is reported as Cancel.
    return b == QMessageBox::Yes ? Answer::Yes : b == QMessageBox::No ? Answer::No : Answer::Cancel;
}

void QtPrompts::confirmOk(const std::string& text) {
    // The box offers only Ok and its result is ignored, so it just waits for the user to
    // acknowledge.
    QMessageBox::question(owner(), "Confirm", shown(text),
                          QMessageBox::StandardButtons(QMessageBox::Ok));
}

bool QtPrompts::askYesNo(const std::string& text) {
    return QMessageBox::question(owner(), "Confirm", shown(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

std::optional<int> QtPrompts::choose(const std::string& text,
                                     const std::vector<std::string>& items) {
    QStringList list;
    for (const std::string& item : items)
        list << QString::fromUtf8(item.c_str());
    bool ok = false;
    const QString picked =
        QInputDialog::getItem(owner(), "Kadenzo", shown(text), list, 0, false, &ok);
    if (!ok)
        return std::nullopt;
    // The index is found by text, so when two items have the same text the first one's index is
    // returned.
    const auto i = list.indexOf(picked);
    if (i < 0)
        return std::nullopt;
    return static_cast<int>(i);
}

void QtPrompts::exception(const std::string& text) {
    QMessageBox::critical(owner(), "Kadenzo", shown(text), QMessageBox::Ok);
}

std::optional<std::string> QtPrompts::openFile(FileDialogSpec& dialog) {
    return runDialog(dialog, false);
}

std::optional<std::string> QtPrompts::saveFile(FileDialogSpec& dialog) {
    return runDialog(dialog, true);
}

// Builds the dialog without showing it; it is parented to `parent` and the caller decides when it
// is run and deleted.
QDialog* makeImportPreviewDialog(const CsvPreview& preview, QWidget* parent) {
    auto* d = new QDialog(parent);
    d->setWindowTitle("Import csv");
    auto* layout = new QVBoxLayout(d);

    QString summary = QString("File %1\n%2 steps, %3")
                          .arg(QString::fromLocal8Bit(preview.fileName))
                          .arg(preview.stepCount)
                          .arg(QString::fromStdString(preview.dialect));
    if (preview.headingSkipped)
        summary += "; the heading line is skipped";
    if (preview.illegalSteps.empty()) {
        summary += "\nAll values are within the supply's limits.";
    } else {
        // The step list opens a sentence, so its first character is capitalised; the verb that
        // follows is "is" for one step and "are" for more.
        QString steps = QString::fromStdString(describeSteps(preview.illegalSteps));
        steps[0] = steps[0].toUpper();
        summary += QString("\n%1 %2 outside the supply's limits (shown in red): the value "
                           "becomes its default and the step says why.")
                       .arg(steps, preview.illegalSteps.size() == 1 ? "is" : "are");
    }
    // The preview may carry fewer rows than the file has steps; for example, with 50 rows of 200
    // steps the label says "The first 50 steps as they will be imported:".
    if (preview.rows.size() < preview.stepCount)
        summary +=
            QString("\nThe first %1 steps as they will be imported:").arg(preview.rows.size());
    auto* label = new QLabel(summary, d);
    label->setObjectName("summary");
    label->setWordWrap(true);
    layout->addWidget(label);

    auto* table = new QTableWidget(static_cast<int>(preview.rows.size()), 4, d);
    table->setObjectName("rows");
    table->setHorizontalHeaderLabels({"Step", "Volts", "I Limit", "Comment"});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    const QBrush illegal(QColor(200, 0, 0));
    for (size_t i = 0; i < preview.rows.size(); ++i) {
        const int row = static_cast<int>(i);
        const StepTexts& s = preview.rows[i];
        const bool bad =
            std::binary_search(preview.illegalSteps.begin(), preview.illegalSteps.end(), row + 1);
        const QString texts[] = {QString::number(row + 1), QString::fromLatin1(s.volts),
                                 QString::fromLatin1(s.amps), QString::fromLatin1(s.comment)};
        for (int col = 0; col < 4; ++col) {
            auto* item = new QTableWidgetItem(texts[col]);
            if (bad)
                item->setForeground(illegal);
            table->setItem(row, col, item);
        }
    }
    // The step, volts and limit columns get fixed widths, and the comment column takes the rest of
    // the width.
    table->setColumnWidth(0, 48);
    table->setColumnWidth(1, 64);
    table->setColumnWidth(2, 64);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setMinimumSize(560, 300);
    layout->addWidget(table);

    auto* buttons = new QDialogButtonBox(d);
    QPushButton* import = buttons->addButton("Import", QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    import->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    layout->addWidget(buttons);
    return d;
}

bool QtPrompts::previewImport(const CsvPreview& preview) {
    // The unique_ptr deletes the dialog once exec returns, so each preview is made afresh from the
    // given CsvPreview.
    std::unique_ptr<QDialog> d(makeImportPreviewDialog(preview, owner()));
    return d->exec() == QDialog::Accepted;
}

} // namespace kadenzo
