/*
 * Checks that applyControlSet turns each listed control on, off or leaves it alone as the table
 * says, for all six control sets. Every control is reached through a Control, whose get and set
 * lambdas hide the different ways a widget, a menu and a timer store their enabled state. The test
 * runs every set in Manual and in Auto mode, starting once from all controls off and once from all
 * on. It then compares each control with the effect letter for that set.
 */
#include "behaviour/ControlSets.h"
#include "AppFixture.h"
#include "ui/Forms.h"
#include "ui/TForm1.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include <functional>

using namespace kadenzo;
using namespace kadenzo::test;

namespace {

// One switchable thing and how to read and set it.
struct Control {
    // Used only to label a failing check.
    const char* name;
    std::function<bool(Kadenzo&)> get;
    std::function<void(Kadenzo&, bool)> set;
};

// member maps the app to the widget; it is captured by value so the lambdas stay valid after this
// call returns.
template <class F> Control widget(const char* name, F member) {
    return {name, [member](Kadenzo& c) { return member(c)->isEnabled(); },
            [member](Kadenzo& c, bool on) { member(c)->setEnabled(on); }};
}
template <class F> Control menu(const char* name, F member) {
    // A menu's enabled state lives in its menuAction, the entry that shows in the menu bar, not in
    // the QMenu widget.
    return {name, [member](Kadenzo& c) { return member(c)->menuAction()->isEnabled(); },
            [member](Kadenzo& c, bool on) { member(c)->menuAction()->setEnabled(on); }};
}
template <class F> Control timer(const char* name, F member) {
    // The context's timers report and take their state through enabled() and setEnabled().
    return {name, [member](Kadenzo& c) { return member(c)->enabled(); },
            [member](Kadenzo& c, bool on) { member(c)->setEnabled(on); }};
}

// Expected effect: '+' on, '-' off, '.' unchanged, 'a' on in Auto and unchanged in Manual.
struct Expect {
    Control control;
    // Letter i belongs to sets[i] in the test below, so every string has exactly six letters.
    const char* effects; // automatic start, manual start, stop, auto completion, manual completion,
                         // time-out
};

std::vector<Expect> expectations() {
    // For example "Stop" has "++----": on after either start, off after stop, both completions and
    // a time-out. "Edit7" has "--a+aa": after a stop it is on in Auto and left as it was in
    // Manual.
    return {
        {widget("Start", [](Kadenzo& c) { return c.windows().Form1->Button8; }), "..++++"},
        {widget("Stop", [](Kadenzo& c) { return c.windows().Form1->Button5; }), "++----"},
        {widget("+", [](Kadenzo& c) { return c.windows().Form1->Button3; }), ".+----"},
        {widget("-", [](Kadenzo& c) { return c.windows().Form1->Button4; }), "..----"},
        {widget("Button6", [](Kadenzo& c) { return c.windows().Form1->Button6; }), "--++++"},
        {widget("Button7", [](Kadenzo& c) { return c.windows().Form1->Button7; }), "--++++"},
        {widget("ON/OFF", [](Kadenzo& c) { return c.windows().Form1->Button2; }), "++...."},
        {widget("V Set", [](Kadenzo& c) { return c.windows().Form1->Button1; }), "......"},
        {widget("I Set", [](Kadenzo& c) { return c.windows().Form1->Button9; }), "......"},
        {widget("UpDown1", [](Kadenzo& c) { return c.windows().Form1->UpDown1; }), ".+----"},
        {widget("UpDown2", [](Kadenzo& c) { return c.windows().Form1->UpDown2; }), ".+----"},
        {widget("CheckBox3", [](Kadenzo& c) { return c.windows().Form1->CheckBox3; }), "--++++"},
        {widget("CheckBox4", [](Kadenzo& c) { return c.windows().Form1->CheckBox4; }), "--++++"},
        {widget("CheckBox5", [](Kadenzo& c) { return c.windows().Form1->CheckBox5; }), "--++++"},
        {widget("RadioButton1", [](Kadenzo& c) { return c.windows().Form1->RadioButton1; }),
         "--++++"},
        {widget("RadioButton2", [](Kadenzo& c) { return c.windows().Form1->RadioButton2; }),
         "--++++"},
        {widget("Edit8", [](Kadenzo& c) { return c.windows().Form1->Edit8; }), "--++++"},
        {widget("UpDown4", [](Kadenzo& c) { return c.windows().Form1->UpDown4; }), ".....+"},
        {widget("Edit7", [](Kadenzo& c) { return c.windows().Form1->Edit7; }), "--a+aa"},
        {widget("UpDown3", [](Kadenzo& c) { return c.windows().Form1->UpDown3; }), ".....a"},
        {menu("File", [](Kadenzo& c) { return c.windows().Form1->File1; }), "--++++"},
        {menu("Instrument", [](Kadenzo& c) { return c.windows().Form1->instrument1; }), "--++++"},
        {menu("Comms", [](Kadenzo& c) { return c.windows().Form1->Comms1; }), "--++++"},
        {menu("Sequence", [](Kadenzo& c) { return c.windows().Form1->Sequence1; }), "......"},
        {menu("About", [](Kadenzo& c) { return c.windows().Form1->About1; }), "......"},
        {widget("grid", [](Kadenzo& c) { return c.windows().Form2->StringGrid1; }), "--++++"},
        {widget("Add", [](Kadenzo& c) { return c.windows().Form2->Button1; }), "--++++"},
        {widget("Delete", [](Kadenzo& c) { return c.windows().Form2->Button2; }), "--++++"},
        {widget("Insert", [](Kadenzo& c) { return c.windows().Form2->Button3; }), "--++++"},
        {widget("Copy", [](Kadenzo& c) { return c.windows().Form2->Button4; }), "--++++"},
        {widget("Close", [](Kadenzo& c) { return c.windows().Form2->Button6; }), "......"},
        {menu("editor File", [](Kadenzo& c) { return c.windows().Form2->File1; }), "--++++"},
        {menu("editor Instrument", [](Kadenzo& c) { return c.windows().Form2->I1; }), "--++++"},
        {widget("TForm3", [](Kadenzo& c) { return c.windows().Form3; }), ".-++++"},
        {widget("Send volts", [](Kadenzo& c) { return c.windows().Form6->Button1; }), "-.++.-"},
        {widget("Send amps", [](Kadenzo& c) { return c.windows().Form7->Button1; }), "-.++.-"},
        {timer("manualPollTimer", [](Kadenzo& c) { return &c.context().manualPollTimer; }),
         "..----"},
        {timer("stepTimer", [](Kadenzo& c) { return &c.context().stepTimer; }), "..--.-"},
        {timer("idlePollTimer", [](Kadenzo& c) { return &c.context().idlePollTimer; }), "--++++"},
    };
}

class ControlSets : public AppFixture {
protected:
    void SetUp() override {
        // The config is written before start so every run begins with model 1, port 0 and line end
        // 1.
        writeConfig("1,0,1");
        start();
    }
};

TEST_F(ControlSets, EachSetSwitchesExactlyItsControls) {
    const ControlSet sets[] = {
        ControlSet::AutomaticStart,      ControlSet::ManualStart,      ControlSet::Stop,
        ControlSet::AutomaticCompletion, ControlSet::ManualCompletion, ControlSet::LinkTimeout};
    const auto table = expectations();
    // 2 modes × 6 sets × 2 starting states make 24 runs of the whole table.
    for (bool autoMode : {false, true}) {
        for (size_t s = 0; s < 6; ++s) {
            for (bool before : {false, true}) {
                SCOPED_TRACE(testing::Message() << "set " << s << (autoMode ? " Auto" : " Manual")
                                                << " from " << (before ? "on" : "off"));
                (autoMode ? win().Form1->RadioButton2 : win().Form1->RadioButton1)
                    ->setChecked(true);
                // Every control is forced to the starting state first. Running from both off and
                // on is what tells "unchanged" apart from "set to that value".
                for (const Expect& e : table)
                    e.control.set(*app, before);
                applyControlSet(ctx(), sets[s]);
                for (const Expect& e : table) {
                    char effect = e.effects[s];
                    // For example 'a' in Manual from off expects false, while 'a' in Auto expects
                    // true whatever the starting state.
                    bool expected = effect == '+'   ? true
                                    : effect == '-' ? false
                                    : effect == 'a' ? (autoMode ? true : before)
                                                    : before;
                    EXPECT_EQ(e.control.get(*app), expected) << e.control.name;
                }
            }
        }
    }
}

} // namespace
