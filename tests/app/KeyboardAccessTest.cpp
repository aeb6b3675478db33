// The windows as keyboard and screen-reader users meet them: shortcuts, menu mnemonics,
// Enter in the preset windows, accessible names and roles, captions that work their
// boxes, the tab order and the editor's grid growing with its window.
#include "AppFixture.h"
#include "ui/Forms.h"
#include "ui/TForm1.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <utility>

using namespace kadenzo;
using namespace kadenzo::test;

namespace {

class KeyboardAccess : public AppFixture {
protected:
    void SetUp() override {
        writeConfig("1,0,1");
        start();
        prompts.clear();
    }
    // Shows a window and makes it the active one, as a click on it would.
    void activate(QWidget* w) {
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    static QString name(QWidget* w) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        return a ? a->text(QAccessible::Name) : QString();
    }
    static QAccessible::Role role(QWidget* w) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        return a ? a->role() : QAccessible::NoRole;
    }
};

TEST_F(KeyboardAccess, StandardShortcutsTriggerTheirMenuItems) {
    struct Case {
        const char* what;
        std::function<QWidget*(const Windows&)> window;
        std::function<QAction*(const Windows&)> action;
        QKeyCombination keys;
    } cases[] = {
        {"main New", [](const Windows& c) { return c.Form1; },
         [](const Windows& c) { return c.Form1->New1; }, Qt::CTRL | Qt::Key_N},
        {"main Load", [](const Windows& c) { return c.Form1; },
         [](const Windows& c) { return c.Form1->Load1; }, Qt::CTRL | Qt::Key_O},
        {"main Save", [](const Windows& c) { return c.Form1; },
         [](const Windows& c) { return c.Form1->Save1; }, Qt::CTRL | Qt::Key_S},
        {"editor New", [](const Windows& c) { return c.Form2; },
         [](const Windows& c) { return c.Form2->New1; }, Qt::CTRL | Qt::Key_N},
        {"editor Load", [](const Windows& c) { return c.Form2; },
         [](const Windows& c) { return c.Form2->Load1; }, Qt::CTRL | Qt::Key_O},
        {"editor Save", [](const Windows& c) { return c.Form2; },
         [](const Windows& c) { return c.Form2->Save1; }, Qt::CTRL | Qt::Key_S},
        {"main Save As", [](const Windows& c) { return c.Form1; },
         [](const Windows& c) { return c.Form1->SaveAs1; }, Qt::CTRL | Qt::SHIFT | Qt::Key_S},
        {"editor Save As", [](const Windows& c) { return c.Form2; },
         [](const Windows& c) { return c.Form2->SaveAs1; }, Qt::CTRL | Qt::SHIFT | Qt::Key_S},
        {"main Quit", [](const Windows& c) { return c.Form1; },
         [](const Windows& c) { return c.Form1->Quit1; }, Qt::CTRL | Qt::Key_Q},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget* w = c.window(win());
        activate(w);
        QSignalSpy triggered(c.action(win()), &QAction::triggered);
        QTest::keyClick(w, c.keys.key(), c.keys.keyboardModifiers());
        EXPECT_EQ(triggered.count(), 1);
    }
    // Load, Save (no file yet) and Save As asked for a file (the fake answers cancel); Quit
    // closed the window.
    EXPECT_EQ(prompts.count("open:Kadenzo Files|*.seq"), 2);
    EXPECT_EQ(prompts.count("save:Kadenzo Files|*.seq"), 4);
    EXPECT_FALSE(f()->isVisible());
}

TEST_F(KeyboardAccess, MenusHaveMnemonicsThatKeepTheirCaptions) {
    for (QMenu* m : {f()->File1, f()->Sequence1, f()->instrument1, f()->Comms1, f()->About1,
                     win().Form2->File1, win().Form2->I1}) {
        SCOPED_TRACE(m->title().toStdString());
        EXPECT_TRUE(m->title().startsWith('&')) << "the first letter is the mnemonic";
        for (QAction* a : m->actions())
            EXPECT_TRUE(a->text().contains('&')) << a->text().toStdString();
    }
    EXPECT_EQ(f()->File1->title().remove('&'), "File");
    EXPECT_EQ(f()->Editor1->text().remove('&'), "Show Editor");

    // Alt+F opens the main window's File menu.
    activate(f());
    QTest::keyClick(f(), Qt::Key_F, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f()->File1->isVisible(); }, 1000));
    f()->File1->close();

    // So does F10, in the main window and in the editor.
    QTest::keyClick(f(), Qt::Key_F10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f()->File1->isVisible(); }, 1000));
    f()->File1->close();
    activate(win().Form2);
    QTest::keyClick(win().Form2, Qt::Key_F10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return win().Form2->File1->isVisible(); }, 1000));
    win().Form2->File1->close();
}

// Every control a user reaches, and every lamp and readout, has a name a screen reader
// can say: its caption, or what it is and shows.
TEST_F(KeyboardAccess, EveryControlHasAnAccessibleName) {
    TForm1* m = f();
    TForm2* e = win().Form2;
    TForm3* k = win().Form3;
    const struct Case {
        QWidget* w;
        const char* name;
    } cases[] = {
        {m->Button1, "V Set"},
        {m->Button9, "I Set"},
        {m->Button2, "ON/OFF"},
        {m->Button8, "Start"},
        {m->Button5, "Stop"},
        {m->Button3, "Next step"},
        {m->Button4, "Previous step"},
        {m->CheckBox3, "Auto DC ON"},
        {m->CheckBox4, "Auto DC OFF"},
        {m->CheckBox5, "Loop"},
        {m->RadioButton1, "Manual"},
        {m->RadioButton2, "Auto"},
        {m->on_led, "Output lamp, off"},
        {m->lim_led, "Current limit lamp, off"},
        {m->UpDown1->upButton(), "Trim voltage up"},
        {m->UpDown1->downButton(), "Trim voltage down"},
        {m->UpDown2->upButton(), "Trim current limit up"},
        {m->UpDown2->downButton(), "Trim current limit down"},
        {m->UpDown3->upButton(), "Step time up"},
        {m->UpDown3->downButton(), "Step time down"},
        {m->UpDown4->upButton(), "Passes up"},
        {m->UpDown4->downButton(), "Passes down"},
        {m->Edit7, "Step time, ms"},
        {m->Edit8, "Passes"},
        {m->Edit4, "Step"},
        {m->Edit9, "Step comment"},
        {m->ProgressBar1, "Sequence progress"},
        {m->Image1, "Kadenzo"},
        {e->StringGrid1, "Sequence steps"},
        {e->Button1, "Add"},
        {e->Button2, "Delete"},
        {e->Button3, "Insert"},
        {e->Button4, "Copy"},
        {e->Button6, "Close"},
        {k->Button1, "Test"},
        {k->Button2, "Suspend"},
        {k->Edit1, "Test reply"},
        {k->CheckBox1, "PSU Firmware : v1.12 or later"},
        {win().Form6->Edit1, "Voltage"},
        {win().Form6->Button1, "Send"},
        {win().Form7->Edit1, "Current limit"},
        {win().Form7->Button1, "Send"},
        {win().Form5->Button1, "OK"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(name(c.w).toStdString(), c.name) << c.w->metaObject()->className();

    // A combo box is named by its label (its own name is its text, as Linux readers expect).
    for (auto [combo, label] : {std::pair{k->comport_combo, "Comport"}, {k->baud_combo, "Baud"}}) {
        const auto labels =
            QAccessible::queryAccessibleInterface(combo)->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1) << label;
        EXPECT_EQ(labels[0].first->text(QAccessible::Name).toStdString(), label);
    }

    // No control on any window is left without a name.
    for (QWidget* window :
         std::initializer_list<QWidget*>{m, e, k, win().Form5, win().Form6, win().Form7}) {
        for (QWidget* w : window->findChildren<QWidget*>()) {
            const bool control = w->focusPolicy() != Qt::NoFocus || qobject_cast<Shape*>(w);
            if (control && w->isVisibleTo(window) && !qobject_cast<QMenu*>(w)) {
                EXPECT_FALSE(name(w).isEmpty())
                    << window->windowTitle().toStdString() << ": " << w->metaObject()->className();
            }
        }
    }

    // A lamp's name follows its state.
    m->on_led->setBrushColor(lampOn());
    EXPECT_EQ(name(m->on_led), "Output lamp, on");
    EXPECT_EQ(role(m->on_led), QAccessible::Indicator);

    // The configuration and preset windows are dialogs, not unnamed fillers.
    for (QWidget* w : std::initializer_list<QWidget*>{k, win().Form6, win().Form7})
        EXPECT_EQ(role(w), QAccessible::Dialog) << w->windowTitle().toStdString();
}

TEST_F(KeyboardAccess, AClickOnACaptionWorksItsBox) {
    activate(f());
    for (QCheckBox* box : {f()->CheckBox3, f()->CheckBox4, f()->CheckBox5}) {
        SCOPED_TRACE(box->text().toStdString());
        const bool before = box->isChecked();
        // On the caption's text, well right of the box itself.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 12, box->height() / 2));
        EXPECT_NE(box->isChecked(), before);
    }
    QRadioButton* autoMode = f()->RadioButton2;
    QTest::mouseClick(autoMode, Qt::LeftButton, {},
                      QPoint(autoMode->width() - 8, autoMode->height() / 2));
    EXPECT_TRUE(autoMode->isChecked());
    EXPECT_FALSE(f()->RadioButton1->isChecked());
    // The box stays where it stood, the caption beside it.
    EXPECT_EQ(f()->CheckBox3->pos(), QPoint(378, 88));
    EXPECT_EQ(f()->RadioButton1->pos(), QPoint(104, 96));
}

TEST_F(KeyboardAccess, TabGoesRowByRowAndStartsNeitherAtOnOffNorAtStart) {
    TForm1* m = f();
    activate(m);
    // The first control Tab reaches from the window itself.
    QWidget* first = m->nextInFocusChain();
    while (first && (!first->isEnabled() || !first->isVisibleTo(m) ||
                     !(first->focusPolicy() & Qt::TabFocus)))
        first = first->nextInFocusChain();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, m->Button2) << "ON/OFF";
    EXPECT_NE(first, m->Button8) << "Start";

    // Every control on (as during a manual run, and more): real Tab presses from Manual
    // visit the rows top to bottom, each left to right, and come back to Manual. A pair of
    // spin arrows is one stop at most: the trims' pairs (their fields are hidden). Manual
    // and Auto are one stop, the chosen one (the arrow keys choose).
    const std::vector<std::pair<QWidget*, const char*>> rowByRow = {
        {m->RadioButton1, "Manual"},
        {m->CheckBox3, "Auto DC ON"},
        {m->CheckBox4, "Auto DC OFF"},
        {m->Edit7, "Step time"},
        {m->Button5, "Stop"},
        {m->CheckBox5, "Loop"},
        {m->Edit8, "Passes"},
        {m->Button1, "V Set"},
        {m->Button9, "I Set"},
        {m->Button4, "-"},
        {m->Button3, "+"},
        {m->Edit9, "Comment"},
        {m->UpDown1, "Trim voltage"},
        {m->UpDown2, "Trim current"},
        {m->Button2, "ON/OFF"},
        {m->Button8, "Start"},
        {m->RadioButton1, "Manual"},
    };
    for (QWidget* w : m->centralWidget()->findChildren<QWidget*>())
        w->setEnabled(w != m->Edit4); // the step number is only shown
    m->RadioButton1->setFocus(Qt::OtherFocusReason);
    for (size_t i = 1; i < rowByRow.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* at = QApplication::focusWidget();
        EXPECT_EQ(at, rowByRow[i].first)
            << "after " << rowByRow[i - 1].second << " Tab should reach " << rowByRow[i].second
            << ", not " << (at ? name(at).toStdString() : "nothing");
        if (at != rowByRow[i].first)
            rowByRow[i].first->setFocus(Qt::TabFocusReason);
    }
    // Shift+Tab goes back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), m->Button8);
}

// The Up and Down keys work the spin arrows: from the step time and pass fields, and on a
// trim pair, which has the keyboard's focus itself.
TEST_F(KeyboardAccess, UpAndDownKeysStepTheSpinArrows) {
    TForm1* m = f();
    activate(m);
    m->UpDown3->setEnabled(true);
    m->Edit7->setEnabled(true);
    m->Edit7->setText("100");
    QTest::keyClick(m->Edit7, Qt::Key_Up);
    EXPECT_EQ(m->Edit7->text(), "101");
    QTest::keyClick(m->Edit7, Qt::Key_Down);
    QTest::keyClick(m->Edit7, Qt::Key_Down);
    EXPECT_EQ(m->Edit7->text(), "100") << "not below its least";

    m->Edit8->setText("3");
    m->UpDown4->setEnabled(true);
    QTest::keyClick(m->Edit8, Qt::Key_Down);
    EXPECT_EQ(m->Edit8->text(), "2");

    m->UpDown1->setEnabled(true);
    QSignalSpy stepped(m->UpDown1, &UpDown::stepped);
    m->UpDown1->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(m->UpDown1->hasFocus());
    // Each key is one trim step (the trim's field goes back to 0 after each).
    QTest::keyClick(m->UpDown1, Qt::Key_Up);
    QTest::keyClick(m->UpDown1, Qt::Key_Down);
    ASSERT_EQ(stepped.count(), 2);
    EXPECT_EQ(stepped[0][0].toInt(), 1);
    EXPECT_EQ(stepped[1][0].toInt(), -1);
}

// A text that changes is the control's name, so a screen reader reads it (a fixed name only
// for captions), and each change of the status is told.
// A text that changes is the control's name, so a screen reader reads it (a fixed name only
// for captions). (That each new status is told as a name change shows only with a screen
// reader's bus: the offscreen platform has none.)
TEST_F(KeyboardAccess, TextsThatChangeAreWhatAScreenReaderReads) {
    TForm1* m = f();
    ctx().main.setStatus("No communication with PSU - waiting for it to return");
    EXPECT_EQ(name(m->StatusBar1).toStdString(),
              "No communication with PSU - waiting for it to return");
    EXPECT_EQ(role(m->StatusBar1), QAccessible::StatusBar);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(m->StatusBar1)
                  ->text(QAccessible::Description)
                  .toStdString(),
              "Status");

    m->SetLabel->setText("Set 24.00 V 1.50 A");
    EXPECT_EQ(name(m->SetLabel).toStdString(), "Set 24.00 V 1.50 A");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(m->SetLabel)
                  ->text(QAccessible::Description)
                  .toStdString(),
              "Settings last sent");
}

TEST_F(KeyboardAccess, TheEditorGrowsAndItsGridWithIt) {
    TForm2* e = win().Form2;
    e->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(e));
    const QSize grid = e->StringGrid1->size();
    const int comment = e->StringGrid1->columnWidth(3);
    EXPECT_EQ(e->Button6->pos(), QPoint(608, 398 - 10 - 33)) << "its classic layout at first";

    e->resize(e->width() + 300, e->height() + 400);
    QTest::qWait(50);
    EXPECT_EQ(e->StringGrid1->size(), grid + QSize(300, 400));
    EXPECT_EQ(e->StringGrid1->columnWidth(3), comment + 300) << "the comment column widens";
    EXPECT_EQ(e->Button1->x(), 608 + 300) << "the buttons keep to the right edge";
    EXPECT_EQ(e->Button6->y(), 398 + 400 - 10 - 33) << "Close keeps to the bottom";

    // Never below its classic size.
    e->resize(100, 100);
    QTest::qWait(50);
    EXPECT_GE(e->centralWidget()->width(), TForm2::kClientWidth);
    EXPECT_EQ(e->StringGrid1->size(), grid);
    EXPECT_EQ(e->StringGrid1->columnWidth(3), comment);
}

} // namespace
