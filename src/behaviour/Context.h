#pragma once
// What the behaviour works on: the shared state, the serial control, the prompts, the
// views of the windows, the three timers, the sequence, the events and the behaviour
// objects. Owned by the application; windows know nothing of it.
#include "behaviour/Events.h"
#include "behaviour/MainState.h"
#include "behaviour/Prompts.h"
#include "behaviour/Views.h"
#include "behaviour/WindowTimer.h"
#include "sequence/SequenceTable.h"

namespace kadenzo {

class TCWSerial;
class Shell;
class Link;
class Runner;
class FrontPanel;
class SequenceEditor;
class CommsWindow;

// The views the behaviour reaches the windows through.
struct Views {
    MainView& main;
    EditorView& editor;
    CommsView& comms;
    PresetView& presetVolts;
    PresetView& presetAmps;
};

struct Context {
    Context(TCWSerial& serial, Prompts& p, const Views& v)
        : CWSerial1(serial), prompts(p), main(v.main), editorView(v.editor), commsView(v.comms),
          presetVolts(v.presetVolts), presetAmps(v.presetAmps) {}
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    MainState st;
    TCWSerial& CWSerial1;
    Prompts& prompts;

    MainView& main;
    EditorView& editorView;
    CommsView& commsView;
    PresetView& presetVolts;
    PresetView& presetAmps;

    WindowTimer Timer1{333};                  // status poll of a manual run
    WindowTimer Timer2{20, Qt::PreciseTimer}; // automatic step timer
    WindowTimer Timer3{1000};                 // idle status poll

    // The sequence: the one table the editor edits and the runner plays.
    SequenceTable table;

    // The sequence file dialogs, as last used.
    FileDialogSpec OpenDialog1{"Kadenzo Files|*.seq", "*.seq", {}, {}, false};
    FileDialogSpec SaveDialog1{"Kadenzo Files|*.seq", "*.seq", {}, {}, true};
    FileDialogSpec importdialog{"Comma Separated Values|*.csv", "*.csv", {}, {}, false};

    Events events;

    Shell* shell = nullptr;
    Link* link = nullptr;
    Runner* runner = nullptr;
    FrontPanel* panel = nullptr;
    SequenceEditor* editor = nullptr;
    CommsWindow* comms = nullptr;
};

} // namespace kadenzo
