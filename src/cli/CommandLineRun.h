#pragma once
// kadenzo-run: the behaviour of the windows' program on views with no window. It loads the
// file as the editor does, identifies the supply and starts an automatic run as Start does,
// then lets the step timer play it; it ends with the run, or when stopped by a signal.
#include "behaviour/CommsWindow.h"
#include "behaviour/Context.h"
#include "behaviour/FrontPanel.h"
#include "behaviour/Link.h"
#include "behaviour/Runner.h"
#include "behaviour/SequenceEditor.h"
#include "behaviour/Shell.h"
#include "cli/HeadlessPrompts.h"
#include "cli/HeadlessViews.h"
#include "cli/RunArguments.h"
#include "record/RunLog.h"

#include <QTimer>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kadenzo {

class TCWSerial;

// Exit statuses.
namespace exitcode {
constexpr int Completed = 0;
constexpr int BadInput = 1; // arguments, file or table
constexpr int NoPort = 2;   // no port, or it cannot be opened
constexpr int WrongModel = 3;
constexpr int LinkLost = 4; // the supply did not answer
constexpr int Signalled = 130;
} // namespace exitcode

class CommandLineRun {
public:
    // `err` receives progress and messages; `terminal`: a person watches it.
    CommandLineRun(const RunArguments& args, TCWSerial& serial, std::FILE* err, bool terminal);
    ~CommandLineRun();
    CommandLineRun(const CommandLineRun&) = delete;
    CommandLineRun& operator=(const CommandLineRun&) = delete;

    // Start-up, load and the start of the run. Nothing when the run goes on (the event
    // loop then plays it); otherwise the exit status, the reason already printed.
    // `stopAsked` is asked last before the supply is touched: a signal that came during
    // start-up ends the program with nothing sent.
    std::optional<int> start(const std::function<bool()>& stopAsked = {});
    // SIGINT or SIGTERM: ends the run, sending nothing but "OFF" when --dc-off was given.
    void interrupt();
    // Set once the run has ended: the exit status.
    std::optional<int> finished() const { return exit_; }
    // Called with the exit status when the run ends while the event loop plays it.
    std::function<void(int)> onFinished;

    Context& context() { return c; }

private:
    // One line on standard error: "kadenzo-run: <text>".
    void say(const std::string& text);
    void note(const std::string& text); // not with --quiet
    void selectModel(int model);
    std::optional<int> load();
    void stepTold(const StepApplied& s);
    void runEnded(const RunEnded& e);
    void finish(int status);
    void clearStatusLine();
    void drawStatusLine();

    RunArguments args_;
    std::FILE* err_;
    bool terminal_;
    HeadlessPrompts prompts_;
    HeadlessMainView main_;
    HeadlessEditorView editorView_;
    HeadlessCommsView commsView_;
    HeadlessPresetView presetVolts_, presetAmps_;
    Context c;
    Shell shell_{c};
    SupplySession session_{c.CWSerial1, c.st, c.events};
    Link link_{c, session_};
    Runner runner_{c};
    FrontPanel panel_{c};
    SequenceEditor editor_{c};
    CommsWindow comms_{c};
    std::unique_ptr<RunLog> log_; // with --log

    // The port's errors while it is opened.
    bool openingPort_ = false;
    std::string portError_;
    int32_t portErrorCode_ = 0;
    int32_t portErrorPort_ = 0;

    int32_t steps_ = 0;
    int32_t passes_ = 1;
    int32_t step_ = 0, pass_ = 0; // the step applied last
    std::chrono::steady_clock::time_point firstStepAt_;
    bool statusLineShown_ = false;
    QTimer redraw_; // the terminal's line, once a second
    bool running_ = false;
    std::optional<LinkState> linkState_; // as the start left it
    std::optional<int> exit_;
};

} // namespace kadenzo
