// The sequence editor window on the real grid: layout, key filter, Enter and Escape,
// leaving a cell, the row operations, Delete's state and the model switches.
#include "EditorFixture.h"
#include "sequence/SupplyModels.h"

#include <QHeaderView>

using namespace kadenzo;
using namespace kadenzo::test;

namespace {

using EditorGrid = EditorFixture;

// Model 1 is the start-up model from the fixture's config "1,0,1", so 30.80 V is the Volts limit
// in force unless a test changes it. The fake prompts record a message box as "error:" plus its
// text, and each one is preceded by a "beep" entry.
const std::string kExceeds = std::string("error:") + kTextValueExceeds + " (30.80 V)";

// The table keeps a header at row 0, which is why steps() and numbers() start at table row 1.
// Table row 1 is grid row 0, so one step gives the model one row.
TEST_F(EditorGrid, CreatedWithOneDefaultStepUnderAFixedHeader) {
    EXPECT_EQ(form()->windowTitle(), "Sequence Editor");
    SequenceGridModel* m = app->gridView().gridModel();
    ASSERT_EQ(grid()->model(), m);
    EXPECT_EQ(m->rowCount(), 1);
    EXPECT_EQ(m->columnCount(), 4);
    QHeaderView* h = grid()->horizontalHeader();
    EXPECT_TRUE(h->isVisible());
    const char* titles[] = {"Step", "Volts", "I Limit", "Comment"};
    const int widths[] = {64, 64, 64, 359};
    for (int col = 0; col < 4; ++col) {
        EXPECT_EQ(m->headerData(col, Qt::Horizontal).toString(), titles[col]);
        EXPECT_EQ(grid()->columnWidth(col), widths[col]);
    }
    // Grid row 0 holds table step 1.
    EXPECT_EQ(grid()->rowHeight(0), 16);
    EXPECT_EQ(steps(), (std::vector<StepTexts>{{"0.00", "0.01", ""}}));
    EXPECT_EQ(numbers(), std::vector<std::string>{"1"});
    // The step column is fixed: neither editable nor selectable.
    EXPECT_EQ(m->flags(m->indexOf(StepColumn, 1)), Qt::NoItemFlags);
    EXPECT_TRUE(m->flags(m->indexOf(VoltsColumn, 1)) & Qt::ItemIsEditable);
    // The start cell is Volts, not Step, because the step column cannot be selected.
    EXPECT_EQ(table().currentCell(), (CellPos{VoltsColumn, 1}));
    EXPECT_EQ(gridCell(), (CellPos{VoltsColumn, 1}));
    // Delete (Button2) starts disabled because the table has only one step.
    EXPECT_FALSE(form()->Button2->isEnabled());
    // The editor's model-1 item is ticked because the config selects model 1.
    EXPECT_TRUE(form()->KM417R1->isChecked());
    EXPECT_FALSE(form()->Vd826R1->isChecked());
    EXPECT_FALSE(form()->ZN826R1->isVisible());
    EXPECT_EQ(ed().unsavedChanges, 0);
    EXPECT_EQ(ed().cellRejected, 0);
}

TEST_F(EditorGrid, ShowingTheEditorEnablesTheMainWindowsManualStep) {
    // Button6 is disabled by hand first, so the assertion can only pass if showing the form
    // enables it again.
    form()->hide();
    main()->Button6->setEnabled(false);
    form()->show();
    EXPECT_TRUE(main()->Button6->isEnabled());
}

TEST_F(EditorGrid, TheGridShowsTheTableAndFollowsItsCurrentCell) {
    // setSteps makes Volts of step 1 current without the cell-leave check, so the texts stay
    // exactly as given.
    setSteps({{"1.00", "0.10", "a"}, {"2.00", "0.20", "caf\xE9"}, {"3.00", "0.30", ""}});
    SequenceGridModel* m = app->gridView().gridModel();
    EXPECT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->data(m->indexOf(VoltsColumn, 2)).toString(), "2.00");
    // 8-bit text: byte 0xE9 is shown as U+00E9.
    EXPECT_EQ(m->data(m->indexOf(CommentColumn, 2)).toString(), QString::fromUtf8("café"));
    // The cell is written straight into the table and the test refreshes nothing, so the model
    // must read the table when asked.
    table().setCell(AmpsColumn, 3, "0.99");
    EXPECT_EQ(m->data(m->indexOf(AmpsColumn, 3)).toString(), "0.99");

    // The table moves the grid ...
    table().setCurrentCell(CommentColumn, 3);
    EXPECT_EQ(gridCell(), (CellPos{CommentColumn, 3}));
    // ... and the grid moves the table, by mouse and by arrow keys.
    clickCell(AmpsColumn, 2);
    EXPECT_EQ(table().currentCell(), (CellPos{AmpsColumn, 2}));
    QTest::keyClick(grid(), Qt::Key_Down);
    EXPECT_EQ(table().currentCell(), (CellPos{AmpsColumn, 3}));
    // From Amps, the first Left reaches Volts. The second Left would land on Step, so the current
    // cell stays on Volts.
    QTest::keyClick(grid(), Qt::Key_Left);
    QTest::keyClick(grid(), Qt::Key_Left);
    EXPECT_EQ(table().currentCell(), (CellPos{VoltsColumn, 3})) << "never the step column";
    EXPECT_EQ(gridCell(), (CellPos{VoltsColumn, 3}));
    // Step cells have no item flags, so a click there must not make one current, and the grid and
    // the table must still agree.
    clickCell(StepColumn, 1);
    EXPECT_NE(table().currentCol(), StepColumn);
    EXPECT_EQ(gridCell(), table().currentCell());
}

TEST_F(EditorGrid, TypingWritesIntoTheTableAsTheKeysArrive) {
    // The grid has focus and no editor is open, so the first key opens the cell editor and
    // replaces the old "0.00".
    type("12.5");
    ASSERT_NE(app->gridView().cellEditor(), nullptr);
    EXPECT_EQ(cell(VoltsColumn, 1), "12.5") << "typing replaces the text, live";
    // After the four accepted keys the count is 1, not 4.
    EXPECT_EQ(ed().unsavedChanges, 1);
    // Tab leaves the cell, and leaving validates: "12.5" is within 30.80 V and comes back as
    // "12.50" with two decimals.
    key(Qt::Key_Tab);
    EXPECT_EQ(cell(VoltsColumn, 1), "12.50") << "left by Tab: validated";
    EXPECT_EQ(table().currentCell(), (CellPos{AmpsColumn, 1}));
    type("1.5");
    key(Qt::Key_Tab);
    // Commas and blanks are kept in the Comment column.
    type("Ramp up, slow");
    // Return validates the Comment cell in place. The Volts and Amps cells were already validated
    // when Tab left them.
    key(Qt::Key_Return);
    EXPECT_EQ(steps(), (std::vector<StepTexts>{{"12.50", "1.50", "Ramp up, slow"}}));
}

// A click on the current cell and keys typed right after it, before the double-click
// interval has passed, as a fast user types: every key reaches the cell.
TEST_F(EditorGrid, KeysTypedRightAfterAClickOnTheCurrentCellAllArrive) {
    // pauseAfter is the index of the key that is preceded by the long wait; a value equal to the
    // number of keys means no wait while typing. after is the cell text expected once Return is
    // pressed.
    struct Case {
        const char* keys;
        int pauseAfter; // keys typed before a pause past the double-click interval
        const char* after;
    };
    // The extra 150 ms ensures a wait really ends the double-click window.
    const int wait = QApplication::doubleClickInterval() + 150;
    // "123" has pauseAfter 3, so all three keys arrive inside the window and no wait happens in
    // the loop. Return then rejects 123 V as above 30.80 and writes the default "0.00". "7" with
    // pauseAfter 0 waits before its only key, and "12.5" with 2 waits between "12" and ".5".
    for (const Case& k : {Case{"12.5", 4, "12.50"}, Case{"123", 3, "0.00"},
                          Case{"12.5", 2, "12.50"}, Case{"7", 0, "7.00"}}) {
        SCOPED_TRACE(k.keys);
        // Each case starts from the default step so the cases cannot affect each other.
        setSteps({{"0.00", "0.01", ""}});
        grid()->setFocus();
        clickCell(VoltsColumn, 1);
        const std::string keys = k.keys;
        for (size_t i = 0; i < keys.size(); ++i) {
            if (static_cast<int>(i) == k.pauseAfter)
                QTest::qWait(wait);
            // Keys go to the focused widget, as real keystrokes do: the cell editor once a click
            // or a key has opened it, otherwise the grid.
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : grid();
            QTest::keyClick(target, keys[i]);
        }
        QTest::qWait(wait);
        // Only the "123" case checks the text before Return, because its Return replaces the typed
        // value with "0.00".
        if (k.pauseAfter == 3) {
            EXPECT_EQ(cell(VoltsColumn, 1), "123") << "every key reached the cell";
        }
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : grid();
        QTest::keyClick(target, Qt::Key_Return);
        EXPECT_EQ(cell(VoltsColumn, 1), k.after);
    }
}

// Each case types its keys after the start text, with the cursor at the end. Take "12.3456": six
// characters give "12.345" and the "6" is dropped. In "+0,5e1" only 0, 5 and 1 survive, giving
// "051".
TEST_F(EditorGrid, KeyFilterOfTheNumberColumns) {
    struct Case {
        int col;
        const char* start;
        const char* keys;
        const char* result;
    } cases[] = {
        {VoltsColumn, "", "12.3456", "12.345"}, // 6 characters at most
        {AmpsColumn, "", "1.2345", "1.234"},    // 5 characters at most
        {VoltsColumn, "", "1.2.3", "1.23"},     // a second "." is dropped
        {VoltsColumn, "", "1a-b2 V", "12"},     // letters, "-" and blanks are dropped
        {AmpsColumn, "", "+0,5e1", "051"},      // so are "+", "," and the exponent
        {VoltsColumn, "12.345", "6", "12.345"}, // a full cell takes no further digit
        {AmpsColumn, "1.234", "9.", "1.234"},   // nor "."
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + " into \"" + c.start + "\"");
        setSteps({{"0.00", "0.01", ""}}, c.col, 1);
        // The start text is written without the cell-leave check, so a full or odd text can be set
        // up as is.
        table().setCell(c.col, 1, c.start);
        editAtEnd();
        type(c.keys);
        EXPECT_EQ(cell(c.col, 1), c.result);
        // Escape restores the text setSteps recorded and closes the editor, so the next case opens
        // a fresh one.
        key(Qt::Key_Escape);
    }
}

TEST_F(EditorGrid, BackspaceWorksInAFullCell) {
    // "12.345" already has six characters, the Volts limit, so the next "6" is dropped.
    setSteps({{"12.345", "0.01", ""}});
    editAtEnd();
    type("6");
    EXPECT_EQ(cell(VoltsColumn, 1), "12.345");
    // Backspace still passes in a full cell and frees one place, which is why the "7" that follows
    // fits.
    key(Qt::Key_Backspace);
    EXPECT_EQ(cell(VoltsColumn, 1), "12.34");
    type("7");
    EXPECT_EQ(cell(VoltsColumn, 1), "12.347");
}

// X11 gives the Delete key the text 0x7f: it is an editing key, not a typed
// character, so the key filter lets it through in every column.
TEST_F(EditorGrid, DeleteKeyWorksInEveryColumn) {
    for (int col : {VoltsColumn, AmpsColumn, CommentColumn}) {
        SCOPED_TRACE(col);
        // The same step is used for every column; the cursor goes to Home so Delete removes the
        // first character.
        setSteps({{"12.34", "1.23", "abc"}}, col, 1);
        editAtEnd();
        QTest::keyClick(app->gridView().cellEditor(), Qt::Key_Home);
        // A hand-built press carries the 0x7f text, so the key filter sees exactly that character
        // as well as the key code.
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7f)));
        QApplication::sendEvent(app->gridView().cellEditor(), &del);
        // want is looked up by the column constant. Deleting the first character of "12.34",
        // "1.23" and "abc" leaves "2.34", ".23" and "bc".
        const std::string want[] = {"", "2.34", ".23", "bc"};
        EXPECT_EQ(cell(col, 1), want[col]);
        EXPECT_EQ(ed().unsavedChanges, 1);
        key(Qt::Key_Escape);
        // The count is reset so each column's Delete is judged on its own.
        ed().unsavedChanges = 0;
    }
}

TEST_F(EditorGrid, KeyFilterOfTheCommentColumn) {
    setSteps({{"0.00", "0.01", ""}}, CommentColumn, 1);
    // Letters, "-", ",", ".", blanks and punctuation, which the number columns drop, all pass in
    // the Comment column.
    type("Letters-, and . any: #1!");
    EXPECT_EQ(cell(CommentColumn, 1), "Letters-, and . any: #1!");
    typeChar(QChar(0xE9)); // e acute: 8-bit text holds it
    EXPECT_EQ(cell(CommentColumn, 1), "Letters-, and . any: #1!\xE9");
    typeChar(QChar(0x3A9)); // Omega: 8-bit text cannot hold it
    EXPECT_EQ(cell(CommentColumn, 1), "Letters-, and . any: #1!\xE9");

    key(Qt::Key_Escape);
    setSteps({{"0.00", "0.01", ""}}, CommentColumn, 1);
    // Comments hold at most 40 characters.
    type(std::string(41, 'x'));
    EXPECT_EQ(cell(CommentColumn, 1), std::string(40, 'x')) << "the 41st is dropped";
    key(Qt::Key_Backspace);
    EXPECT_EQ(cell(CommentColumn, 1), std::string(39, 'x'));
    // After Backspace there are 39 characters, so only "y" fits and "z" is dropped.
    type("yz");
    EXPECT_EQ(cell(CommentColumn, 1), std::string(39, 'x') + "y");
}

// A pasted text is judged as a whole: anything the key filter would drop refuses the entire paste.
// So "1234567" leaves "" rather than being cut to six characters, and "abc" leaves "" rather than
// keeping nothing of it.
TEST_F(EditorGrid, APasteKeepsTheRulesOfTypedKeys) {
    struct Case {
        int col;
        const char* clipboard;
        const char* result;
    } cases[] = {
        {VoltsColumn, "5.5", "5.5"},
        {VoltsColumn, "abc", ""},     // letters refused
        {VoltsColumn, "1234567", ""}, // longer than 6
        {AmpsColumn, "1.2.3", ""},    // a second "."
        {CommentColumn, "ok, fine", "ok, fine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clipboard);
        // Empty cells make the expected result the same as the pasted text or "".
        setSteps({{"", "", ""}}, c.col, 1);
        editAtEnd();
        QLineEdit* e = app->gridView().cellEditor();
        e->insert(QString::fromLatin1(c.clipboard));
        // insert() is programmatic; a user's paste arrives as an edit.
        emit e->textEdited(e->text());
        EXPECT_EQ(cell(c.col, 1), c.result);
        // The editor's text is reverted as well, so the screen and the table stay equal.
        EXPECT_EQ(e->text().toStdString(), c.result);
        key(Qt::Key_Escape);
    }
}

TEST_F(EditorGrid, UnsavedChangesFollowTheKeysThatPass) {
    struct Case {
        int col;
        const char* keys;
        int unsaved;
    } cases[] = {
        {VoltsColumn, "x", 0}, // dropped letter
        {VoltsColumn, "5", 1}, // digit
        {AmpsColumn, "\b", 1}, // Backspace
        {CommentColumn, "x", 1},
    };
    // Each case starts with a count of 0 on a fresh step. A letter dropped in Volts leaves it at
    // 0; every key that changes text sets it to 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        setSteps({{"1.00", "0.50", ""}}, c.col, 1);
        ed().unsavedChanges = 0;
        // Backspace on the grid empties the cell, as LeavingACellFillsDefaultsAndValidates
        // asserts, so it counts as an edit.
        if (c.keys[0] == '\b')
            key(Qt::Key_Backspace);
        else
            type(c.keys);
        EXPECT_EQ(ed().unsavedChanges, c.unsaved);
        // Escape is sent only when a key opened the editor, so nothing is left open for the next
        // case.
        if (app->gridView().cellEditor())
            key(Qt::Key_Escape);
    }
    // A second "." is dropped but counts as a change.
    setSteps({{"1.00", "0.50", ""}});
    editAtEnd();
    ed().unsavedChanges = 0;
    // "1.00" already holds a ".", so this one is dropped.
    type(".");
    EXPECT_EQ(cell(VoltsColumn, 1), "1.00");
    EXPECT_EQ(ed().unsavedChanges, 1);
}

TEST_F(EditorGrid, EscapeRestoresTheTextTheCellHadWhenItBecameCurrent) {
    setSteps({{"5.00", "0.50", ""}, {"6.00", "0.60", ""}});
    // Keys typed on the grid replace "5.00", as in TypingWritesIntoTheTableAsTheKeysArrive.
    type("12");
    EXPECT_EQ(cell(VoltsColumn, 1), "12");
    key(Qt::Key_Escape);
    EXPECT_EQ(cell(VoltsColumn, 1), "5.00");
    EXPECT_EQ(app->gridView().cellEditor(), nullptr) << "Escape ends the editing";

    // ... or when Enter was last pressed in it.
    type("12");
    key(Qt::Key_Return);
    EXPECT_EQ(cell(VoltsColumn, 1), "12.00");
    // Return records the validated text as the text that Escape brings back.
    EXPECT_EQ(ed().cellEntryText, "12.00");
    type("3");
    key(Qt::Key_Escape);
    EXPECT_EQ(cell(VoltsColumn, 1), "12.00");

    // Escape on the grid itself, no editor open.
    table().setCell(VoltsColumn, 1, "7");
    QTest::keyClick(grid(), Qt::Key_Escape);
    EXPECT_EQ(cell(VoltsColumn, 1), "12.00");

    // Moving to another cell records that cell's text.
    QTest::keyClick(grid(), Qt::Key_Down);
    type("9");
    key(Qt::Key_Escape);
    EXPECT_EQ(cell(VoltsColumn, 2), "6.00");
}

// Under model 1, 30.8 V passes and 30.81 V is rejected, leaving the default "0.00". An empty or
// "0" Amps cell becomes the default "0.01", but "0.004" rounds to "0.00" and is kept. 2.06 A
// passes and 5 A is rejected back to "0.01". Model 2 allows 5 A and 35.4 V.
TEST_F(EditorGrid, EnterValidatesAgainstTheLimits) {
    struct Case {
        int model;
        int col;
        const char* keys; // "" : the cell emptied with Backspace
        const char* result;
        bool rejected;
    } cases[] = {
        {1, VoltsColumn, "30.8", "30.80", false}, {1, VoltsColumn, "30.81", "0.00", true},
        {1, VoltsColumn, "12", "12.00", false},   {1, VoltsColumn, "0", "0.00", false},
        {1, VoltsColumn, "", "0.00", false},      {1, AmpsColumn, "", "0.01", false},
        {1, AmpsColumn, "0", "0.01", false},      {1, AmpsColumn, "0.004", "0.00", false},
        {1, AmpsColumn, "2.06", "2.06", false},   {1, AmpsColumn, "5", "0.01", true},
        {2, AmpsColumn, "5", "5.00", false},      {2, VoltsColumn, "35.4", "35.40", false},
        {2, VoltsColumn, "35.41", "0.00", true},  {1, VoltsColumn, "1.234", "1.23", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("model ") + std::to_string(c.model) + " \"" + c.keys + "\"");
        const SupplyModel* m = findSupplyModel(c.model);
        // The limits in force are set straight from the model's data.
        st().maxVolts = m->maxVolts;
        st().maxAmps = m->maxAmps;
        setSteps({{"1.00", "0.50", ""}}, c.col, 1);
        if (*c.keys)
            type(c.keys);
        else
            key(Qt::Key_Backspace);
        key(Qt::Key_Return);
        EXPECT_EQ(cell(c.col, 1), c.result);
        EXPECT_EQ(ed().cellRejected, c.rejected ? 1 : 0);
        if (c.rejected) {
            // The box names the limit the value broke.
            const bool volts = c.col == VoltsColumn;
            // The text names the limit the value broke and its unit.
            EXPECT_EQ(prompts.shown,
                      (std::vector<std::string>{
                          "beep", "error:" + valueExceedsText(volts ? m->maxVolts : m->maxAmps,
                                                              volts ? "V" : "A")}));
        } else {
            EXPECT_TRUE(prompts.shown.empty());
        }
        // Return validates without moving, whether the value is accepted or rejected.
        EXPECT_EQ(table().currentCell(), (CellPos{c.col, 1})) << "Enter does not move";
    }
}

TEST_F(EditorGrid, EnterAndEscapeWorkInAFullCell) {
    setSteps({{"30.815", "0.01", ""}});
    // Return on the grid with no editor open validates too: "30.815" is over 30.80 V and is reset
    // to "0.00".
    QTest::keyClick(grid(), Qt::Key_Return);
    EXPECT_EQ(cell(VoltsColumn, 1), "0.00");
    EXPECT_EQ(prompts.count(kExceeds), 1);
    setSteps({{"1.00", "0.01", ""}});
    // The six characters fill the cell. Escape must still work and bring back "1.00".
    type("12.345");
    key(Qt::Key_Escape);
    EXPECT_EQ(cell(VoltsColumn, 1), "1.00");
}

TEST_F(EditorGrid, LeavingACellFillsDefaultsAndValidates) {
    setSteps({{"1.00", "0.50", "a"}, {"2.00", "0.60", "b"}});
    // Above the limit: the message, the default, and the move takes place all the same.
    type("31");
    key(Qt::Key_Down);
    EXPECT_EQ(cell(VoltsColumn, 1), "0.00");
    EXPECT_EQ(prompts.shown, (std::vector<std::string>{"beep", kExceeds}));
    EXPECT_EQ(table().currentCell(), (CellPos{VoltsColumn, 2}));
    EXPECT_EQ(ed().cellRejected, 1);

    // An empty cell left with an arrow key or the mouse gets its default.
    prompts.clear();
    // Backspace on the grid empties row 2's Volts and opens the editor, which the next assertion
    // checks.
    key(Qt::Key_Backspace);
    EXPECT_EQ(cell(VoltsColumn, 2), "");
    ASSERT_NE(app->gridView().cellEditor(), nullptr);
    // Leaving the empty Volts cell gives it "0.00"; leaving an empty Amps cell gives it "0.01".
    key(Qt::Key_Up);
    EXPECT_EQ(cell(VoltsColumn, 2), "0.00");
    EXPECT_EQ(table().currentCell(), (CellPos{VoltsColumn, 1}));
    clickCell(AmpsColumn, 2);
    key(Qt::Key_Backspace);
    EXPECT_EQ(cell(AmpsColumn, 2), "");
    clickCell(CommentColumn, 1);
    EXPECT_EQ(cell(AmpsColumn, 2), "0.01");
    EXPECT_EQ(table().currentCell(), (CellPos{CommentColumn, 1}));

    // A legal value is reformatted; comments are left alone.
    clickCell(VoltsColumn, 2);
    type("12");
    clickCell(CommentColumn, 2);
    EXPECT_EQ(cell(VoltsColumn, 2), "12.00");
    // The leading and trailing blanks are kept, because comments are not trimmed.
    type(" x ");
    clickCell(VoltsColumn, 1);
    EXPECT_EQ(cell(CommentColumn, 2), " x ");
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(EditorGrid, LosingActivationValidatesTheCurrentCell) {
    setSteps({{"1.00", "0.50", ""}});
    type("99");
    // onDeactivate is called directly. It validates the current cell the same way leaving it does:
    // 99 V becomes "0.00" and the box is shown.
    form()->onDeactivate();
    EXPECT_EQ(cell(VoltsColumn, 1), "0.00");
    EXPECT_EQ(prompts.count(kExceeds), 1);
    EXPECT_EQ(ed().cellRejected, 1);
}

// ---------------------------------------------------------------- row operations

const StepTexts A{"1.00", "0.10", "A"};
const StepTexts B{"2.00", "0.20", "B"};
const StepTexts C{"3.00", "0.30", "C"};
// Fresh is the default step a new table starts with, and the step that Add and Insert create.
const StepTexts Fresh{"0.00", "0.01", ""};

TEST_F(EditorGrid, AddAppendsADefaultStepAndMovesToIt) {
    click(form()->Button1);
    EXPECT_EQ(steps(), (std::vector<StepTexts>{Fresh, Fresh}));
    EXPECT_EQ(numbers(), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(table().currentCell(), (CellPos{VoltsColumn, 2}));
    EXPECT_EQ(gridCell(), (CellPos{VoltsColumn, 2}));
    // With two steps, Delete is enabled again.
    EXPECT_TRUE(form()->Button2->isEnabled());
    EXPECT_EQ(ed().unsavedChanges, 1);

    // The column stays.
    setSteps({A, B}, CommentColumn, 1);
    click(form()->Button1);
    EXPECT_EQ(steps(), (std::vector<StepTexts>{A, B, Fresh}));
    EXPECT_EQ(table().currentCell(), (CellPos{CommentColumn, 3}));
}

TEST_F(EditorGrid, DeleteRemovesTheCurrentStep) {
    // On a one-step table: nothing removed, Delete disabled, the table marked changed.
    form()->Button2->setEnabled(true);
    click(form()->Button2);
    EXPECT_EQ(steps(), std::vector<StepTexts>{Fresh});
    EXPECT_FALSE(form()->Button2->isEnabled());
    EXPECT_EQ(ed().unsavedChanges, 1);

    // Step 3 of three: two remain and the current cell is on step 2.
    setSteps({A, B, C}, AmpsColumn, 3);
    form()->Button2->setEnabled(true);
    click(form()->Button2);
    EXPECT_EQ(steps(), (std::vector<StepTexts>{A, B}));
    EXPECT_EQ(table().currentCell(), (CellPos{AmpsColumn, 2}));
    EXPECT_EQ(gridCell(), (CellPos{AmpsColumn, 2}));
    EXPECT_TRUE(form()->Button2->isEnabled());

    // Step 1 of three: the steps below move up, renumbered; the current row number stays.
    setSteps({A, B, C}, VoltsColumn, 1);
    click(form()->Button2);
    EXPECT_EQ(steps(), (std::vector<StepTexts>{B, C}));
    EXPECT_EQ(numbers(), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(table().currentCell(), (CellPos{VoltsColumn, 1}));
    click(form()->Button2);
    EXPECT_EQ(steps(), std::vector<StepTexts>{C});
    EXPECT_FALSE(form()->Button2->isEnabled());
    // Escape now brings back this step's own text, not the deleted one's.
    table().setCell(VoltsColumn, 1, "9");
    QTest::keyClick(grid(), Qt::Key_Escape);
    EXPECT_EQ(cell(VoltsColumn, 1), "3.00");
}

TEST_F(EditorGrid, InsertPutsADefaultStepAtTheCurrentRow) {
    setSteps({A, B, C}, CommentColumn, 2);
    // Insert places Fresh at the current row, pushes B and C down one, and leaves the current cell
    // on the new step.
    click(form()->Button3);
    EXPECT_EQ(steps(), (std::vector<StepTexts>{A, Fresh, B, C}));
    EXPECT_EQ(numbers(), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(table().currentCell(), (CellPos{CommentColumn, 2}));
    EXPECT_EQ(gridCell(), (CellPos{CommentColumn, 2}));
    EXPECT_TRUE(form()->Button2->isEnabled());
    EXPECT_EQ(ed().unsavedChanges, 1);

    // The step pushed down gets defaults for empty cells.
    setSteps({{"", "", "x"}});
    // The step is pushed down to row 2, and its empty Volts and Amps cells become "0.00" and
    // "0.01".
    click(form()->Button3);
    EXPECT_EQ(steps(), (std::vector<StepTexts>{Fresh, {"0.00", "0.01", "x"}}));
    EXPECT_EQ(table().currentRow(), 1);
}

TEST_F(EditorGrid, CopyDuplicatesTheCurrentStepWithoutItsComment) {
    setSteps({A, B, C}, AmpsColumn, 2);
    // The copy goes in at the current row with an empty comment. The original moves down one, and
    // the current cell stays on the copy.
    click(form()->Button4);
    EXPECT_EQ(steps(), (std::vector<StepTexts>{A, {"2.00", "0.20", ""}, B, C}));
    EXPECT_EQ(numbers(), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(table().currentCell(), (CellPos{AmpsColumn, 2}));
    EXPECT_EQ(gridCell(), (CellPos{AmpsColumn, 2}));
    EXPECT_TRUE(form()->Button2->isEnabled());
    EXPECT_EQ(ed().unsavedChanges, 1);
}

TEST_F(EditorGrid, ARejectedCellStopsTheOperationOnce) {
    QPushButton* buttons[] = {form()->Button1, form()->Button2, form()->Button3, form()->Button4};
    for (QPushButton* b : buttons) {
        SCOPED_TRACE(b->text().toStdString());
        setSteps({A, B});
        form()->Button2->setEnabled(true);
        ed().unsavedChanges = 0;
        // Typing "99" into step A's Volts cell counts as a change, so the count is reset again
        // before the click.
        type("99");
        ed().unsavedChanges = 0;
        // The click leaves the cell. 99 V is rejected, the cell becomes "0.00" and the button's
        // operation is skipped.
        click(b);
        EXPECT_EQ(prompts.shown, (std::vector<std::string>{"beep", kExceeds}));
        EXPECT_EQ(steps(), (std::vector<StepTexts>{{"0.00", "0.10", "A"}, B}));
        EXPECT_EQ(ed().unsavedChanges, 0) << "the operation did nothing";
        // The second press runs the operation: Add, Insert and Copy make three steps and Delete
        // leaves one, so the count is no longer two in any case.
        click(b);
        EXPECT_NE(steps().size(), 2u) << "pressed again, it is done";
    }
    // A rejection followed by a move to a Comment cell does not block the next operation.
    setSteps({A, B});
    type("99");
    // The click validates and rejects the 99 but still moves, here to a Comment cell.
    clickCell(CommentColumn, 1);
    ASSERT_EQ(table().currentCol(), CommentColumn);
    EXPECT_EQ(ed().cellRejected, 1);
    // Add runs on its first press although cellRejected is still 1.
    click(form()->Button1);
    EXPECT_EQ(steps().size(), 3u);
}

TEST_F(EditorGrid, TheOperationsWorkRightAfterTypingInAnOpenEditor) {
    setSteps({A, B});
    // The key opens the editor and writes "7" without validating it.
    type("7");
    ASSERT_NE(app->gridView().cellEditor(), nullptr);
    // Copy closes the editor and validates first, so both the copy and step A hold "7.00". The
    // copy, without its comment, goes in at row 1.
    click(form()->Button4);
    EXPECT_EQ(app->gridView().cellEditor(), nullptr);
    EXPECT_EQ(steps(), (std::vector<StepTexts>{{"7.00", "0.10", ""}, {"7.00", "0.10", "A"}, B}));
}

// ---------------------------------------------------------------- models

struct Ticks {
    // The expected ticks of the model 1, 2 and 3 items, in that order.
    bool km, vd, zn;
};

class EditorModels : public EditorFixture {
protected:
    // Checks the selected model, the limits taken from that model's data, and the ticks of both
    // windows.
    void expectModel(int model, Ticks t) {
        EXPECT_EQ(st().selectedModel, model);
        const SupplyModel* m = findSupplyModel(model);
        EXPECT_FLOAT_EQ(st().maxVolts, m->maxVolts);
        EXPECT_FLOAT_EQ(st().maxAmps, m->maxAmps);
        EXPECT_EQ(main()->KM417R1->isChecked(), t.km);
        EXPECT_EQ(main()->Vd826R1->isChecked(), t.vd);
        EXPECT_EQ(main()->Zn826R1->isChecked(), t.zn);
        EXPECT_EQ(form()->KM417R1->isChecked(), t.km);
        EXPECT_EQ(form()->Vd826R1->isChecked(), t.vd);
        EXPECT_EQ(form()->ZN826R1->isChecked(), t.zn);
    }
    // The items of both windows, by model.
    QAction* item(bool editor, int model) {
        if (editor)
            return model == 1 ? form()->KM417R1 : model == 2 ? form()->Vd826R1 : form()->ZN826R1;
        return model == 1 ? main()->KM417R1 : model == 2 ? main()->Vd826R1 : main()->Zn826R1;
    }
};

TEST_F(EditorModels, SwitchesFromEitherWindow) {
    struct Case {
        int from;
        std::vector<StepTexts> steps;
        int to;
        int model;         // after the click
        std::string shown; // "" none
        int row;           // current row after the click (0: not checked)
    } cases[] = {
        {1, {A, B}, 2, 2, "", 0},
        {1, {A, B}, 3, 3, "", 0},
        {2, {A, B}, 1, 1, "", 2}, // within limits: on the last step's Volts
        {3, {A, B}, 1, 1, "", 2},
        {2, {A, {"30.80", "2.06", ""}}, 1, 1, "", 2}, // the limits themselves pass
        {2,
         {A, {"33.00", "0.20", ""}, C},
         1,
         2,
         std::string("confirmOk:") + kTextExceedPsuLimits,
         2},
        {2,
         {A, B, {"3.00", "2.07", ""}},
         1,
         2,
         std::string("confirmOk:") + kTextExceedPsuLimits,
         3},
        {2, {A, {"", "0.20", ""}, C}, 1, 2, "exception:'' is not a valid floating point value", 2},
        {2,
         {A, {"5V", "0.20", ""}, C},
         1,
         2,
         "exception:'5V' is not a valid floating point value",
         2},
        {2, {A, B}, 2, 2, "", 0},
    };
    for (bool editor : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(editor ? "editor" : "main") + " window, " +
                         std::to_string(c.from) + " to " + std::to_string(c.to));
            // The starting model is always chosen through the main window. Only the target item
            // comes from the window under test.
            item(false, c.from)->trigger();
            ASSERT_EQ(st().selectedModel, c.from);
            setSteps(c.steps, VoltsColumn, 1);
            // The count is reset after setSteps, so any change seen afterwards must come from the
            // switch.
            ed().unsavedChanges = 0;
            item(editor, c.to)->trigger();
            // Exactly one item is ticked: the one for the model in force after the click.
            expectModel(c.model, {c.model == 1, c.model == 2, c.model == 3});
            if (c.shown.empty()) {
                EXPECT_TRUE(prompts.shown.empty());
            } else {
                EXPECT_EQ(prompts.shown, std::vector<std::string>{c.shown});
            }
            if (c.row) {
                EXPECT_EQ(table().currentCell(), (CellPos{VoltsColumn, c.row}));
            }
            EXPECT_EQ(gridCell(), table().currentCell());
            EXPECT_EQ(ed().unsavedChanges, 0) << "a switch is no change of the table";
        }
    }
}

TEST_F(EditorModels, TheScanLeavesCellsAgainstTheLimitsInForce) {
    item(false, 2)->trigger();
    // Each cell the scan leaves is validated (and reformatted) on the way.
    setSteps({{"12", "0.5", ""}, {"3", "1", ""}}, AmpsColumn, 1);
    item(true, 1)->trigger();
    expectModel(1, {true, false, false});
    // Row 1's "12" and "0.5" are left during the scan and reformatted to "12.00" and "0.50". Row
    // 2's "3" and "1" stay as typed, and the scan ends on row 2's Volts.
    EXPECT_EQ(steps(), (std::vector<StepTexts>{{"12.00", "0.50", ""}, {"3", "1", ""}}))
        << "the cells left are reformatted; the last one stays current";
    EXPECT_EQ(table().currentCell(), (CellPos{VoltsColumn, 2}));
}

TEST_F(EditorModels, AModelOutsideTheTableKeepsItsTicksWhenASwitchIsRefused) {
    // The running program is dropped and started again from a config that selects model 7.
    app.reset();
    writeConfig("7,0,1");
    start();
    ASSERT_EQ(st().selectedModel, 7);
    // Model 7 runs with a 30.8 V limit, so the 33.00 V step below breaks it.
    EXPECT_FLOAT_EQ(st().maxVolts, 30.8f);
    setSteps({{"33.00", "0.20", ""}});
    for (QAction* a : {main()->KM417R1, form()->KM417R1}) {
        // Switching to model 1 is refused because of the 33.00 V step, so model 7 stays selected.
        a->trigger();
        EXPECT_EQ(st().selectedModel, 7);
        EXPECT_TRUE(main()->KM417R1->isChecked());
        EXPECT_FALSE(main()->Vd826R1->isChecked());
        EXPECT_FALSE(form()->KM417R1->isChecked()) << "the editor ticks only a matching item";
    }
}

} // namespace
