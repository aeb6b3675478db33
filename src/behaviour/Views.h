#pragma once
// What the behaviour shows and reads in its windows. Behaviour reaches the windows only
// through these interfaces (the way it reaches message boxes through Prompts): the
// windows implement them in ui/, tests fake them. Texts are 8-bit characters as the
// supply and the files hold them, except where a getter says otherwise.
#include "behaviour/ControlSets.h"

#include <array>
#include <string>
#include <string_view>

namespace kadenzo {

enum class Lamp {
    Output,       // the output is on
    CurrentLimit, // the supply regulates the current
};

// Ticks of the Instrument menu's items for models 1, 2 and 3.
using ModelTicks = std::array<bool, 3>;

// The main window.
class MainView {
public:
    virtual ~MainView() = default;

    // Status bar.
    virtual void setStatus(std::string_view text) = 0;
    virtual std::string status() const = 0;
    // Paints the status text now: a read that processes no events follows.
    virtual void repaintStatus() = 0;

    // The two readouts and the lamps.
    virtual void showVolts(std::string_view text) = 0;
    virtual void showAmps(std::string_view text) = 0;
    virtual void setLamp(Lamp lamp, bool lit) = 0;

    // Step number, progress bar and the comment of the step applied.
    virtual void showStep(std::string_view text) = 0;
    virtual void setProgressRange(int minimum, int maximum) = 0;
    // A value outside the range leaves the bar as it is.
    virtual void setProgress(int value) = 0;
    // The bar at its lowest value within its range.
    virtual void resetProgress() = 0;
    virtual void showComment(std::string_view text) = 0;
    virtual void clearComment() = 0;
    // A notice that stays on screen beside the window without blocking it (one at a
    // time: a new one replaces the last).
    virtual void showNotice(std::string_view text) = 0;

    // Run settings, read live: a run reads them again at each step. Texts are UTF-8.
    virtual bool loopTicked() const = 0;        // "Loop"
    virtual bool autoOnTicked() const = 0;      // "Auto DC ON"
    virtual bool autoOffTicked() const = 0;     // "Auto DC OFF"
    virtual bool manualChosen() const = 0;      // mode "Manual"
    virtual bool autoChosen() const = 0;        // mode "Auto"
    virtual std::string passesText() const = 0; // pass count
    virtual void setPassesText(std::string_view text) = 0;
    virtual std::string stepTimeText() const = 0; // step time, ms
    virtual void setStepTimeText(std::string_view text) = 0;
    // The mode choice with the controls that belong to it.
    virtual void showManualChosen() = 0;
    virtual void showAutoChosen() = 0;

    // Controls the behaviour switches one by one.
    virtual void setStartEnabled(bool on) = 0;        // "Start"
    virtual void setOutputSwitchEnabled(bool on) = 0; // "ON/OFF"
    virtual void setStepUpEnabled(bool on) = 0;       // "+"
    virtual void setStepDownEnabled(bool on) = 0;     // "-"
    virtual void setManualStepEnabled(bool on) = 0;   // the hidden "Manual Step"
    // Fine adjustment: the position its spin button left ("1" up, "-1" down, "0" none).
    virtual std::string fineVoltsText() const = 0;
    virtual void setFineVoltsText(std::string_view text) = 0;
    virtual std::string fineAmpsText() const = 0;
    virtual void setFineAmpsText(std::string_view text) = 0;

    // The Instrument menu's model items.
    virtual ModelTicks modelTicks() const = 0;
    virtual void setModelTicks(const ModelTicks& ticks) = 0;

    // The controls of every window that a control set switches (timers excepted).
    virtual void applyControlSet(ControlSet set) = 0;

    virtual void closeWindow() = 0;
    virtual void showAbout() = 0;
};

// A preset entry window ("Preset Volts Entry", "Preset Amps Entry").
class PresetView {
public:
    virtual ~PresetView() = default;
    virtual std::string entry() const = 0; // UTF-8
    virtual void setEntry(std::string_view text) = 0;
    virtual void clearEntry() = 0;
    virtual void setSendEnabled(bool on) = 0;
    // The selected model's limit and the value last sent, as texts.
    virtual void showLimit(std::string_view text) = 0;
    virtual void showLastSent(std::string_view text) = 0;
    // Shows, raises and activates the window (beside its button when it opens).
    virtual void showWindow() = 0;
};

// The sequence editor window.
class EditorView {
public:
    virtual ~EditorView() = default;
    virtual void showWindow() = 0; // shows and raises it
    virtual void showLoaded() = 0; // shows it after a load
    virtual void setDeleteEnabled(bool on) = 0;
    virtual ModelTicks modelTicks() const = 0;
    virtual void setModelTicks(const ModelTicks& ticks) = 0;
    // Closes the grid's in-place editor; its text is already in the table.
    virtual void closeCellEditor() = 0;
    // The grid's current cell follows the table's (and scrolls to it when asked).
    virtual void showCurrentCell(bool scroll) = 0;
};

// The communication configuration window.
class CommsView {
public:
    virtual ~CommsView() = default;
    virtual void showWindow() = 0; // shows and raises it
    // The port box: its text (UTF-8), its list, its tool tips.
    virtual std::string portText() const = 0;
    virtual void clearPorts() = 0;
    virtual void addPort(std::string_view text, std::string_view device) = 0;
    // Selects entry `index`, or the entry with this text; false when there is none.
    virtual void selectPortIndex(int index) = 0;
    virtual bool selectPort(std::string_view text) = 0;
    // The tool tip of the box: the device of its current entry, or the given text.
    virtual void showCurrentPortDevice() = 0;
    virtual void setPortToolTip(std::string_view text) = 0;
    virtual void selectFirstBaud() = 0;
    // The test's reply field (8-bit text) and the window painted now.
    virtual void setTestText(std::string_view text) = 0;
    virtual void clearTestText() = 0;
    virtual void repaintWindow() = 0;
    virtual bool firmwareTicked() const = 0;
    virtual void setFirmwareTicked(bool on) = 0;
    // Suspend/Resume button caption and window title.
    virtual void showSuspended(bool suspended) = 0;
};

} // namespace kadenzo
