/*
 * Turns run events into the window title and setting texts. The constructor subscribes handlers
 * that update a shared State through weak references. The first stepApplied of an automatic run
 * fixes when the run ends and starts a one-second timer that calls refresh. runEnded stops the
 * timer and restores the idle title, and settingSent passes the last volts and amps texts to the
 * setting sink.
 */
#include "record/RunProgress.h"

#include "sequence/NumberText.h"

#include <utility>

namespace kadenzo {

std::string timeLeftText(std::chrono::milliseconds left) {
    const long long ms = std::max<long long>(0, left.count());
    // Whole seconds are rounded up and negatives count as 0: 1 ms gives "0:01", and 3599001 ms
    // gives 3600 s, so "1:00:00".
    const long long s = (ms + 999) / 1000;
    auto two = [](long long v) { // 0..59
        const char digits[] = {static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
        return std::string(digits, 2);
    };
    if (s >= 3600)
        return intToText(s / 3600) + ":" + two(s / 60 % 60) + ":" + two(s % 60);
    return intToText(s / 60) + ":" + two(s % 60);
}

std::string runTitle(int32_t step, int32_t steps, int32_t pass, int32_t passes, bool loop,
                     std::optional<std::chrono::milliseconds> left) {
    std::string t =
        std::string(kIdleTitle) + " - Step " + intToText(step) + " of " + intToText(steps);
    if (loop)
        t += " - Pass " + intToText(pass) + " of " + intToText(passes);
    if (left)
        t += " - " + timeLeftText(*left) + " left";
    return t;
}

std::string settingText(const std::string& volts, const std::string& amps) {
    if (volts.empty() && amps.empty())
        return {};
    // With only volts sent the text is "Set 24.00 V".
    std::string t = "Set";
    if (!volts.empty())
        t += " " + volts + " V";
    if (!amps.empty())
        t += " " + amps + " A";
    return t;
}

struct RunProgress::State {
    TextSink title;
    TextSink setting;
    Clock clock = [] { return std::chrono::steady_clock::now(); };
    std::string volts, amps;

    std::optional<RunStarted> run;
    int32_t step = 0, pass = 1;
    // Fixed once per automatic run; show reads the clock again each time, so the time left shrinks
    // without new events.
    std::chrono::steady_clock::time_point endsAt; // automatic runs

    void show() {
        if (!run) {
            title(kIdleTitle);
            return;
        }
        std::optional<std::chrono::milliseconds> left;
        if (run->mode == RunMode::Automatic)
            left = std::chrono::duration_cast<std::chrono::milliseconds>(endsAt - clock());
        title(runTitle(step, run->steps, pass, run->passes, run->loop, left));
    }
};

RunProgress::RunProgress(Events& events, TextSink title, TextSink setting)
    : s_(std::make_shared<State>()) {
    s_->title = std::move(title);
    s_->setting = std::move(setting);
    timer_.setInterval(1000);
    QObject::connect(&timer_, &QTimer::timeout, [this] { refresh(); });
    // Each handler holds only a weak reference: the events may outlive us.
    const std::weak_ptr<State> w = s_;
    QTimer* timer = &timer_;
    events.runStarted.subscribe([w](const RunStarted& e) {
        if (const auto s = w.lock()) {
            s->run = e;
            s->step = 0;
            s->pass = 1;
        }
    });
    events.stepApplied.subscribe([w, timer](const StepApplied& e) {
        const auto s = w.lock();
        if (!s || !s->run)
            return;
        // step is 0 only between runStarted and the first stepApplied. Example: 2 passes of 10
        // steps at 500 ms end 10000 ms after the first step.
        if (s->step == 0 && s->run->mode == RunMode::Automatic) {
            // The run ends passes * steps step times after step 1 went out.
            const long long total = static_cast<long long>(s->run->passes) * s->run->steps;
            s->endsAt = s->clock() + std::chrono::milliseconds(total * s->run->stepMs);
            timer->start();
        }
        s->step = e.step;
        s->pass = e.pass;
        s->show();
    });
    events.runEnded.subscribe([w, timer](const RunEnded&) {
        if (const auto s = w.lock()) {
            timer->stop();
            s->run.reset();
            s->show();
        }
    });
    events.settingSent.subscribe([w](const SettingSent& e) {
        if (const auto s = w.lock()) {
            (e.volts ? s->volts : s->amps) = e.text;
            s->setting(settingText(s->volts, s->amps));
        }
    });
}

RunProgress::~RunProgress() = default;

void RunProgress::setClock(Clock clock) {
    s_->clock = std::move(clock);
}

void RunProgress::refresh() {
    // Timer ticks before the first step or after the run ended leave the title as it is.
    if (s_->run && s_->step > 0)
        s_->show();
}

} // namespace kadenzo
