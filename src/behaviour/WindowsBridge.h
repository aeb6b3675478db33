#pragma once
// The windows as the supply's thread sees them. The behaviour runs on two threads: the
// windows' own (the editor, the menus, the key filters) and the supply's (every exchange,
// the timers). These views and prompts stand between the behaviour and the windows' real
// ones: called on the windows' thread they call through; called on the supply's thread, a
// change is posted to the windows' thread (in order). The bridge only pushes: nothing on
// the supply's thread reads the windows or waits for them. What it needs of them is
// handed over as values when it changes (the run settings go to the runner; the few
// inputs other handlers read are in WindowInputs), a box is posted, and a question's
// answer comes back as a job (Prompts::askYesNoThen, chooseThen).
#include "behaviour/Dispatcher.h"
#include "behaviour/Events.h"
#include "behaviour/Prompts.h"
#include "behaviour/SupplyThread.h"
#include "behaviour/Views.h"

#include <future>
#include <string>
#include <thread>
#include <vector>

namespace kadenzo {

// What handlers on the supply's side read of the windows' inputs, other than the run
// settings: each is handed over when the user changes it (pushInput) and when the
// behaviour sets it. Kept for the status, the front panel's fine adjustment and preset
// entries, the model ticks and the communication window until those handlers take
// their inputs as values of their own.
struct WindowInputs {
    std::string status;
    std::string fineVolts, fineAmps;
    ModelTicks mainTicks{}, editorTicks{};
    std::string voltsEntry, ampsEntry;
    std::string portText;
    bool firmware = false;
};

// One of the inputs, for pushInput.
enum class Input {
    FineVolts,
    FineAmps,
    MainTicks,
    EditorTicks,
    VoltsEntry,
    AmpsEntry,
    Port,
    Firmware
};

// The real views and prompts of the windows.
struct RealWindows {
    MainView& main;
    EditorView& editor;
    CommsView& comms;
    PresetView& presetVolts;
    PresetView& presetAmps;
    Prompts& prompts;
};

class WindowsBridge final : public Dispatcher {
public:
    WindowsBridge(SupplyThread& thread, const RealWindows& real);
    WindowsBridge(const WindowsBridge&) = delete;
    WindowsBridge& operator=(const WindowsBridge&) = delete;

    MainView& main() { return *main_; }
    EditorView& editor() { return *editor_; }
    CommsView& comms() { return *comms_; }
    PresetView& presetVolts() { return *presetVolts_; }
    PresetView& presetAmps() { return *presetAmps_; }
    Prompts& prompts() { return *prompts_; }

    // On the windows' thread: hands the input the user changed over to the supply's side.
    void pushInput(Input which);
    // On the windows' thread, once the windows are made: hands every input over.
    void pushInputs();
    // Every event published on the supply's thread is published again, in order, on
    // `windowEvents` on the windows' thread.
    void forwardEvents(Events& supplyEvents, Events& windowEvents);

    bool onWindowsThread() const { return std::this_thread::get_id() == windowsId_; }
    // The supply's thread has ended: from now on everything runs at once on the windows'
    // thread, where its objects are again.
    void supplyEnded() { thread_ = nullptr; }
    // Runs `job` at once on the windows' thread, or posts it there.
    void onWindows(Job job) override;
    // Runs `job` at once on the supply's thread, or posts it there.
    void onSupply(Job job) override;
    // Runs `ask` on the windows' thread and waits for its result (for the windows' own
    // questions; the supply's thread asks without waiting).
    template <class R, class F> R ask(F ask) {
        if (onWindowsThread() || !thread_)
            return ask();
        std::promise<R> answer;
        std::future<R> result = answer.get_future();
        thread_->windows().post([&] {
            try {
                if constexpr (std::is_void_v<R>) {
                    ask();
                    answer.set_value();
                } else {
                    answer.set_value(ask());
                }
            } catch (...) {
                answer.set_exception(std::current_exception());
            }
        });
        return result.get();
    }

    // The inputs as last handed over (read and written on the supply's thread only).
    WindowInputs inputs;
    // The port box's list as the behaviour built it.
    std::vector<std::string> ports;

private:
    SupplyThread* thread_; // none once the supply's thread has ended
    RealWindows real_;
    std::thread::id windowsId_;
    std::unique_ptr<MainView> main_;
    std::unique_ptr<EditorView> editor_;
    std::unique_ptr<CommsView> comms_;
    std::unique_ptr<PresetView> presetVolts_;
    std::unique_ptr<PresetView> presetAmps_;
    std::unique_ptr<Prompts> prompts_;
};

} // namespace kadenzo
