/*
 * Stands in for the windows' views when nothing is shown. The main view answers the run settings
 * from its public fields, always as an Auto run and never Manual, and keeps the status text and
 * the last notice for the command-line runner to read; every other display call is dropped. The
 * editor view records only that a .seq file was shown as loaded. The comms and preset views keep
 * nothing: they answer empty text, an unticked firmware box and no matching port. The model ticks
 * are kept on the main and editor views so the behaviour reads back the model last set, starting
 * with the first.
 */
#pragma once
// Views with no window behind them, for the command-line runner: the run settings are
// the command line's, what the behaviour shows is kept for the runner to read.
#include "behaviour/Views.h"

#include <string>

namespace kadenzo {

// The runner writes these public fields before Start; the behaviour reads them back through the
// ticked and text methods below.
class HeadlessMainView : public MainView {
public:
    // The run settings: Auto, with the step time, the passes and the Auto DC boxes given.
    bool loop = false, autoOn = false, autoOff = false;
    // Kept as text because the behaviour parses them as it would a window's entries; the runner
    // replaces stepTime with --step-ms, or 100 ms when none is given.
    std::string passes = "1", stepTime = "100";
    // Starts as model 1; selectModel sets the ticks of model N, e.g. model 2 gives {false, true,
    // false}.
    ModelTicks ticks{true, false, false};
    std::string statusText;
    // When this is still empty after an aborted or lost run, the runner writes its own
    // step-and-pass message instead.
    std::string notice; // the last notice shown (an aborted run's)

    void setStatus(std::string_view text) override { statusText = text; }
    std::string status() const override { return statusText; }
    void repaintStatus() override {}
    void showVolts(std::string_view) override {}
    void showAmps(std::string_view) override {}
    void setLamp(Lamp, bool) override {}
    void showStep(std::string_view) override {}
    void setProgressRange(int, int) override {}
    void setProgress(int) override {}
    void resetProgress() override {}
    void showComment(std::string_view) override {}
    void clearComment() override {}
    void showNotice(std::string_view text) override { notice = text; }
    bool loopTicked() const override { return loop; }
    bool autoOnTicked() const override { return autoOn; }
    bool autoOffTicked() const override { return autoOff; }
    bool manualChosen() const override { return false; }
    // With Manual never chosen and Auto always chosen, Start takes the automatic path.
    bool autoChosen() const override { return true; }
    std::string passesText() const override { return passes; }
    void setPassesText(std::string_view text) override { passes = text; }
    std::string stepTimeText() const override { return stepTime; }
    void setStepTimeText(std::string_view text) override { stepTime = text; }
    void showManualChosen() override {}
    void showAutoChosen() override {}
    void setStartEnabled(bool) override {}
    void setOutputSwitchEnabled(bool) override {}
    void setStepUpEnabled(bool) override {}
    void setStepDownEnabled(bool) override {}
    void setManualStepEnabled(bool) override {}
    // The fine adjustment always reads "0", and setting it keeps nothing.
    std::string fineVoltsText() const override { return "0"; }
    void setFineVoltsText(std::string_view) override {}
    std::string fineAmpsText() const override { return "0"; }
    void setFineAmpsText(std::string_view) override {}
    ModelTicks modelTicks() const override { return ticks; }
    void setModelTicks(const ModelTicks& t) override { ticks = t; }
    void applyControlSet(ControlSet) override {}
    void closeWindow() override {}
    void showAbout() override {}
};

class HeadlessEditorView : public EditorView {
public:
    // Set only by showLoaded and never cleared here. After LoadSequence the runner reads it to
    // tell a loaded .seq file from a refused one; a CSV import is judged by the prompts'
    // importAccepted instead.
    bool loaded = false; // a .seq file replaced the table
    ModelTicks ticks{true, false, false};

    void showWindow() override {}
    void showLoaded() override { loaded = true; }
    void setDeleteEnabled(bool) override {}
    ModelTicks modelTicks() const override { return ticks; }
    void setModelTicks(const ModelTicks& t) override { ticks = t; }
    void closeCellEditor() override {}
    void showCurrentCell(bool) override {}
};

class HeadlessCommsView : public CommsView {
public:
    void showWindow() override {}
    std::string portText() const override { return {}; }
    void clearPorts() override {}
    void addPort(std::string_view, std::string_view) override {}
    void selectPortIndex(int) override {}
    // Returns false for every name, so no port in the list is ever found selected.
    bool selectPort(std::string_view) override { return false; }
    void showCurrentPortDevice() override {}
    void setPortToolTip(std::string_view) override {}
    void selectFirstBaud() override {}
    void setTestText(std::string_view) override {}
    void clearTestText() override {}
    void repaintWindow() override {}
    bool firmwareTicked() const override { return false; }
    void setFirmwareTicked(bool) override {}
    void showSuspended(bool) override {}
};

class HeadlessPresetView : public PresetView {
public:
    std::string entry() const override { return {}; }
    void setEntry(std::string_view) override {}
    void clearEntry() override {}
    void setSendEnabled(bool) override {}
    void showLimit(std::string_view) override {}
    void showLastSent(std::string_view) override {}
    void showWindow() override {}
};

} // namespace kadenzo
