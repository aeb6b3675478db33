#pragma once
// The views of the main, communication and preset windows: what the behaviour tells
// them, put into their widgets (the editor's view is the grid's, SequenceGrid.h).
#include "behaviour/Views.h"
#include "ui/Windows.h"

class QWidget;

namespace kadenzo {

class PresetForm;

class QtMainView : public MainView {
public:
    // The object name of the main window's notice box.
    static constexpr const char* kNoticeName = "runNotice";

    explicit QtMainView(const Windows& w) : w_(w) {}

    void setStatus(std::string_view text) override;
    std::string status() const override;
    void repaintStatus() override;
    void showVolts(std::string_view text) override;
    void showAmps(std::string_view text) override;
    void setLamp(Lamp lamp, bool lit) override;
    void showStep(std::string_view text) override;
    void setProgressRange(int minimum, int maximum) override;
    void setProgress(int value) override;
    void resetProgress() override;
    void showComment(std::string_view text) override;
    void clearComment() override;
    void showNotice(std::string_view text) override;
    bool loopTicked() const override;
    bool autoOnTicked() const override;
    bool autoOffTicked() const override;
    bool manualChosen() const override;
    bool autoChosen() const override;
    std::string passesText() const override;
    void setPassesText(std::string_view text) override;
    std::string stepTimeText() const override;
    void setStepTimeText(std::string_view text) override;
    void showManualChosen() override;
    void showAutoChosen() override;
    void setStartEnabled(bool on) override;
    void setOutputSwitchEnabled(bool on) override;
    void setStepUpEnabled(bool on) override;
    void setStepDownEnabled(bool on) override;
    void setManualStepEnabled(bool on) override;
    std::string fineVoltsText() const override;
    void setFineVoltsText(std::string_view text) override;
    std::string fineAmpsText() const override;
    void setFineAmpsText(std::string_view text) override;
    ModelTicks modelTicks() const override;
    void setModelTicks(const ModelTicks& ticks) override;
    void applyControlSet(ControlSet set) override;
    void closeWindow() override;
    void showAbout() override;

private:
    const Windows& w_;
};

class QtPresetView : public PresetView {
public:
    // `form` picks the window (Form6 or Form7) out of the windows once it is made, and
    // `button` the main window's button that opens it; the window opens under that
    // button, ending at its right edge (`opensLeft`) or starting at its left.
    QtPresetView(const Windows& w, PresetForm* (*form)(const Windows&),
                 QWidget* (*button)(const Windows&), bool opensLeft)
        : w_(w), form_(form), button_(button), opensLeft_(opensLeft) {}

    std::string entry() const override;
    void setEntry(std::string_view text) override;
    void clearEntry() override;
    void setSendEnabled(bool on) override;
    void showLimit(std::string_view text) override;
    void showLastSent(std::string_view text) override;
    void showWindow() override;

private:
    const Windows& w_;
    PresetForm* (*form_)(const Windows&);
    QWidget* (*button_)(const Windows&);
    bool opensLeft_;
};

class QtCommsView : public CommsView {
public:
    explicit QtCommsView(const Windows& w) : w_(w) {}

    void showWindow() override;
    std::string portText() const override;
    void clearPorts() override;
    void addPort(std::string_view text, std::string_view device) override;
    void selectPortIndex(int index) override;
    bool selectPort(std::string_view text) override;
    void showCurrentPortDevice() override;
    void setPortToolTip(std::string_view text) override;
    void selectFirstBaud() override;
    void setTestText(std::string_view text) override;
    void clearTestText() override;
    void repaintWindow() override;
    bool firmwareTicked() const override;
    void setFirmwareTicked(bool on) override;
    void showSuspended(bool suspended) override;

private:
    const Windows& w_;
};

} // namespace kadenzo
