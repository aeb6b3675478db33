#include "behaviour/WindowsBridge.h"

#include "behaviour/Guard.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace kadenzo {
namespace {

// What the proxies share: where to send a change, and the copy a reading comes from.
class Proxy {
protected:
    Proxy(WindowsBridge& b) : b(b) {}

    // A change that the behaviour may read back: on the windows' thread it goes to the
    // window and then to the copy; on the supply's thread to the copy at once and to the
    // window in turn.
    template <class V, class T, class Apply>
    void change(V& view, T WindowState::*field, T value, Apply apply) {
        if (b.onWindowsThread()) {
            apply(view, value);
            b.toSupply([&b = b, field, value] { b.mirror.*field = value; });
        } else {
            b.mirror.*field = value;
            b.toWindows([&view, value, apply] { apply(view, value); });
        }
    }
    // A change nothing reads back.
    template <class V, class Apply> void show(V& view, Apply apply) {
        b.toWindows([&view, apply] { apply(view); });
    }
    template <class T> T read(T WindowState::*field, T fromWindow) const {
        return b.onWindowsThread() ? fromWindow : b.mirror.*field;
    }
    bool onWindows() const { return b.onWindowsThread(); }

    WindowsBridge& b;
};

class MainProxy : public MainView, Proxy {
public:
    MainProxy(WindowsBridge& b, MainView& v) : Proxy(b), v(v) {}

    void setStatus(std::string_view text) override {
        change(v, &WindowState::status, std::string(text),
               [](MainView& m, const std::string& t) { m.setStatus(t); });
    }
    std::string status() const override { return onWindows() ? v.status() : b.mirror.status; }
    void repaintStatus() override {
        show(v, [](MainView& m) { m.repaintStatus(); });
    }
    void showVolts(std::string_view text) override {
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
    bool loopTicked() const override { return onWindows() ? v.loopTicked() : b.mirror.loop; }
    bool autoOnTicked() const override { return onWindows() ? v.autoOnTicked() : b.mirror.autoOn; }
    bool autoOffTicked() const override {
        return onWindows() ? v.autoOffTicked() : b.mirror.autoOff;
    }
    bool manualChosen() const override { return onWindows() ? v.manualChosen() : b.mirror.manual; }
    bool autoChosen() const override { return onWindows() ? v.autoChosen() : b.mirror.autoMode; }
    std::string passesText() const override {
        return onWindows() ? v.passesText() : b.mirror.passes;
    }
    void setPassesText(std::string_view text) override {
        change(v, &WindowState::passes, std::string(text),
               [](MainView& m, const std::string& t) { m.setPassesText(t); });
    }
    std::string stepTimeText() const override {
        return onWindows() ? v.stepTimeText() : b.mirror.stepTime;
    }
    void setStepTimeText(std::string_view text) override {
        change(v, &WindowState::stepTime, std::string(text),
               [](MainView& m, const std::string& t) { m.setStepTimeText(t); });
    }
    void showManualChosen() override {
        if (!onWindows()) {
            b.mirror.manual = true;
            b.mirror.autoMode = false;
        }
        show(v, [](MainView& m) { m.showManualChosen(); });
    }
    void showAutoChosen() override {
        if (!onWindows()) {
            b.mirror.manual = false;
            b.mirror.autoMode = true;
        }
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
        return onWindows() ? v.fineVoltsText() : b.mirror.fineVolts;
    }
    void setFineVoltsText(std::string_view text) override {
        change(v, &WindowState::fineVolts, std::string(text),
               [](MainView& m, const std::string& t) { m.setFineVoltsText(t); });
    }
    std::string fineAmpsText() const override {
        return onWindows() ? v.fineAmpsText() : b.mirror.fineAmps;
    }
    void setFineAmpsText(std::string_view text) override {
        change(v, &WindowState::fineAmps, std::string(text),
               [](MainView& m, const std::string& t) { m.setFineAmpsText(t); });
    }
    ModelTicks modelTicks() const override {
        return onWindows() ? v.modelTicks() : b.mirror.mainTicks;
    }
    void setModelTicks(const ModelTicks& ticks) override {
        change(v, &WindowState::mainTicks, ticks,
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
    MainView& v;
};

class PresetProxy : public PresetView, Proxy {
public:
    PresetProxy(WindowsBridge& b, PresetView& v, std::string WindowState::*entry)
        : Proxy(b), v(v), entry_(entry) {}

    std::string entry() const override { return onWindows() ? v.entry() : b.mirror.*entry_; }
    void setEntry(std::string_view text) override {
        change(v, entry_, std::string(text),
               [](PresetView& p, const std::string& t) { p.setEntry(t); });
    }
    void clearEntry() override {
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
    std::string WindowState::*entry_;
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
        return onWindows() ? v.modelTicks() : b.mirror.editorTicks;
    }
    void setModelTicks(const ModelTicks& ticks) override {
        change(v, &WindowState::editorTicks, ticks,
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
    std::string portText() const override { return onWindows() ? v.portText() : b.mirror.portText; }
    // The port list is built by the behaviour, so the supply's thread keeps its own copy
    // and answers from it as the port box would (an exact match).
    void clearPorts() override {
        if (!onWindows()) {
            b.ports.clear();
            b.mirror.portText.clear();
        }
        show(v, [](CommsView& c) { c.clearPorts(); });
    }
    void addPort(std::string_view text, std::string_view device) override {
        if (!onWindows()) {
            if (b.ports.empty())
                b.mirror.portText = std::string(text);
            b.ports.emplace_back(text);
        }
        show(v,
             [t = std::string(text), d = std::string(device)](CommsView& c) { c.addPort(t, d); });
    }
    void selectPortIndex(int index) override {
        if (!onWindows())
            b.mirror.portText = index >= 0 && static_cast<size_t>(index) < b.ports.size()
                                    ? b.ports[static_cast<size_t>(index)]
                                    : std::string();
        show(v, [=](CommsView& c) { c.selectPortIndex(index); });
    }
    bool selectPort(std::string_view text) override {
        if (onWindows())
            return v.selectPort(text);
        if (std::find(b.ports.begin(), b.ports.end(), text) == b.ports.end())
            return false;
        b.mirror.portText = std::string(text);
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
        return onWindows() ? v.firmwareTicked() : b.mirror.firmware;
    }
    void setFirmwareTicked(bool on) override {
        change(v, &WindowState::firmware, on, [](CommsView& c, bool t) { c.setFirmwareTicked(t); });
    }
    void showSuspended(bool suspended) override {
        show(v, [=](CommsView& c) { c.showSuspended(suspended); });
    }

private:
    CommsView& v;
};

// Boxes and dialogs, shown on the windows' thread. The supply's thread never waits for a
// person: a box with nothing to answer is posted there and the supply's thread goes on; a
// question it raises comes back as a job with its answer (askYesNoThen, chooseThen). Only
// the windows' own questions (file dialogs, the save question) wait, on their own thread.
class PromptsProxy : public Prompts {
public:
    PromptsProxy(WindowsBridge& b, Prompts& p) : b(b), p(p) {}

    void beep() override {
        b.toWindows([this] { p.beep(); });
    }
    void error(const std::string& text) override {
        b.toWindows([this, text] { p.error(text); });
    }
    Answer confirm(const std::string& text) override {
        return b.ask<Answer>([this, &text] { return p.confirm(text); });
    }
    void confirmOk(const std::string& text) override {
        b.toWindows([this, text] { p.confirmOk(text); });
    }
    bool askYesNo(const std::string& text) override {
        return b.ask<bool>([this, &text] { return p.askYesNo(text); });
    }
    std::optional<int> choose(const std::string& text,
                              const std::vector<std::string>& items) override {
        return b.ask<std::optional<int>>([this, &text, &items] { return p.choose(text, items); });
    }
    void askYesNoThen(const std::string& text, std::function<void(bool)> then) override {
        if (b.onWindowsThread()) {
            then(p.askYesNo(text));
            return;
        }
        b.toWindows([this, text, then = std::move(then)] {
            const bool answer = p.askYesNo(text);
            answered([then, answer] { then(answer); });
        });
    }
    void chooseThen(const std::string& text, const std::vector<std::string>& items,
                    std::function<void(std::optional<int>)> then) override {
        if (b.onWindowsThread()) {
            then(p.choose(text, items));
            return;
        }
        b.toWindows([this, text, items, then = std::move(then)] {
            const std::optional<int> answer = p.choose(text, items);
            answered([then, answer] { then(answer); });
        });
    }
    void exception(const std::string& text) override {
        b.toWindows([this, text] { p.exception(text); });
    }
    std::optional<std::string> openFile(FileDialogSpec& dialog) override {
        return b.ask<std::optional<std::string>>([this, &dialog] { return p.openFile(dialog); });
    }
    std::optional<std::string> saveFile(FileDialogSpec& dialog) override {
        return b.ask<std::optional<std::string>>([this, &dialog] { return p.saveFile(dialog); });
    }
    bool previewImport(const CsvPreview& preview) override {
        return b.ask<bool>([this, &preview] { return p.previewImport(preview); });
    }

private:
    // An answer goes back to the supply's thread as a job of its own, run as a handler is.
    void answered(std::function<void()> job) {
        b.toSupply([this, job = std::move(job)] { guarded(*this, job); });
    }

    WindowsBridge& b;
    Prompts& p;
};

template <class Event>
void forward(WindowsBridge& b, Observers<Event>& from, Observers<Event>& to) {
    from.subscribe([&b, &to](const Event& e) { b.toWindows([&to, e] { to.publish(e); }); });
}

} // namespace

WindowsBridge::WindowsBridge(SupplyThread& thread, const RealWindows& real)
    : thread_(&thread), real_(real), windowsId_(std::this_thread::get_id()),
      main_(std::make_unique<MainProxy>(*this, real.main)),
      editor_(std::make_unique<EditorProxy>(*this, real.editor)),
      comms_(std::make_unique<CommsProxy>(*this, real.comms)),
      presetVolts_(
          std::make_unique<PresetProxy>(*this, real.presetVolts, &WindowState::voltsEntry)),
      presetAmps_(std::make_unique<PresetProxy>(*this, real.presetAmps, &WindowState::ampsEntry)),
      prompts_(std::make_unique<PromptsProxy>(*this, real.prompts)) {}

void WindowsBridge::toWindows(Mailbox::Job job) {
    if (onWindowsThread() || !thread_)
        job();
    else
        thread_->windows().post(std::move(job));
}

void WindowsBridge::toSupply(Mailbox::Job job) {
    if (!thread_ || thread_->isCurrent())
        job();
    else
        thread_->post(std::move(job));
}

void WindowsBridge::refresh() {
    WindowState s;
    const RealWindows& r = real_;
    s.status = r.main.status();
    s.loop = r.main.loopTicked();
    s.autoOn = r.main.autoOnTicked();
    s.autoOff = r.main.autoOffTicked();
    s.manual = r.main.manualChosen();
    s.autoMode = r.main.autoChosen();
    s.passes = r.main.passesText();
    s.stepTime = r.main.stepTimeText();
    s.fineVolts = r.main.fineVoltsText();
    s.fineAmps = r.main.fineAmpsText();
    s.mainTicks = r.main.modelTicks();
    s.editorTicks = r.editor.modelTicks();
    s.voltsEntry = r.presetVolts.entry();
    s.ampsEntry = r.presetAmps.entry();
    s.portText = r.comms.portText();
    s.firmware = r.comms.firmwareTicked();
    toSupply([this, s = std::move(s)] { mirror = s; });
}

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
