#pragma once
// Playing the sequence: Start, the automatic step timer with passes, manual stepping,
// Stop and completion. The runner works on the supply's side; what it needs of the main
// window (the run settings) is handed to it as values (RunSettings).
#include "behaviour/Context.h"
#include "behaviour/Events.h"
#include "behaviour/ManualStepping.h"
#include "behaviour/RunDisplay.h"
#include "behaviour/RunSettings.h"
#include "behaviour/StepSchedule.h"

#include <atomic>
#include <cstdint>

namespace kadenzo {

// Status and step texts of the runner.
inline constexpr const char* kLoopStatus = "Sequence Running:- Loop count = ";
inline constexpr const char* kRunningStatus = "Sequence Running";
inline constexpr const char* kCompleteStatus = "Sequence Complete";
inline constexpr const char* kNoStep = " ---";

class Runner {
public:
    explicit Runner(Context& c) : c(c) {}
    // Binds the step timer.
    void wire();

    // The run settings as the main window shows them now: at Start and at each change.
    void takeSettings(const RunSettings& settings) { settings_ = settings; }
    const RunSettings& settings() const { return settings_; }

    // Start: checks, pass count, then the manual or the automatic start.
    void start();
    // The hidden "Manual Step" and "Auto Step" buttons: the checks of the table, then the
    // manual or the automatic start without Start's own steps.
    void startManualRun();
    void startAutoRun();
    // One tick of the step timer of an automatic run.
    void onStepTimer();
    // Manual stepping: "+" and "-".
    void stepUp() { manual_.stepUp(); }
    void stepDown() { manual_.stepDown(); }
    // Stop: ends any run and sends nothing.
    void stop();
    // From any thread, the moment Stop is pressed: the run sends no further step, even
    // before Stop's own handler has run on the supply's side (an exchange may be under
    // way when the user presses it).
    void askStop() { stopAsked_ = true; }
    bool stopAsked() const { return stopAsked_; }
    // The program closes during a run: Stop, told as ended by the close (no notice).
    void stopForClose();
    // The link was lost during the run at `step`: the run is over; says where it ended.
    RunEnded endForLostLink(int32_t step) const { return endEvent(RunEnd::LinkLost, step); }
    // Mode choice: Manual, Auto (on the windows' thread; the choice reaches the runner
    // with the run settings).
    void chooseManual();
    void chooseAuto();
    // Key filter of the step time and the pass count: digits and Backspace pass, any
    // other key is dropped (0).
    static void digitsOnly(char16_t& key);

    // The step time of the automatic run last started, in milliseconds.
    int32_t stepTime() const { return schedule_.stepMs(); }
    // The pass being played (1 for the first), as last told.
    int32_t pass() const { return pass_; }
    // Table row of the running sequence's last step, and the passes still to play after
    // the current one.
    int32_t lastStep() const { return lastStep_; }
    int32_t loopsLeft() const { return loopsLeft_; }
    // The end of the run at `step`: where it was and the settings sent last.
    RunEnded endEvent(RunEnd how, int32_t step) const;

private:
    friend class ManualStepping;

    // The automatic start proper: identification, first step, control set and the step
    // timer.
    void beginAutoRun();
    // Sets the step index and the last step, prepares the displays and sends step 1.
    void sendFirstStep();
    // Shows step k and sends its voltage and current limit.
    void sendStep(int32_t k);
    // The steps of one automatic tick (onStepTimer keeps ticks from overlapping).
    void tick();
    void completeAutoRun();
    // Last part of the completion of an automatic run.
    void resetRunControls();

    // A run plays: a start does nothing.
    bool runPlaying() const;
    // Whether every step of the table can be sent as it stands; if not, says which
    // steps break the rules and the run does not start.
    bool tableCanRun();
    // Step time from the run settings, 100 at least (`tooShort`: empty or below 100);
    // false, with the conversion message shown and Start enabled, when it is no integer.
    bool readStepTime(int32_t& ms, bool& tooShort);
    // Publishes the run's start and end.
    void tellStart(RunMode mode, int32_t stepMs = 0);
    void tellEnd(RunEnd how, int32_t step);

    Context& c;
    RunSettings settings_;
    RunDisplay display_{c.main, c.runTable};
    StepSchedule schedule_;
    int32_t lastStep_ = 0;
    int32_t loopsLeft_ = 0;
    int32_t pass_ = 0;
    int32_t passes_ = 1;
    int inTick_ = 0;                      // an automatic tick is in progress
    bool tickPending_ = false;            // a tick fell due during it
    std::atomic<bool> stopAsked_ = false; // Stop was pressed; cleared by Stop and by a start
    bool closing_ = false;                // the stop is the program's close
    ManualStepping manual_{*this, c};
};

} // namespace kadenzo
