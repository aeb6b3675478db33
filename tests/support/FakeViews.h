/*
 * Fake views stand in for the windows the behaviour drives: each setter stores its value in a
 * public field, and each getter returns a field that a test may set beforehand. This lets a test
 * read back what was shown and script what a user left in the window. Most setters overwrite,
 * while a few keep a history (statuses, notices, controlSets) or count calls (aboutShown, shown,
 * loadedShown, editorsClosed). Repaint calls and similar do nothing.
 */
#pragma once
// Views that are no windows: each keeps what the behaviour told it, and answers the
// behaviour's questions from fields a test sets. For tests of the behaviour alone.
#include "behaviour/Views.h"

#include <map>
#include <string>
#include <vector>

namespace kadenzo::test {

// status() reads back `statusText`, the same field setStatus() writes, so the behaviour sees its
// own last status.
class FakeMainView : public MainView {
public:
    // What the behaviour showed.
    std::string statusText = "Waiting";
    std::vector<std::string> statuses; // every status text, in order
    // These are the readouts shown before any reading is displayed.
    std::string volts = ". . .", amps = ". . .";
    bool outputLamp = false, limitLamp = false;
    std::string step = "0";
    // These fields keep the rule that setProgress() ignores values outside
    // progressMin..progressMax.
    int progressMin = 0, progressMax = 100, progress = 0;
    std::string comment;
    std::vector<ControlSet> controlSets; // every set applied, in order
    // These are the enabled states of the controls at start, and each changes only through its
    // setter.
    bool startEnabled = true, outputSwitchEnabled = true, stepUpEnabled = false,
         stepDownEnabled = false, manualStepEnabled = true;
    bool closed = false;
    // Counts showAbout() calls, so a test can tell a second opening from the first.
    int aboutShown = 0;
    // The run settings, as a user left them.
    bool loop = false, autoOn = false, autoOff = false, manual = true;
    // These fields are kept as text, as typed into the window, so a test can enter values the
    // behaviour must reject.
    std::string passes = "1", stepTime = "100";
    std::string fineVolts = "0", fineAmps = "0";
    // This is the model selection returned by modelTicks() until the behaviour or a test sets
    // another.
    ModelTicks ticks{true, false, false};

    void setStatus(std::string_view text) override;
    std::string status() const override { return statusText; }
    void repaintStatus() override {}
    void showVolts(std::string_view text) override { volts = text; }
    void showAmps(std::string_view text) override { amps = text; }
    void setLamp(Lamp lamp, bool lit) override;
    void showStep(std::string_view text) override { step = text; }
    void setProgressRange(int minimum, int maximum) override;
    void setProgress(int value) override;
    void resetProgress() override { progress = progressMin; }
    void showComment(std::string_view text) override { comment = text; }
    void clearComment() override { comment.clear(); }
    std::vector<std::string> notices; // every notice shown, in order
    void showNotice(std::string_view text) override { notices.emplace_back(text); }
    bool loopTicked() const override { return loop; }
    bool autoOnTicked() const override { return autoOn; }
    bool autoOffTicked() const override { return autoOff; }
    bool manualChosen() const override { return manual; }
    bool autoChosen() const override { return !manual; }
    std::string passesText() const override { return passes; }
    void setPassesText(std::string_view text) override { passes = text; }
    std::string stepTimeText() const override { return stepTime; }
    void setStepTimeText(std::string_view text) override { stepTime = text; }
    void showManualChosen() override { manual = true; }
    void showAutoChosen() override { manual = false; }
    void setStartEnabled(bool on) override { startEnabled = on; }
    void setOutputSwitchEnabled(bool on) override { outputSwitchEnabled = on; }
    void setStepUpEnabled(bool on) override { stepUpEnabled = on; }
    void setStepDownEnabled(bool on) override { stepDownEnabled = on; }
    void setManualStepEnabled(bool on) override { manualStepEnabled = on; }
    std::string fineVoltsText() const override { return fineVolts; }
    void setFineVoltsText(std::string_view text) override { fineVolts = text; }
    std::string fineAmpsText() const override { return fineAmps; }
    void setFineAmpsText(std::string_view text) override { fineAmps = text; }
    ModelTicks modelTicks() const override { return ticks; }
    void setModelTicks(const ModelTicks& t) override { ticks = t; }
    void applyControlSet(ControlSet set) override { controlSets.push_back(set); }
    void closeWindow() override { closed = true; }
    void showAbout() override { ++aboutShown; }
};

// For the preset window, `text` is the entry field, `shown` counts openings, and `limit` and
// `lastSent` hold the last text shown in each label.
class FakePresetView : public PresetView {
public:
    std::string text;
    bool sendEnabled = true;
    int shown = 0;
    std::string limit, lastSent;

    std::string entry() const override { return text; }
    void setEntry(std::string_view t) override { text = t; }
    void clearEntry() override { text.clear(); }
    void setSendEnabled(bool on) override { sendEnabled = on; }
    void showLimit(std::string_view t) override { limit = t; }
    void showLastSent(std::string_view t) override { lastSent = t; }
    void showWindow() override { ++shown; }
};

class FakeEditorView : public EditorView {
public:
    // These fields count calls to showWindow(), showLoaded() and closeCellEditor().
    int shown = 0, loadedShown = 0, editorsClosed = 0;
    bool deleteEnabled = false;
    ModelTicks ticks{true, false, false};

    void showWindow() override { ++shown; }
    void showLoaded() override { ++loadedShown; }
    void setDeleteEnabled(bool on) override { deleteEnabled = on; }
    ModelTicks modelTicks() const override { return ticks; }
    void setModelTicks(const ModelTicks& t) override { ticks = t; }
    void closeCellEditor() override { ++editorsClosed; }
    void showCurrentCell(bool) override {}
};

class FakeCommsView : public CommsView {
public:
    // Each pair holds the text shown in the list and the device it stands for, and
    // showCurrentPortDevice() copies the device into `toolTip`.
    std::vector<std::pair<std::string, std::string>> ports; // text, device
    // -1 means no entry is selected, and portText() then returns `typedText`.
    int current = -1;
    std::string typedText; // a port text typed over the list (when current is -1)
    std::string toolTip, testText;
    // These fields hold the firmware tick box and the last state passed to showSuspended().
    bool firmware = false, suspended = false;
    int shown = 0;

    void showWindow() override { ++shown; }
    std::string portText() const override;
    void clearPorts() override;
    void addPort(std::string_view text, std::string_view device) override;
    void selectPortIndex(int index) override;
    bool selectPort(std::string_view text) override;
    void showCurrentPortDevice() override;
    void setPortToolTip(std::string_view text) override { toolTip = text; }
    void selectFirstBaud() override {}
    void setTestText(std::string_view text) override { testText = text; }
    void clearTestText() override { testText.clear(); }
    void repaintWindow() override {}
    bool firmwareTicked() const override { return firmware; }
    void setFirmwareTicked(bool on) override { firmware = on; }
    void showSuspended(bool s) override { suspended = s; }
};

} // namespace kadenzo::test
