/*
 * Drives the program's windows from a test while following the simulator's trace file. Trace
 * rereads the file from a saved byte offset and keeps each whole line without its time. Session
 * keeps a mark into those lines, so after() looks only at lines past the mark and then moves it
 * forward. Every wait goes through waitUntil(), which handles events and refreshes the trace
 * between checks. A missing control or an expired wait throws TimedOut.
 */
#include "SessionDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace kadenzo::bench {
namespace {

// Read once at start-up; any non-empty value turns on the per-wait messages.
const bool verbose = !qEnvironmentVariableIsEmpty("SESSION_TRACE_VERBOSE");

// A trace line's text: what follows its time.
std::string untimed(const std::string& line) {
    // The time ends at the first space, so "1.234 out?\n" gives "out?\n"; a line with no space is
    // kept whole.
    const size_t gap = line.find(' ');
    return gap == std::string::npos ? line : line.substr(gap + 1);
}

} // namespace

bool Trace::update() {
    std::ifstream in(path_, std::ios::binary);
    // Seeks past what earlier calls consumed, so each call reads only the bytes written since.
    in.seekg(static_cast<std::streamoff>(offset_));
    const std::string chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bool grew = false;
    size_t start = 0;
    for (size_t nl; (nl = chunk.find('\n', start)) != std::string::npos; start = nl + 1) {
        lines_.push_back(untimed(chunk.substr(start, nl - start)));
        grew = true;
    }
    // Advances only past the last newline, so a half-written tail is read again, whole, next time.
    offset_ += start;
    return grew;
}

std::string normalised(const std::string& timed) {
    std::string out;
    size_t start = 0;
    // Text after the last '\n' is dropped; every kept line ends in '\n'.
    for (size_t nl; (nl = timed.find('\n', start)) != std::string::npos; start = nl + 1) {
        std::string line = untimed(timed.substr(start, nl - start));
        // Any line starting "# plug /" becomes the fixed text, so the device path plays no part in
        // a comparison.
        if (line.rfind("# plug /", 0) == 0)
            line = "# plug <device>";
        out += line + '\n';
    }
    return out;
}

void Session::waitUntil(const std::string& what, const std::function<bool()>& done, int timeoutMs) {
    if (verbose)
        std::fprintf(stderr, "session_trace: waiting for %s\n", what.c_str());
    QElapsedTimer t;
    t.start();
    // An already-true condition returns at once, without handling any events.
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            throw TimedOut("timed out waiting for " + what + " (after line " +
                           std::to_string(mark_) + " of the trace; the status bar said \"" +
                           status() + "\")");
        // Two milliseconds of event handling, then a fresh read, so the next check sees new trace
        // lines.
        QTest::qWait(2);
        trace_.update();
    }
}

void Session::after(const std::string& text, int n, const std::string& what) {
    waitUntil(what, [&] {
        int seen = 0;
        const std::vector<std::string>& lines = trace_.lines();
        // Counting restarts from the mark at every check. With the mark at 10, n = 2 and matches
        // at 12 and 15, the mark becomes 16. Until the nth match appears, the mark stays where it
        // was.
        for (size_t i = mark_; i < lines.size(); ++i) {
            if (lines[i] == text && ++seen == n) {
                mark_ = i + 1;
                return true;
            }
        }
        return false;
    });
}

void Session::quiet(int ms) {
    QElapsedTimer still;
    still.start();
    waitUntil("a quiet trace", [&] {
        // Any new line restarts the stopwatch. A trace that never stays still for `ms` hits
        // waitUntil's default time-out.
        if (trace_.update())
            still.restart();
        return still.elapsed() >= ms;
    });
    mark_ = trace_.lines().size();
}

QMainWindow* Session::main() {
    if (!main_) {
        // Retried on every call until found; when several windows match, the last one listed is
        // kept.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMainWindow*>(w); m && m->windowTitle() == "Kadenzo")
                main_ = m;
    }
    if (!main_)
        throw TimedOut("no main window \"Kadenzo\"");
    return main_;
}

QWidget* Session::shownDialog(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == title && w->isVisible() && !qobject_cast<QMainWindow*>(w))
            return w;
    return nullptr;
}

QAbstractButton* Session::button(QWidget* in, const QString& text) {
    for (QAbstractButton* b : in->findChildren<QAbstractButton*>())
        if (b->text() == text)
            return b;
    throw TimedOut("no button \"" + text.toStdString() + "\"");
}

std::string Session::status() {
    return main()->findChild<QStatusBar*>()->currentMessage().toStdString();
}

void Session::click(QWidget* w, const QString& what) {
    waitUntil(what.toStdString() + " enabled", [w] { return w->isVisible() && w->isEnabled(); });
    QTest::mouseClick(w, Qt::LeftButton);
}

void Session::click(const QString& text) {
    click(button(main(), text), text);
}

void Session::clickAfter(QWidget* w, const QString& what, const std::function<void()>& sync) {
    waitUntil(what.toStdString() + " enabled", [w] { return w->isVisible() && w->isEnabled(); });
    // `sync` handles events, so the control's state can change meanwhile. It is checked again, and
    // the call throws rather than waiting, so the click stays just after the poll.
    sync();
    if (!w->isVisible() || !w->isEnabled())
        throw TimedOut(what.toStdString() + " was disabled when its poll came");
    QTest::mouseClick(w, Qt::LeftButton);
}

void Session::clickAfter(const QString& text, const std::function<void()>& sync) {
    clickAfter(button(main(), text), text, sync);
}

void Session::type(QLineEdit* field, const QString& text) {
    waitUntil("a field enabled", [field] { return field->isVisible() && field->isEnabled(); });
    field->setFocus();
    // Backspaces from its end: the fields' key filters let no Ctrl+A through.
    QTest::keyClick(field, Qt::Key_End);
    // Presses one backspace per character after End, which empties the field.
    for (qsizetype i = field->text().size(); i > 0; --i)
        QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    // Catches text that the field's filters or validator changed or refused.
    if (field->text() != text)
        throw TimedOut("\"" + text.toStdString() + "\" typed; the field holds \"" +
                       field->text().toStdString() + "\"");
}

void Session::menuItem(QMainWindow* window, const QString& menu, const QString& item,
                       const std::function<void()>& then) {
    QMenuBar* bar = window->menuBar();
    QAction* top = nullptr;
    for (QAction* a : bar->actions())
        if (a->text() == menu)
            top = a;
    if (!top || !top->menu())
        throw TimedOut("no menu \"" + menu.toStdString() + "\"");
    // Opens the menu by clicking the centre of its title in the bar.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
    QMenu* popup = top->menu();
    waitUntil("menu " + menu.toStdString() + " open", [popup] { return popup->isVisible(); });
    QAction* entry = nullptr;
    for (QAction* a : popup->actions())
        if (a->text() == item)
            entry = a;
    if (!entry)
        throw TimedOut("no menu item \"" + item.toStdString() + "\"");
    // Queued before the click, so it runs in whatever event loop the item's handler enters, such
    // as a modal dialog's.
    QTimer::singleShot(0, then);
    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(entry).center());
}

bool Session::chooseFile(const QString& path) {
    // Only a QFileDialog that is the active modal widget counts; otherwise the caller can poll
    // again.
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!d)
        return false;
    auto* name = d->findChild<QLineEdit*>("fileNameEdit");
    auto* buttons = d->findChild<QDialogButtonBox*>();
    QAbstractButton* open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    if (!name || !open)
        return false;
    // Put in whole, as pasted: typed key by key, the dialog's completion would add to it.
    name->setText(path);
    QTest::mouseClick(open, Qt::LeftButton);
    return true;
}

} // namespace kadenzo::bench
