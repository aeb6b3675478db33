#pragma once
// The sequence editor's view: the grid over the sequence table with its in-place cell
// editor and key handling, the editor window's buttons and menus bound to the editor's
// behaviour, and its model items.
#include "behaviour/Views.h"
#include "sequence/SequenceTable.h"
#include "ui/Windows.h"

#include <memory>

class QLineEdit;
class QString;

namespace kadenzo {

class Prompts;
class SequenceEditor;
class SequenceGridModel;
class SequenceCellDelegate;

class SequenceGridView : public EditorView {
public:
    SequenceGridView(const Windows& w, Prompts& prompts);
    ~SequenceGridView() override;
    SequenceGridView(const SequenceGridView&) = delete;
    SequenceGridView& operator=(const SequenceGridView&) = delete;

    // Sets up the grid of the editor window (made by now) and binds its controls and
    // both windows' File and Instrument items to the editor.
    void bind(SequenceEditor& editor, SequenceTable& table);
    // The table stops telling the grid (before the table or the grid goes).
    void unbind();

    void showWindow() override;
    void showLoaded() override;
    void setDeleteEnabled(bool on) override;
    ModelTicks modelTicks() const override;
    void setModelTicks(const ModelTicks& ticks) override;
    void closeCellEditor() override;
    void showCurrentCell(bool scroll) override;

    SequenceGridModel* gridModel() const { return model_.get(); }
    // The in-place editor of the current cell while one is open, else nullptr.
    QLineEdit* cellEditor() const;

private:
    friend class SequenceCellDelegate;
    friend class SequenceGridKeys;

    void viewCurrentChanged();
    void tableChanged(const TableChange& change);
    // An edit of the in-place editor's text that did not come through the key filter:
    // stored when it keeps the cell's rules, else put back.
    void editorTextEdited(QLineEdit* editor, CellPos cell, const QString& text);

    const Windows& w_;
    SequenceTable* table_ = nullptr;
    Prompts& prompts_;
    SequenceEditor* editor_ = nullptr;
    std::unique_ptr<SequenceGridModel> model_;
    std::unique_ptr<SequenceCellDelegate> delegate_;
    // Grid-to-table moves are ignored while the table itself moves the grid.
    int viewSyncBlocked_ = 0;
};

} // namespace kadenzo
