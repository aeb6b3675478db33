#pragma once
// What the behaviour works on: the shared state, the serial control, the prompts, the
// views of the windows, the three timers, the sequence, the events and the behaviour
// objects. Owned by the application; windows know nothing of it.
#include "behaviour/Dispatcher.h"
#include "behaviour/Events.h"
#include "behaviour/MainState.h"
#include "behaviour/Prompts.h"
#include "behaviour/Views.h"
#include "behaviour/WindowTimer.h"
#include "sequence/SequenceTable.h"

#include <functional>

namespace kadenzo {

class TCWSerial;
class Shell;
class Link;
class SupplySession;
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

    WindowTimer manualPollTimer{333};            // status poll of a manual run
    WindowTimer stepTimer{20, Qt::PreciseTimer}; // automatic step timer
    WindowTimer idlePollTimer{1000};             // idle status poll

    // The sequence the editor edits.
    SequenceTable table;
    // The steps a run plays: the editor's table itself, or, with a supply thread, that
    // thread's copy of it, taken when a run is started.
    SequenceTable* runTable = &table;

    // The sequence file dialogs, as last used.
    FileDialogSpec OpenDialog1{"Kadenzo Files|*.seq", "*.seq", {}, {}, false};
    FileDialogSpec SaveDialog1{"Kadenzo Files|*.seq", "*.seq", {}, {}, true};
    FileDialogSpec importdialog{"Comma Separated Values|*.csv", "*.csv", {}, {}, false};

    // What the behaviour tells, on the thread it runs on; `windowEvents` tells it again on
    // the windows' thread (the same object when there is one thread).
    Events events;
    Events* windowEvents = &events;

    // Where the work runs. With one thread (tests, kadenzo-run) everything runs at once;
    // with a supply thread, the supply's work (every exchange, the timers) runs there and
    // the windows' work on theirs.
    InlineDispatcher oneThread;
    Dispatcher* dispatcher = &oneThread;
    // Runs `job` inside guarded() on the supply's thread: at once when already there (or
    // when there is one thread), else after the jobs posted before it.
    void onSupply(std::function<void()> job);
    // Runs `job` on the windows' thread, at once when already there.
    void onWindows(std::function<void()> job);

    Shell* shell = nullptr;
    Link* link = nullptr;
    SupplySession* session = nullptr;
    Runner* runner = nullptr;
    FrontPanel* panel = nullptr;
    SequenceEditor* editor = nullptr;
    CommsWindow* comms = nullptr;
};

} // namespace kadenzo
