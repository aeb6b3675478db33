#pragma once
// session_trace's means: the simulator's trace read as it grows, waits tied to it, and the
// windows' controls found as a user finds them (title, text, accessible name) and worked
// with QTest's clicks and keys.
#include "SimProcess.h"

#include <QString>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

class QAbstractButton;
class QLineEdit;
class QMainWindow;

namespace kadenzo::bench {

// A wait that ran out, or a control that is not there: what was awaited or looked for.
struct TimedOut : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The lines of a trace as they arrive, without their times.
class Trace {
public:
    explicit Trace(std::string path) : path_(std::move(path)) {}
    // Takes in the whole lines written since the last look; true when there were any.
    bool update();
    const std::vector<std::string>& lines() const { return lines_; }

private:
    std::string path_;
    size_t offset_ = 0;
    std::vector<std::string> lines_;
};

// The trace as compared: no times, and "# plug <device>" for "# plug /dev/pts/N".
std::string normalised(const std::string& timed);

class Session {
public:
    // The simulator writes its trace to sim.file("trace.txt").
    explicit Session(test::SimProcess& sim) : sim_(sim), trace_(sim.file("trace.txt")) {}
    test::SimProcess& sim() { return sim_; }

    // Waits, handling the windows' events meanwhile, until `done` holds; throws TimedOut
    // naming `what` after `timeoutMs`. SESSION_TRACE_VERBOSE set: each wait is told.
    void waitUntil(const std::string& what, const std::function<bool()>& done,
                   int timeoutMs = 15000);
    // Waits until `n` more lines equal to `text` have arrived after the mark, and moves the
    // mark just past the last of them.
    void after(const std::string& text, int n, const std::string& what);
    // Each poll begins with "out?"; an idle poll asks it twice, a run's poll once. These
    // return within the `n`th poll after the mark (at an idle poll's second "out?", so that
    // the mark stays between the polls' "out?"s).
    void idlePolls(int n) { after("out?\\n", 2 * n, std::to_string(n) + " idle poll(s)"); }
    void runPolls(int n) { after("out?\\n", n, std::to_string(n) + " poll(s) of the run"); }
    // Waits until no line has arrived for `ms`, and moves the mark to the trace's end.
    void quiet(int ms);

    // The main window, found by its title "Kadenzo" at the first call (a run shows its
    // progress in the title).
    QMainWindow* main();
    // The shown window (not a main window) with this title, or null.
    static QWidget* shownDialog(const QString& title);
    // The control in `in` with this accessible name, the button with this text.
    template <class T> static T* named(QWidget* in, const QString& name);
    static QAbstractButton* button(QWidget* in, const QString& text);
    // The main window's status bar.
    std::string status();

    // Clicks `w` once it is shown and enabled (what the supply's side enables reaches the
    // windows a little later); the main window's button with this text.
    void click(QWidget* w, const QString& what);
    void click(const QString& text);
    // Waits until `w` can be clicked, then runs `sync` (a wait for a poll) and clicks `w` at
    // once: its job on the supply's side queues behind the poll that `sync` found under way,
    // whatever the timing.
    void clickAfter(QWidget* w, const QString& what, const std::function<void()>& sync);
    void clickAfter(const QString& text, const std::function<void()>& sync);
    // Replaces what `field` holds with `text`, typed.
    void type(QLineEdit* field, const QString& text);
    // Opens the menu `menu` of `window` and clicks its `item`; `then` runs from the event
    // loop while the item's handler runs (a dialog it opens is open then).
    void menuItem(QMainWindow* window, const QString& menu, const QString& item,
                  const std::function<void()>& then);
    // In the open file dialog: the file's path, then Open. False while no dialog is open.
    static bool chooseFile(const QString& path);

private:
    test::SimProcess& sim_;
    Trace trace_;
    size_t mark_ = 0;
    QMainWindow* main_ = nullptr;
};

template <class T> T* Session::named(QWidget* in, const QString& name) {
    for (T* w : in->findChildren<T*>())
        if (w->accessibleName() == name)
            return w;
    throw TimedOut("no control named \"" + name.toStdString() + "\"");
}

} // namespace kadenzo::bench
