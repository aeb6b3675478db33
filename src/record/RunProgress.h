#pragma once
// Progress readable across the room: the main window's title during a run
// ("Kadenzo - Step S of N - Pass P of Q - M:SS left") and the settings last sent
// ("Set 24.00 V 1.50 A"), so that set and measured values are never confused. It
// observes the behaviour's events; the application shows the texts.
#include "behaviour/Events.h"

#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kadenzo {

inline constexpr const char* kIdleTitle = "Kadenzo";

// "M:SS" under an hour, "H:MM:SS" from an hour on; whole seconds, rounded up.
std::string timeLeftText(std::chrono::milliseconds left);

// The title during a run: the pass part only with Loop, time left only when given.
std::string runTitle(int32_t step, int32_t steps, int32_t pass, int32_t passes, bool loop,
                     std::optional<std::chrono::milliseconds> left);

// "Set <volts> V <amps> A" with the texts as sent; a side not yet sent is left out,
// and nothing sent gives "".
std::string settingText(const std::string& volts, const std::string& amps);

class RunProgress {
public:
    using TextSink = std::function<void(const std::string&)>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    RunProgress(Events& events, TextSink title, TextSink setting);
    ~RunProgress();
    RunProgress(const RunProgress&) = delete;
    RunProgress& operator=(const RunProgress&) = delete;

    // The clock the time left is counted on (tests fix it).
    void setClock(Clock clock);
    // Shows the title again with the time left now (the once-a-second refresh).
    void refresh();

private:
    struct State;
    std::shared_ptr<State> s_;
    QTimer timer_; // once a second during an automatic run
};

} // namespace kadenzo
