#pragma once
// The main window's shared state: the members that start-up, the link, the runner,
// the front panel and the secondary windows all read and write. With a supply thread, the
// members are that thread's, except the model and its limits: the editor sets those on
// the windows' thread, so they are atomic.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace kadenzo {

// Text of a voltage or current-limit setting: at most 9 characters, whatever is assigned.
class SettingText {
public:
    static constexpr size_t kMax = 9;
    SettingText() = default;
    SettingText& operator=(std::string_view text) {
        value_.assign(text.substr(0, kMax));
        return *this;
    }
    const std::string& str() const { return value_; }
    operator std::string_view() const { return value_; }
    bool empty() const { return value_.empty(); }
    friend bool operator==(const SettingText& a, std::string_view b) { return a.value_ == b; }

private:
    std::string value_;
};

struct MainState {
    std::atomic<int32_t> selectedModel = 0; // 1 "KM 417R", 2 "VD 826R", 3 "ZN 826R"
    int32_t comPort = 0;                    // COM port to open; 0: none
    int32_t lineEndMode = 0;                // 0 CR, 1 LF, other: no line end
    int32_t connectedModel = 0;             // model found by the last identification: 0 none, 1, 2
    bool outputOn = false;                  // the supply's output is on (last reported or switched)
    bool currentLimit = false;              // the supply reports current-limit regulation
    int32_t stepIndex = 0;              // table row of the step applied; -1 when no run is active
    std::atomic<float> maxVolts = 0.0f; // limits of the selected model
    std::atomic<float> maxAmps = 0.0f;
    SettingText voltsText; // voltage setting last sent or taken from a step
    SettingText ampsText;  // current-limit setting last sent or taken from a step
    // The settings the supply took in the run playing or played last: their writes
    // completed with no link error (empty: none yet).
    SettingText sentVolts;
    SettingText sentAmps;
    float setVolts = 0.0f; // working copies for fine adjustment
    float setAmps = 0.0f;
    std::string configPath; // full path of config.INI, built at start-up
};

} // namespace kadenzo
