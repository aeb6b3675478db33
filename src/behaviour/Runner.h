#pragma once
// Playing the sequence: Start, the automatic step timer with passes, Stop, completion
// (Runner.cpp) and manual runs and stepping (ManualRun.cpp).
#include "behaviour/Context.h"
#include "behaviour/Events.h"

#include <atomic>
#include <chrono>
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

    // Start: checks, pass count, then the manual or the automatic start.
    void Button8Click();
    // Identification, first step, control set and the run's timer.
    void StartAutoRun();
    void StartManualRun();
    // Sets stepIndex and lastStep, prepares the displays and sends step 1.
    void SendFirstStep();
    // Shows step k and sends its voltage and current limit.
    void SendStep(int32_t k);
    // One tick of an automatic run.
    void Timer2Timer();
    // Stop: ends any run and sends nothing.
    void Button5Click();
    // From any thread, the moment Stop is pressed: the run sends no further step, even
    // before Stop's own handler has run on the supply's side (an exchange may be under
    // way when the user presses it).
    void askStop() { stopAsked_ = true; }
    bool stopAsked() const { return stopAsked_; }
    // The program closes during a run: Stop, told as ended by the close (no notice).
    void stopForClose();
    // Last part of the completion of an automatic run.
    void ResetRunControls();
    // Mode choice: Manual, Auto.
    void RadioButton1Click();
    void RadioButton2Click();
    // Key filters of the step time and the pass count: digits and Backspace only.
    void Edit7KeyPress(char16_t& key);
    void Edit8KeyPress(char16_t& key);
    // The hidden "Manual Step" and "Auto Step" buttons: the start routines directly.
    void Button6Click();
    void Button7Click();
    // Manual stepping: "+" and "-".
    void Button3Click();
    void Button4Click();

    // The step time of the automatic run last started, in milliseconds.
    int32_t stepTime() const { return stepMs_; }
    // The pass being played (1 for the first), as last told.
    int32_t pass() const { return pass_; }
    // The end of the run at `step`: where it was and the settings sent last.
    RunEnded endEvent(RunEnd how, int32_t step) const;

private:
    using Clock = std::chrono::steady_clock;

    // "Sequence Running:- Loop count = <pass>" when Loop is ticked.
    void showPassNumber();
    // A run plays: a start does nothing.
    bool runPlaying() const;
    // Whether every step of the table can be sent as it stands; if not, says which
    // steps break the rules and the run does not start.
    bool tableCanRun();
    // Step time from the step-time field, 100 at least (`tooShort`: Edit7 is empty or below 100);
    // false, with the conversion message shown and Start enabled, when it is no integer.
    bool readStepTime(int32_t& ms, bool& tooShort);
    // Arms Timer2 so that its next tick falls due at `due`.
    void armStepTimer(Clock::time_point due);
    // Comment of the table's current row into the comment field.
    void showComment();
    // Publishes the run's start and end.
    void tellStart(RunMode mode, int32_t stepMs = 0);
    void tellEnd(RunEnd how, int32_t step);
    // Readouts, progress bar and step number back to their idle texts.
    void clearDisplays();
    // The steps of one automatic tick (Timer2Timer keeps ticks from overlapping).
    void tick();
    void completeAutoRun();
    void completeManualRun();

    Context& c;
    int32_t stepMs_ = 100;
    int32_t pass_ = 0;
    int32_t passes_ = 1;
    Clock::time_point firstStepAt_;       // when SendFirstStep sent step 1
    Clock::time_point due_;               // when the next automatic tick falls due
    bool inTick_ = false;                 // an automatic tick is in progress
    bool tickPending_ = false;            // a tick fell due during it
    std::atomic<bool> stopAsked_ = false; // Stop was pressed; cleared by Stop and by a start
    bool closing_ = false;                // the stop is the program's close
};

} // namespace kadenzo
