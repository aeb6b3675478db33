#include "behaviour/FrontPanel.h"

#include "behaviour/Link.h"
#include "behaviour/Prompts.h"
#include "protocol/SupplyProtocol.h"
#include "sequence/NumberText.h"
#include "sequence/SupplyModels.h"

#include <string>

namespace kadenzo {

// The volts and amps sides are one design; this is every difference between them.
struct SettingSide {
    PresetView& (*preset)(Context&);
    const char* unit;
    size_t longestEntry;                  // characters an entry may hold
    const char* zeroEntry;                // what a zero entry is replaced by (and sent as)
    std::atomic<float> MainState::*limit; // highest value the model accepts
    std::string_view command;             // the setting's command
    SettingText MainState::*text;
    float MainState::*value; // working copy for fine adjustment
    float lowest;            // fine adjustment never goes below this
    std::string (MainView::*fineText)() const;
    void (MainView::*setFineText)(std::string_view);
    void (MainView::*showReadout)(std::string_view);
    bool readoutWhenLimit; // the readout shows the adjusted value when currentLimit is this
};

namespace {

const SettingSide kVolts = {
    [](Context& c) -> PresetView& { return c.presetVolts; },
    "V",
    FrontPanel::kLongestVoltsEntry,
    "0.00",
    &MainState::maxVolts,
    protocol::kSetVolts,
    &MainState::voltsText,
    &MainState::setVolts,
    0.0f,
    &MainView::fineVoltsText,
    &MainView::setFineVoltsText,
    &MainView::showVolts,
    false,
};

const SettingSide kAmps = {
    [](Context& c) -> PresetView& { return c.presetAmps; },
    "A",
    FrontPanel::kLongestAmpsEntry,
    "0.01",
    &MainState::maxAmps,
    protocol::kSetAmps,
    &MainState::ampsText,
    &MainState::setAmps,
    0.01f,
    &MainView::fineAmpsText,
    &MainView::setFineAmpsText,
    &MainView::showAmps,
    true,
};

} // namespace

void FrontPanel::toggleOutput() {
    MainState& st = c.st;
    if (c.session->suspended()) {
        c.main.setStatus(kSuspendedStatus);
        c.idlePollTimer.setEnabled(true);
        return;
    }
    if (st.stepIndex != -1)
        c.manualPollTimer.setEnabled(true);
    if (c.session->fault())
        return;
    c.link->takenOver();
    if (!st.outputOn) {
        st.outputOn = true;
        c.session->setOutput(true);
    } else {
        st.outputOn = false;
        c.session->setOutput(false);
    }
}

void FrontPanel::showPreset(const SettingSide& side) {
    if (c.session->suspended()) {
        c.main.setStatus(kSuspendedStatus);
        c.idlePollTimer.setEnabled(true);
        return;
    }
    // It says the selected model's limit and opens beside its button.
    PresetView& view = side.preset(c);
    view.showLimit(format42(c.st.*side.limit));
    view.showWindow();
}

void FrontPanel::showVoltsPreset() {
    showPreset(kVolts);
}

void FrontPanel::showAmpsPreset() {
    showPreset(kAmps);
}

void FrontPanel::presetKeyPress(const SettingSide& side, char16_t& key) {
    // The entry holds digits and "." only (see the entry's own rule in the window).
    const std::string entry = side.preset(c).entry();
    const bool digit = key >= u'0' && key <= u'9';
    if (entry.size() == side.longestEntry && key != 8)
        key = 0;
    else if (!digit && key != u'.' && key != 8 && key != 13 && key != 27)
        key = 0;
    else if (key == u'.' && entry.find('.') != std::string::npos)
        key = 0;
    // Enter goes on to the window, which presses "Send".
}

void FrontPanel::filterPresetVoltsKey(char16_t& key) {
    presetKeyPress(kVolts, key);
}

void FrontPanel::filterPresetAmpsKey(char16_t& key) {
    presetKeyPress(kAmps, key);
}

void FrontPanel::presetSend(const SettingSide& side) {
    MainState& st = c.st;
    PresetView& preset = side.preset(c);
    preset.showLimit(format42(st.*side.limit));
    const float value = leadingFloat(preset.entry());
    if (value == 0.0f)
        preset.setEntry(side.zeroEntry);
    if (value > st.*side.limit) {
        c.prompts.beep();
        c.prompts.error(valueExceedsText(st.*side.limit, side.unit));
        return;
    }
    // The entry goes out as typed, never longer than an entry may be.
    const std::string typed = preset.entry().substr(0, side.longestEntry);
    // Shown as sent only when it reached the supply; the entry stays for another try.
    if (!c.session->sendCommand(side.command, typed))
        return;
    st.*side.text = typed;
    preset.showLastSent(typed);
    preset.clearEntry();
}

void FrontPanel::sendPresetVolts() {
    presetSend(kVolts);
}

void FrontPanel::sendPresetAmps() {
    presetSend(kAmps);
}

void FrontPanel::fineAdjust(const SettingSide& side) {
    MainState& st = c.st;
    MainView& v = c.main;
    const std::string position = (v.*side.fineText)();
    if (position == "0")
        return;
    // Nothing goes to a supply that stopped answering (or is of another model).
    if (c.session->fault()) {
        (v.*side.setFineText)("0");
        return;
    }
    float& value = st.*side.value;
    value = leadingFloat((st.*side.text).str());
    value = static_cast<float>(position == "1" ? value + 0.01 : value - 0.01);
    if (value > st.*side.limit)
        value = st.*side.limit;
    if (!(value >= side.lowest)) // below the lowest setting (or no number at all)
        value = side.lowest;
    const std::string next = format42(value);
    const bool sent = c.session->sendCommand(side.command, next);
    if (sent)
        st.*side.text = next;
    // Back to 0 for the spin button's next click; this change runs the handler again,
    // which stops at once.
    (v.*side.setFineText)("0");
    if (sent && st.currentLimit == side.readoutWhenLimit)
        (v.*side.showReadout)((st.*side.text).str());
}

void FrontPanel::trimVolts() {
    fineAdjust(kVolts);
}

void FrontPanel::trimAmps() {
    fineAdjust(kAmps);
}

} // namespace kadenzo
