#pragma once
// Working the supply by hand: output on/off, preset voltage and current limit, and
// fine adjustment during a manual run.
#include "behaviour/Context.h"

namespace kadenzo {

struct SettingSide;

class FrontPanel {
public:
    explicit FrontPanel(Context& c) : c(c) {}

    // "ON/OFF".
    void toggleOutput();
    // "V Set" and "I Set": show the preset windows.
    void showVoltsPreset();
    void showAmpsPreset();
    // Fine adjustment: the hidden buddies of the volts and amps spin buttons changed.
    void trimVolts();
    void trimAmps();

    // The preset windows: key filter of the entry and "Send".
    void filterPresetVoltsKey(char16_t& key);
    void sendPresetVolts();
    void filterPresetAmpsKey(char16_t& key);
    void sendPresetAmps();

    // Characters a preset entry may hold: volts and amps.
    static constexpr int kLongestVoltsEntry = 6;
    static constexpr int kLongestAmpsEntry = 5;

private:
    void showPreset(const SettingSide& side);
    void presetKeyPress(const SettingSide& side, char16_t& key);
    void presetSend(const SettingSide& side);
    void fineAdjust(const SettingSide& side);

    Context& c;
};

} // namespace kadenzo
