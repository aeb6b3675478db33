#pragma once
// The program: the behaviour, its six windows created in order with each one's creation
// handler run before the next is made, and the views that join them.
#include "behaviour/Context.h"
#include "behaviour/SupplyThread.h"
#include "behaviour/WindowsBridge.h"
#include "record/RunLog.h"
#include "record/RunProgress.h"
#include "ui/ChartFeed.h"
#include "ui/QtViews.h"
#include "ui/SequenceGrid.h"
#include "ui/Windows.h"

#include <memory>

namespace kadenzo {

class Kadenzo {
public:
    // Where the supply's exchanges run: on the windows' thread with everything else (the
    // tests' default), or on a thread of their own (the program).
    enum class Threads { One, SupplyThread };

    Kadenzo(TCWSerial& serial, Prompts& prompts, Threads threads = Threads::One);
    ~Kadenzo();
    Kadenzo(const Kadenzo&) = delete;
    Kadenzo& operator=(const Kadenzo&) = delete;

    Context& context() { return c; }
    const Windows& windows() const { return w_; }
    SequenceGridView& gridView() { return gridView_; }
    // The log every run writes.
    RunLog& runLog() { return *runLog_; }
    // The chart window, made when first shown (or asked for here); the chart takes every
    // reading from start-up on either way.
    ChartWindow& chart() { return chart_->window(); }
    // Shows the main window.
    void show();
    // The program is told to end (the session ends, SIGTERM, SIGHUP): the main window
    // closes with no question, and the supply's side stops a run that plays as Stop does.
    // The supply's side finishes that before this object is gone. Nothing happens once the
    // window is closed.
    void endProgram();
    // The supply's thread, when there is one.
    SupplyThread* supplyThread() { return supply_.get(); }
    // Waits until the supply's thread has run every job posted so far (at once with one
    // thread).
    void syncSupply();

private:
    // The run log, its folder from the settings and the "Log folder..." choice.
    void wireRunLog(Prompts& prompts);
    // With a supply thread: the timers, the serial control and the run's table go to it,
    // the events come back, and what the windows show follows the user's changes.
    void startSupplyThread(TCWSerial& serial);
    // The views and prompts the behaviour is given.
    Views behaviourViews();
    template <class Sender, class Signal> void follow(Sender* sender, Signal signal, Input input);
    Prompts& behaviourPrompts(Prompts& prompts);

    // The windows, as the views reach them; filled in as each is made.
    Windows w_;
    QtMainView mainView_;
    SequenceGridView gridView_;
    QtCommsView commsView_;
    QtPresetView presetVoltsView_;
    QtPresetView presetAmpsView_;
    // With a supply thread: the windows' mailbox, the thread and the bridge to the windows.
    std::unique_ptr<Mailbox> windowsMailbox_;
    std::unique_ptr<SupplyThread> supply_;
    std::unique_ptr<WindowsBridge> bridge_;
    Events windowEvents_;
    std::string logFolder_; // the run log's folder, as last chosen
    SequenceTable runTable_;
    Context c;
    std::unique_ptr<Shell> shell_;
    std::unique_ptr<SupplySession> session_;
    std::unique_ptr<Link> link_;
    std::unique_ptr<Runner> runner_;
    std::unique_ptr<FrontPanel> panel_;
    std::unique_ptr<SequenceEditor> editor_;
    std::unique_ptr<CommsWindow> comms_;
    std::unique_ptr<RunLog> runLog_;
    std::unique_ptr<ChartFeed> chart_;
    std::unique_ptr<RunProgress> progress_;
    std::unique_ptr<TForm1> form1_;
    std::unique_ptr<TForm2> form2_;
    std::unique_ptr<TForm3> form3_;
    std::unique_ptr<TForm5> form5_;
    std::unique_ptr<TForm6> form6_;
    std::unique_ptr<TForm7> form7_;
};

} // namespace kadenzo
