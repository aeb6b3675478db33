/*
 * Lets the behaviour, which runs on the supply's thread, drive windows that belong to the windows'
 * thread, through proxies that stand in for each view and for the prompts. A call made on the
 * windows' thread goes straight to the real window. A call made elsewhere is posted to the
 * windows' mailbox as a job, with its arguments copied. Off the windows' thread, values the
 * behaviour reads back (status, fine adjustment, model ticks, preset entries, port text, firmware
 * tick) come from the bridge's inputs cache, which change() and pushInput keep current. Events
 * raised on the supply's side are republished on the windows' side.
 */
#include "behaviour/WindowsBridge.h"

#include "behaviour/Guard.h"
#include "behaviour/PromptsProxy.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

namespace kadenzo {
namespace {

// What the proxies share: where to send a change, and the inputs a reading comes from.
class Proxy {
protected:
    Proxy(WindowsBridge& b) : b(b) {}

    // A change that the behaviour may read back: on the windows' thread it goes to the
    // window and then to the inputs; on the supply's thread to the inputs at once and to
    // the window in turn.
    template <class V, class T, class Apply>
    void change(V& view, T WindowInputs::*field, T value, Apply apply) {
        // The window is changed first, so a read on the windows' thread, which asks the view
        // itself, already sees the new value. The cache copy is then posted, so the supply's
        // thread sees it only after every job posted before it.
        if (b.onWindowsThread()) {
            apply(view, value);
            b.onSupply([&b = b, field, value] { b.inputs.*field = value; });
        } else {
            // The cache is set before returning, so a read right after on the same thread gets the
            // new value even though the window has not changed yet: setStatus("Ready") followed by
            // status() returns "Ready".
            b.inputs.*field = value;
            // The view is captured by reference, so it must outlive every job posted for it. The
            // value and the apply function travel as copies.
            b.onWindows([&view, value, apply] { apply(view, value); });
        }
    }
    // A change nothing reads back.
    template <class V, class Apply> void show(V& view, Apply apply) {
        // Posted from the supply's thread, or run at once on the windows' thread. The cache is
        // untouched, so nothing here can be read back.
        b.onWindows([&view, apply] { apply(view); });
    }
    bool onWindows() const { return b.onWindowsThread(); }

    WindowsBridge& b;
};

class MainProxy : public MainView, Proxy {
public:
    MainProxy(WindowsBridge& b, MainView& v) : Proxy(b), v(v) {}

    void setStatus(std::string_view text) override {
        change(v, &WindowInputs::status, std::string(text),
               [](MainView& m, const std::string& t) { m.setStatus(t); });
    }
    // Every getter here splits the same way: the live view on the windows' thread, otherwise the
    // cache as change() or pushInput last wrote it.
    std::string status() const override { return onWindows() ? v.status() : b.inputs.status; }
    void repaintStatus() override {
        show(v, [](MainView& m) { m.repaintStatus(); });
    }
    void showVolts(std::string_view text) override {
        // The text is copied into a string because the caller's string_view may no longer be valid
        // when the posted job runs.
        show(v, [t = std::string(text)](MainView& m) { m.showVolts(t); });
    }
    void showAmps(std::string_view text) override {
        show(v, [t = std::string(text)](MainView& m) { m.showAmps(t); });
    }
    void setLamp(Lamp lamp, bool lit) override {
        show(v, [=](MainView& m) { m.setLamp(lamp, lit); });
    }
    void showStep(std::string_view text) override {
        show(v, [t = std::string(text)](MainView& m) { m.showStep(t); });
    }
    void setProgressRange(int minimum, int maximum) override {
        show(v, [=](MainView& m) { m.setProgressRange(minimum, maximum); });
    }
    void setProgress(int value) override {
        show(v, [=](MainView& m) { m.setProgress(value); });
    }
    void resetProgress() override {
        show(v, [](MainView& m) { m.resetProgress(); });
    }
    void showComment(std::string_view text) override {
        show(v, [t = std::string(text)](MainView& m) { m.showComment(t); });
    }
    void clearComment() override {
        show(v, [](MainView& m) { m.clearComment(); });
    }
    void showNotice(std::string_view text) override {
        show(v, [t = std::string(text)](MainView& m) { m.showNotice(t); });
    }
    // The run settings are read on the windows' thread only: the runner has them handed
    // over (RunSettings).
    bool loopTicked() const override { return windowsOnly(&MainView::loopTicked); }
    bool autoOnTicked() const override { return windowsOnly(&MainView::autoOnTicked); }
    bool autoOffTicked() const override { return windowsOnly(&MainView::autoOffTicked); }
    bool manualChosen() const override { return windowsOnly(&MainView::manualChosen); }
    bool autoChosen() const override { return windowsOnly(&MainView::autoChosen); }
    std::string passesText() const override { return windowsOnly(&MainView::passesText); }
    void setPassesText(std::string_view text) override {
        show(v, [t = std::string(text)](MainView& m) { m.setPassesText(t); });
    }
    std::string stepTimeText() const override { return windowsOnly(&MainView::stepTimeText); }
    void setStepTimeText(std::string_view text) override {
        show(v, [t = std::string(text)](MainView& m) { m.setStepTimeText(t); });
    }
    void showManualChosen() override {
        show(v, [](MainView& m) { m.showManualChosen(); });
    }
    void showAutoChosen() override {
        show(v, [](MainView& m) { m.showAutoChosen(); });
    }
    void setStartEnabled(bool on) override {
        show(v, [=](MainView& m) { m.setStartEnabled(on); });
    }
    void setOutputSwitchEnabled(bool on) override {
        show(v, [=](MainView& m) { m.setOutputSwitchEnabled(on); });
    }
    void setStepUpEnabled(bool on) override {
        show(v, [=](MainView& m) { m.setStepUpEnabled(on); });
    }
    void setStepDownEnabled(bool on) override {
        show(v, [=](MainView& m) { m.setStepDownEnabled(on); });
    }
    void setManualStepEnabled(bool on) override {
        show(v, [=](MainView& m) { m.setManualStepEnabled(on); });
    }
    std::string fineVoltsText() const override {
        return onWindows() ? v.fineVoltsText() : b.inputs.fineVolts;
    }
    void setFineVoltsText(std::string_view text) override {
        change(v, &WindowInputs::fineVolts, std::string(text),
               [](MainView& m, const std::string& t) { m.setFineVoltsText(t); });
    }
    std::string fineAmpsText() const override {
        return onWindows() ? v.fineAmpsText() : b.inputs.fineAmps;
    }
    void setFineAmpsText(std::string_view text) override {
        change(v, &WindowInputs::fineAmps, std::string(text),
               [](MainView& m, const std::string& t) { m.setFineAmpsText(t); });
    }
    ModelTicks modelTicks() const override {
        return onWindows() ? v.modelTicks() : b.inputs.mainTicks;
    }
    void setModelTicks(const ModelTicks& ticks) override {
        change(v, &WindowInputs::mainTicks, ticks,
               [](MainView& m, const ModelTicks& t) { m.setModelTicks(t); });
    }
    void applyControlSet(ControlSet set) override {
        show(v, [=](MainView& m) { m.applyControlSet(set); });
    }
    void closeWindow() override {
        show(v, [](MainView& m) { m.closeWindow(); });
    }
    void showAbout() override {
        show(v, [](MainView& m) { m.showAbout(); });
    }

private:
    // Throws std::logic_error off the windows' thread, because these settings have no copy in the
    // cache. R follows from the getter passed, bool or std::string.
    template <class R> R windowsOnly(R (MainView::*read)() const) const {
        if (!onWindows())
            throw std::logic_error("The run settings are read on the windows' thread only");
        return (v.*read)();
    }

    MainView& v;
};

class PresetProxy : public PresetView, Proxy {
public:
    // `entry` picks the cache field that holds this window's text, voltsEntry or ampsEntry, so
    // both preset windows share one proxy type.
    PresetProxy(WindowsBridge& b, PresetView& v, std::string WindowInputs::*entry)
        : Proxy(b), v(v), entry_(entry) {}

    std::string entry() const override { return onWindows() ? v.entry() : b.inputs.*entry_; }
    void setEntry(std::string_view text) override {
        change(v, entry_, std::string(text),
               [](PresetView& p, const std::string& t) { p.setEntry(t); });
    }
    void clearEntry() override {
        // The cache gets an empty string, which is what the cleared window would return.
        change(v, entry_, std::string(), [](PresetView& p, const std::string&) { p.clearEntry(); });
    }
    void setSendEnabled(bool on) override {
        show(v, [=](PresetView& p) { p.setSendEnabled(on); });
    }
    void showLimit(std::string_view text) override {
        show(v, [t = std::string(text)](PresetView& p) { p.showLimit(t); });
    }
    void showLastSent(std::string_view text) override {
        show(v, [t = std::string(text)](PresetView& p) { p.showLastSent(t); });
    }
    void showWindow() override {
        show(v, [](PresetView& p) { p.showWindow(); });
    }

private:
    PresetView& v;
    std::string WindowInputs::*entry_;
};

class EditorProxy : public EditorView, Proxy {
public:
    EditorProxy(WindowsBridge& b, EditorView& v) : Proxy(b), v(v) {}

    void showWindow() override {
        show(v, [](EditorView& e) { e.showWindow(); });
    }
    void showLoaded() override {
        show(v, [](EditorView& e) { e.showLoaded(); });
    }
    void setDeleteEnabled(bool on) override {
        show(v, [=](EditorView& e) { e.setDeleteEnabled(on); });
    }
    ModelTicks modelTicks() const override {
        return onWindows() ? v.modelTicks() : b.inputs.editorTicks;
    }
    void setModelTicks(const ModelTicks& ticks) override {
        change(v, &WindowInputs::editorTicks, ticks,
               [](EditorView& e, const ModelTicks& t) { e.setModelTicks(t); });
    }
    void closeCellEditor() override {
        show(v, [](EditorView& e) { e.closeCellEditor(); });
    }
    void showCurrentCell(bool scroll) override {
        show(v, [=](EditorView& e) { e.showCurrentCell(scroll); });
    }

private:
    EditorView& v;
};

class CommsProxy : public CommsView, Proxy {
public:
    CommsProxy(WindowsBridge& b, CommsView& v) : Proxy(b), v(v) {}

    void showWindow() override {
        show(v, [](CommsView& c) { c.showWindow(); });
    }
    std::string portText() const override { return onWindows() ? v.portText() : b.inputs.portText; }
    // The port list is built by the behaviour, so the supply's thread keeps its own copy
    // and answers from it as the port box would (an exact match).
    void clearPorts() override {
        // The copy of the list is kept only off the windows' thread. A call made on the windows'
        // thread changes the real box alone.
        if (!onWindows()) {
            b.ports.clear();
            b.inputs.portText.clear();
        }
        show(v, [](CommsView& c) { c.clearPorts(); });
    }
    void addPort(std::string_view text, std::string_view device) override {
        if (!onWindows()) {
            // The first port added becomes the cached port text, as the box's current entry would.
            // After clearPorts, addPort("COM1") then addPort("COM3") leaves portText as "COM1".
            if (b.ports.empty())
                b.inputs.portText = std::string(text);
            b.ports.emplace_back(text);
        }
        show(v,
             [t = std::string(text), d = std::string(device)](CommsView& c) { c.addPort(t, d); });
    }
    void selectPortIndex(int index) override {
        // An index outside the copied list gives an empty text. With ports {"COM1", "COM3"}, index
        // 1 gives "COM3", while -1 or 2 gives "".
        if (!onWindows())
            b.inputs.portText = index >= 0 && static_cast<size_t>(index) < b.ports.size()
                                    ? b.ports[static_cast<size_t>(index)]
                                    : std::string();
        show(v, [=](CommsView& c) { c.selectPortIndex(index); });
    }
    bool selectPort(std::string_view text) override {
        if (onWindows())
            return v.selectPort(text);
        // Looks for an exact match in the copied list. With none, false returns and nothing is
        // posted, so neither the cache nor the box changes.
        if (std::find(b.ports.begin(), b.ports.end(), text) == b.ports.end())
            return false;
        b.inputs.portText = std::string(text);
        show(v, [t = std::string(text)](CommsView& c) { c.selectPort(t); });
        return true;
    }
    void showCurrentPortDevice() override {
        show(v, [](CommsView& c) { c.showCurrentPortDevice(); });
    }
    void setPortToolTip(std::string_view text) override {
        show(v, [t = std::string(text)](CommsView& c) { c.setPortToolTip(t); });
    }
    void selectFirstBaud() override {
        show(v, [](CommsView& c) { c.selectFirstBaud(); });
    }
    void setTestText(std::string_view text) override {
        show(v, [t = std::string(text)](CommsView& c) { c.setTestText(t); });
    }
    void clearTestText() override {
        show(v, [](CommsView& c) { c.clearTestText(); });
    }
    void repaintWindow() override {
        show(v, [](CommsView& c) { c.repaintWindow(); });
    }
    bool firmwareTicked() const override {
        return onWindows() ? v.firmwareTicked() : b.inputs.firmware;
    }
    void setFirmwareTicked(bool on) override {
        change(v, &WindowInputs::firmware, on,
               [](CommsView& c, bool t) { c.setFirmwareTicked(t); });
    }
    void showSuspended(bool suspended) override {
        show(v, [=](CommsView& c) { c.showSuspended(suspended); });
    }

private:
    CommsView& v;
};

// Each event published on the supply's side is copied into a job that publishes it to the windows'
// observers. Window handlers therefore run on the windows' thread, in the order the events came,
// or at once when the event was published there.
template <class Event>
void forward(WindowsBridge& b, Observers<Event>& from, Observers<Event>& to) {
    from.subscribe([&b, &to](const Event& e) { b.onWindows([&to, e] { to.publish(e); }); });
}

} // namespace

// The thread that makes the bridge is taken as the windows' thread from then on, so it must be
// made there. Each proxy holds this bridge and its real view; the two preset proxies differ only
// in their cache field.
WindowsBridge::WindowsBridge(SupplyThread& thread, const RealWindows& real)
    : thread_(&thread), real_(real), windowsId_(std::this_thread::get_id()),
      main_(std::make_unique<MainProxy>(*this, real.main)),
      editor_(std::make_unique<EditorProxy>(*this, real.editor)),
      comms_(std::make_unique<CommsProxy>(*this, real.comms)),
      presetVolts_(
          std::make_unique<PresetProxy>(*this, real.presetVolts, &WindowInputs::voltsEntry)),
      presetAmps_(std::make_unique<PresetProxy>(*this, real.presetAmps, &WindowInputs::ampsEntry)),
      prompts_(std::make_unique<PromptsProxy>(*this, real.prompts)) {}

// Runs the job now on the windows' thread, or when there is no supply thread. Otherwise it is
// queued in the windows' mailbox and runs when that thread next runs its pending jobs, as
// SupplyThread::call does while it waits.
void WindowsBridge::onWindows(Job job) {
    if (onWindowsThread() || !thread_)
        job();
    else
        thread_->windows().post(std::move(job));
}

// The mirror of onWindows: the job runs now on the supply's thread or with no thread, otherwise it
// is posted behind the jobs already queued there. A job posted after that thread has ended is
// dropped.
void WindowsBridge::onSupply(Job job) {
    if (!thread_ || thread_->isCurrent())
        job();
    else
        thread_->post(std::move(job));
}

// Reads the real window on the calling thread, so it belongs on the windows' thread. It then posts
// the value into the cache, which keeps the cache in step with a window value that changed without
// going through change().
void WindowsBridge::pushInput(Input which) {
    const RealWindows& r = real_;
    // Generic over the field's type: the value read now is moved into the job, and the field
    // pointer picks where it lands, whether a string, ModelTicks or a bool.
    auto push = [this](auto WindowInputs::*field, auto value) {
        onSupply([this, field, value = std::move(value)] { inputs.*field = value; });
    };
    switch (which) {
    case Input::FineVolts:
        return push(&WindowInputs::fineVolts, r.main.fineVoltsText());
    case Input::FineAmps:
        return push(&WindowInputs::fineAmps, r.main.fineAmpsText());
    case Input::MainTicks:
        return push(&WindowInputs::mainTicks, r.main.modelTicks());
    case Input::EditorTicks:
        return push(&WindowInputs::editorTicks, r.editor.modelTicks());
    case Input::VoltsEntry:
        return push(&WindowInputs::voltsEntry, r.presetVolts.entry());
    case Input::AmpsEntry:
        return push(&WindowInputs::ampsEntry, r.presetAmps.entry());
    case Input::Port:
        return push(&WindowInputs::portText, r.comms.portText());
    case Input::Firmware:
        return push(&WindowInputs::firmware, r.comms.firmwareTicked());
    }
}

// Refreshes every cached input and then the status text, as nine posted jobs that reach the
// supply's thread in this order.
void WindowsBridge::pushInputs() {
    for (Input i : {Input::FineVolts, Input::FineAmps, Input::MainTicks, Input::EditorTicks,
                    Input::VoltsEntry, Input::AmpsEntry, Input::Port, Input::Firmware})
        pushInput(i);
    // The status is read here, on the calling thread, and only its copy travels to the supply's
    // thread.
    onSupply([this, status = real_.main.status()] { inputs.status = status; });
}

// Pairs each of the eight supply-side event lists with the windows' list of the same name, so
// windows-side subscribers hear the runner's events on their own thread.
void WindowsBridge::forwardEvents(Events& supplyEvents, Events& windowEvents) {
    forward(*this, supplyEvents.readingTaken, windowEvents.readingTaken);
    forward(*this, supplyEvents.stepApplied, windowEvents.stepApplied);
    forward(*this, supplyEvents.runStarted, windowEvents.runStarted);
    forward(*this, supplyEvents.runEnded, windowEvents.runEnded);
    forward(*this, supplyEvents.linkStateChanged, windowEvents.linkStateChanged);
    forward(*this, supplyEvents.settingSent, windowEvents.settingSent);
    forward(*this, supplyEvents.outputOffAsked, windowEvents.outputOffAsked);
    forward(*this, supplyEvents.queryRetried, windowEvents.queryRetried);
}

} // namespace kadenzo
