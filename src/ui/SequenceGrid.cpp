#include "ui/SequenceGrid.h"

#include "behaviour/Guard.h"
#include "behaviour/SequenceEditor.h"
#include "platform/CountScope.h"
#include "sequence/CellRules.h"
#include "ui/Forms.h"
#include "ui/SequenceGridModel.h"
#include "ui/TForm1.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>

#include <optional>

namespace kadenzo {
namespace {

// The character a key press types: Backspace 8, Enter 13, Escape 27, otherwise the
// character's code; 0 for navigation and editing keys, which type nothing (X11 gives
// Delete the text 0x7f).
char16_t typedKey(const QKeyEvent* k) {
    switch (k->key()) {
    case Qt::Key_Backspace:
        return kKeyBackspace;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return kKeyEnter;
    case Qt::Key_Escape:
        return kKeyEscape;
    default:
        if (k->text().isEmpty() || k->text()[0].unicode() < 32 || k->text()[0].unicode() == 127)
            return 0;
        return k->text()[0].unicode();
    }
}

} // namespace

// The grid's in-place editor: a line edit whose text goes into the table as it is
// typed (the table is the only store), with the key filter in front of it.
class SequenceCellDelegate : public QStyledItemDelegate {
public:
    explicit SequenceCellDelegate(SequenceGridView& view) : view_(view) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        auto* line = new QLineEdit(parent);
        line->setFrame(false);
        QPersistentModelIndex cell(index);
        SequenceGridView& v = view_;
        QObject::connect(line, &QLineEdit::textEdited, line, [&v, line, cell](const QString& t) {
            guarded(v.prompts_, [&] {
                if (cell.isValid())
                    v.editorTextEdited(line, SequenceGridModel::cellOf(cell), t);
            });
        });
        open_ = line;
        return line;
    }

    void setEditorData(QWidget* w, const QModelIndex& index) const override {
        auto* line = static_cast<QLineEdit*>(w);
        const QString text = index.data(Qt::EditRole).toString();
        // Only when the table's text differs: the echo of a typed key must not move
        // the cursor.
        if (line->text() != text)
            line->setText(text);
    }

    // Nothing to commit: every edit is in the table already.
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

    void destroyEditor(QWidget* w, const QModelIndex& index) const override {
        if (open_ == w)
            open_ = nullptr;
        QStyledItemDelegate::destroyEditor(w, index);
    }

    QLineEdit* openEditor() const { return open_; }

    void closeOpenEditor() {
        if (QLineEdit* line = open_) {
            open_ = nullptr;
            emit closeEditor(line, QAbstractItemDelegate::NoHint);
        }
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            char16_t key = typedKey(static_cast<QKeyEvent*>(event));
            if (key != 0) {
                bool handled = false;
                guarded(view_.prompts_, [&] { handled = editorKey(key); });
                if (handled)
                    return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    // A key typed into the open editor: the key filter, then Enter and Escape of the
    // Volts and I Limit cells end the editing here (the filter did their work).
    bool editorKey(char16_t key) {
        const int column = view_.table_->currentCol();
        view_.editor_->filterCellKey(key);
        if (key == 0)
            return true;
        if (column != CommentColumn && (key == kKeyEnter || key == kKeyEscape)) {
            closeOpenEditor();
            return true;
        }
        return false;
    }

    SequenceGridView& view_;
    mutable QPointer<QLineEdit> open_;
};

// Keys typed on the grid while no cell editor is open. A key the filter lets pass
// goes on to the grid, which opens the editor for it; Backspace opens it too (the
// grid alone would ignore it), so that it empties the cell as in the editor.
class SequenceGridKeys : public QObject {
public:
    SequenceGridKeys(SequenceGridView& view, QTableView* grid)
        : QObject(grid), view_(view), grid_(grid) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* k = static_cast<QKeyEvent*>(event);
        char16_t key = typedKey(k);
        if (key == 0)
            return false;
        bool eaten = false;
        guarded(view_.prompts_, [&] {
            view_.editor_->filterCellKey(key);
            if (key == 0) {
                eaten = true;
            } else if (key == kKeyBackspace && view_.cellEditor() == nullptr &&
                       grid_->isEnabled()) {
                grid_->edit(grid_->currentIndex());
                if (QLineEdit* line = view_.cellEditor()) {
                    QKeyEvent again(k->type(), k->key(), k->modifiers(), k->text());
                    QApplication::sendEvent(line, &again);
                    eaten = true;
                }
            }
        });
        return eaten;
    }

private:
    SequenceGridView& view_;
    QTableView* grid_;
};

// A click on the cell that is already current opens its editor at once. The grid's
// own trigger for this waits a double-click interval first, and keys typed meanwhile
// would open no editor and be lost.
class SequenceGridClicks : public QObject {
public:
    explicit SequenceGridClicks(QTableView* grid) : QObject(grid), grid_(grid) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* m = static_cast<QMouseEvent*>(event);
            const QModelIndex at = grid_->indexAt(m->position().toPoint());
            pressedOnCurrent_ = m->button() == Qt::LeftButton && m->modifiers() == Qt::NoModifier &&
                                at.isValid() && at == grid_->currentIndex();
            pressed_ = at;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            auto* m = static_cast<QMouseEvent*>(event);
            const QModelIndex at = grid_->indexAt(m->position().toPoint());
            const bool open = pressedOnCurrent_ && m->button() == Qt::LeftButton && at.isValid() &&
                              at == pressed_ && at == grid_->currentIndex() && grid_->isEnabled();
            pressedOnCurrent_ = false;
            if (open)
                grid_->edit(at);
        }
        return false;
    }

private:
    QTableView* grid_;
    QPersistentModelIndex pressed_;
    bool pressedOnCurrent_ = false;
};

SequenceGridView::SequenceGridView(const Windows& w, Prompts& prompts) : w_(w), prompts_(prompts) {}

SequenceGridView::~SequenceGridView() = default;

void SequenceGridView::unbind() {
    if (table_) {
        table_->onAboutToChange = nullptr;
        table_->onChanged = nullptr;
    }
}

void SequenceGridView::bind(SequenceEditor& editor, SequenceTable& table) {
    editor_ = &editor;
    table_ = &table;
    TForm1* f1 = w_.Form1;
    TForm2* f = w_.Form2;
    Prompts& p = prompts_;

    model_ = std::make_unique<SequenceGridModel>(*table_);
    delegate_ = std::make_unique<SequenceCellDelegate>(*this);

    // The grid: header row and step column fixed, four columns, rows 16 high.
    QTableView* grid = f->StringGrid1;
    grid->setModel(model_.get());
    grid->setItemDelegate(delegate_.get());
    grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // A click on the current cell opens its editor through SequenceGridClicks.
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    grid->setWordWrap(false);
    QHeaderView* header = grid->horizontalHeader();
    header->show();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setFixedHeight(16);
    const int widths[kColumnCount] = {64, 64, 64, 359};
    for (int col = 0; col < kColumnCount; ++col)
        grid->setColumnWidth(col, widths[col]);
    grid->verticalHeader()->setDefaultSectionSize(16);

    // The table tells the grid what changed.
    table_->onAboutToChange = [this](const TableChange& change) {
        if (change.kind != TableChange::Kind::Cells)
            ++viewSyncBlocked_;
        model_->tableAboutToChange(change);
    };
    table_->onChanged = [this](const TableChange& change) { tableChanged(change); };
    onSignal(p, grid->selectionModel(), &QItemSelectionModel::currentChanged,
             [this] { viewCurrentChanged(); });
    grid->installEventFilter(new SequenceGridKeys(*this, grid));
    grid->viewport()->installEventFilter(new SequenceGridClicks(grid));

    SequenceEditor* e = &editor;
    f->onShow = [e, &p] { guarded(p, [e] { e->windowShown(); }); };
    f->onDeactivate = [e, &p] { guarded(p, [e] { e->windowDeactivated(); }); };

    onSignal(p, f->Button1, &QPushButton::clicked, [e] { e->addStep(); });
    onSignal(p, f->Button2, &QPushButton::clicked, [e] { e->deleteStep(); });
    onSignal(p, f->Button3, &QPushButton::clicked, [e] { e->insertStep(); });
    onSignal(p, f->Button4, &QPushButton::clicked, [e] { e->copyStep(); });

    // The File menus of both windows.
    for (QAction* a : {f->New1, f1->New1})
        onSignal(p, a, &QAction::triggered, [e] { e->NewSequence(); });
    for (QAction* a : {f->Load1, f1->Load1})
        onSignal(p, a, &QAction::triggered, [e] { e->LoadSequence(); });
    for (QAction* a : {f->Importcsv1, f1->Import1})
        onSignal(p, a, &QAction::triggered, [e] { e->ImportCsv(); });
    for (QAction* a : {f->Save1, f1->Save1})
        onSignal(p, a, &QAction::triggered, [e] { e->SaveSequence(); });
    for (QAction* a : {f->SaveAs1, f1->SaveAs1})
        onSignal(p, a, &QAction::triggered, [e] { e->SaveSequenceAs(); });

    // The Instrument menus of both windows.
    onSignal(p, f1->KM417R1, &QAction::triggered, [e] { e->selectModel(1); });
    onSignal(p, f1->Vd826R1, &QAction::triggered, [e] { e->selectModel(2); });
    onSignal(p, f1->Zn826R1, &QAction::triggered, [e] { e->selectModel(3); });
    onSignal(p, f->KM417R1, &QAction::triggered, [e] { e->selectModel(1); });
    onSignal(p, f->Vd826R1, &QAction::triggered, [e] { e->selectModel(2); });
    onSignal(p, f->ZN826R1, &QAction::triggered, [e] { e->selectModel(3); });
}

void SequenceGridView::showWindow() {
    w_.Form2->show();
    w_.Form2->raise();
}

void SequenceGridView::showLoaded() {
    w_.Form2->show();
}

void SequenceGridView::setDeleteEnabled(bool on) {
    w_.Form2->Button2->setEnabled(on);
}

ModelTicks SequenceGridView::modelTicks() const {
    TForm2* f = w_.Form2;
    return {f->KM417R1->isChecked(), f->Vd826R1->isChecked(), f->ZN826R1->isChecked()};
}

void SequenceGridView::setModelTicks(const ModelTicks& ticks) {
    TForm2* f = w_.Form2;
    f->KM417R1->setChecked(ticks[0]);
    f->Vd826R1->setChecked(ticks[1]);
    f->ZN826R1->setChecked(ticks[2]);
}

QLineEdit* SequenceGridView::cellEditor() const {
    return delegate_ ? delegate_->openEditor() : nullptr;
}

void SequenceGridView::closeCellEditor() {
    if (delegate_)
        delegate_->closeOpenEditor();
}

void SequenceGridView::showCurrentCell(bool scroll) {
    if (!model_)
        return;
    QTableView* grid = w_.Form2->StringGrid1;
    const QModelIndex want = model_->indexOf(table_->currentCell());
    if (!want.isValid())
        return;
    if (grid->currentIndex() != want) {
        const CountScope blocked(viewSyncBlocked_); // grid-to-table moves blocked meanwhile
        grid->selectionModel()->setCurrentIndex(want, QItemSelectionModel::ClearAndSelect);
    }
    if (scroll)
        grid->scrollTo(want);
}

void SequenceGridView::viewCurrentChanged() {
    if (viewSyncBlocked_ > 0)
        return;
    const QModelIndex now = w_.Form2->StringGrid1->currentIndex();
    if (now.isValid()) {
        // The table keeps the current cell out of the step column: a move there ends
        // on the Volts cell, and the grid follows the table below.
        const CellPos cell = SequenceGridModel::cellOf(now);
        table_->setCurrentCell(cell.col, cell.row);
    }
    showCurrentCell(false);
}

void SequenceGridView::tableChanged(const TableChange& change) {
    model_->tableChanged(change);
    if (change.kind == TableChange::Kind::Cells)
        return;
    --viewSyncBlocked_;
    if (table_->currentRow() < table_->RowCount())
        showCurrentCell(true);
}

void SequenceGridView::editorTextEdited(QLineEdit* editor, CellPos cell, const QString& text) {
    SequenceEditor::Busy busy(*editor_);
    const std::optional<std::string> after = SequenceGridModel::bytesOf(text);
    if (!after || !editor_->cellTextEdited(cell, *after)) {
        // Not accepted: the editor shows the cell's text again.
        editor->setText(SequenceGridModel::shown(table_->cell(cell.col, cell.row)));
    }
}

} // namespace kadenzo
