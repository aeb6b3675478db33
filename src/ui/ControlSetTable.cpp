/*
 * Enables and disables controls across the windows as a control set says. Each row pairs one
 * action per set with a setter for its widgets; applyControlSetToWindows takes the column given by
 * the set's value and runs every row's action in that column. Rows that name a control leave it
 * alone where their entry is blank, so a control keeps what an earlier set gave it.
 */
#include "behaviour/ControlSets.h"
#include "ui/Forms.h"
#include "ui/TForm1.h"
#include "ui/Windows.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include <array>
#include <functional>
#include <vector>

namespace kadenzo {
namespace {

// What a set does to one control: leave it, enable, disable, or enable only in Auto mode.
enum Act : char { _ = 0, On, Off, OnIfAuto };

// The set's numeric value indexes acts directly, so the column order has to match the ControlSet
// values.
struct Row {
    // Order of the columns: automatic start, manual start, stop, automatic completion,
    // manual completion, link time-out.
    std::array<Act, 6> acts;
    // Called with true to enable the row's controls, false to disable them.
    std::function<void(const Windows&, bool)> set;
};

// Each argument returns one widget from the windows; the fold calls setEnabled on every one of
// them in turn.
template <class... W> std::function<void(const Windows&, bool)> widgets(W... members) {
    return [=](const Windows& c, bool on) { (members(c)->setEnabled(on), ...); };
}

// Built once, on the first call, and kept for the program's life.
const std::vector<Row>& table() {
    static const std::vector<Row> rows = {
        {{_, _, On, On, On, On}, widgets([](const Windows& c) { return c.Form1->Button8; })},
        {{On, On, Off, Off, Off, Off}, widgets([](const Windows& c) { return c.Form1->Button5; })},
        {{_, On, Off, Off, Off, Off}, widgets([](const Windows& c) { return c.Form1->Button3; })},
        {{_, _, Off, Off, Off, Off}, widgets([](const Windows& c) { return c.Form1->Button4; })},
        {{Off, Off, On, On, On, On},
         widgets([](const Windows& c) { return c.Form1->Button6; },
                 [](const Windows& c) { return c.Form1->Button7; })},
        {{On, On, _, _, _, _}, widgets([](const Windows& c) { return c.Form1->Button2; })},
        // The fine adjustment is off after a time-out too: it would send to a silent supply.
        {{_, On, Off, Off, Off, Off},
         widgets([](const Windows& c) { return c.Form1->UpDown1; },
                 [](const Windows& c) { return c.Form1->UpDown2; })},
        {{Off, Off, On, On, On, On},
         widgets([](const Windows& c) { return c.Form1->CheckBox3; },
                 [](const Windows& c) { return c.Form1->CheckBox4; },
                 [](const Windows& c) { return c.Form1->CheckBox5; })},
        {{Off, Off, On, On, On, On},
         widgets([](const Windows& c) { return c.Form1->RadioButton1; },
                 [](const Windows& c) { return c.Form1->RadioButton2; })},
        {{Off, Off, On, On, On, On}, widgets([](const Windows& c) { return c.Form1->Edit8; })},
        {{_, _, _, _, _, On}, widgets([](const Windows& c) { return c.Form1->UpDown4; })},
        {{Off, Off, OnIfAuto, On, OnIfAuto, OnIfAuto},
         widgets([](const Windows& c) { return c.Form1->Edit7; })},
        {{_, _, _, _, _, OnIfAuto}, widgets([](const Windows& c) { return c.Form1->UpDown3; })},
        {{Off, Off, On, On, On, On},
         [](const Windows& c, bool on) {
             // Enabling the menu's own action greys out or restores the whole menu in the menu
             // bar.
             for (QMenu* m : {c.Form1->File1, c.Form1->instrument1, c.Form1->Comms1})
                 m->menuAction()->setEnabled(on);
         }},
        {{Off, Off, On, On, On, On},
         widgets([](const Windows& c) { return c.Form2->StringGrid1; },
                 [](const Windows& c) { return c.Form2->Button1; },
                 [](const Windows& c) { return c.Form2->Button2; },
                 [](const Windows& c) { return c.Form2->Button3; },
                 [](const Windows& c) { return c.Form2->Button4; })},
        // The editor's own File and Instrument menus follow the main window's, so the
        // table cannot change under a running sequence.
        {{Off, Off, On, On, On, On},
         [](const Windows& c, bool on) {
             for (QMenu* m : {c.Form2->File1, c.Form2->I1})
                 m->menuAction()->setEnabled(on);
         }},
        {{_, Off, On, On, On, On}, widgets([](const Windows& c) { return c.Form3; })},
        {{Off, _, On, On, _, Off},
         widgets([](const Windows& c) { return c.Form6->Button1; },
                 [](const Windows& c) { return c.Form7->Button1; })},
    };
    return rows;
}

} // namespace

void applyControlSetToWindows(const Windows& c, ControlSet set) {
    // Before every window exists the call does nothing, and that set is not applied later.
    if (!c.allMade())
        return;
    const auto column = static_cast<size_t>(set);
    // Auto mode is read from the radio button at each call.
    const bool autoMode = c.Form1->RadioButton2->isChecked();
    for (const Row& row : table()) {
        switch (row.acts[column]) {
        case _:
            break;
        case On:
            row.set(c, true);
            break;
        case Off:
            row.set(c, false);
            break;
        case OnIfAuto:
            // Outside Auto mode the control is left as it was, not disabled.
            if (autoMode)
                row.set(c, true);
            break;
        }
    }
}

} // namespace kadenzo
