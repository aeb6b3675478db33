#include "cli/CommandLineRun.h"

#include "behaviour/Config.h"
#include "behaviour/Guard.h"
#include "cli/Progress.h"
#include "cli/RunArguments.h"
#include "platform/DataFolder.h"
#include "platform/RegularFile.h"
#include "sequence/NumberText.h"
#include "sequence/StepCheck.h"
#include "sequence/SupplyModels.h"
#include "serial/TCWSerial.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace kadenzo {
namespace {

constexpr int kDefaultStepMs = 100;

std::string modelCaption(int model) {
    const SupplyModel* m = findSupplyModel(model);
    return m ? m->caption : "model " + std::to_string(model);
}

} // namespace

CommandLineRun::CommandLineRun(const RunArguments& args, TCWSerial& serial, std::FILE* err,
                               bool terminal)
    : args_(args), err_(err), terminal_(terminal),
      c(serial, prompts_, {main_, editorView_, commsView_, presetVolts_, presetAmps_}) {
    c.shell = &shell_;
    c.link = &link_;
    c.session = &session_;
    c.runner = &runner_;
    c.panel = &panel_;
    c.editor = &editor_;
    c.comms = &comms_;
    redraw_.setInterval(1000);
    QObject::connect(&redraw_, &QTimer::timeout, [this] { drawStatusLine(); });
}

CommandLineRun::~CommandLineRun() {
    redraw_.stop();
    c.manualPollTimer.setEnabled(false);
    c.stepTimer.setEnabled(false);
    c.idlePollTimer.setEnabled(false);
    // The port is released; the serial control outlives us, its events must not reach us.
    c.CWSerial1.PortReset();
    c.CWSerial1.OnError = nullptr;
}

void CommandLineRun::say(const std::string& text) {
    clearStatusLine();
    std::fprintf(err_, "kadenzo-run: %s\n", text.c_str());
    std::fflush(err_);
}

void CommandLineRun::note(const std::string& text) {
    if (!args_.quiet)
        say(text);
}

void CommandLineRun::selectModel(int model) {
    c.st.selectedModel = model;
    const ModelTicks ticks{model == 1, model == 2, model == 3};
    main_.setModelTicks(ticks);
    editorView_.setModelTicks(ticks);
    shell_.setLimitsFromCheckedModel();
}

std::optional<int> CommandLineRun::start(const std::function<bool()>& stopAsked) {
    if (!args_.dataDir.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(args_.dataDir, ec)) {
            say("data folder '" + args_.dataDir + "' is no folder");
            return exitcode::BadInput;
        }
        setDataFolder(args_.dataDir);
    }

    // As the windows' program starts: the link and the runner wired, then the main
    // window's start-up (config.INI, the port), then the editor's.
    link_.wire();
    runner_.wire();
    auto linkError = c.CWSerial1.OnError;
    c.CWSerial1.OnError = [this, linkError](TCWSerial& s, int32_t code, const std::string& m) {
        if (openingPort_ && code != serr::Timeout) {
            portError_ = m;
            portErrorCode_ = code;
            portErrorPort_ = s.ComPort;
        }
        if (linkError)
            linkError(s, code, m);
    };
    shell_.overrideConfig = [this](MainState& st) {
        if (args_.port)
            st.comPort = *args_.port;
        if (args_.model)
            st.selectedModel = *args_.model;
    };
    const std::optional<std::string> folder = dataFolder();
    const std::string config = folder ? *folder + pathSeparator() + "config.INI" : std::string();
    std::error_code ec;
    const bool hadConfig = !config.empty() && std::filesystem::exists(config, ec);
    openingPort_ = true;
    shell_.startUp();
    openingPort_ = false;
    // No idle poll: the run starts at once, and nobody looks at the readouts.
    c.idlePollTimer.setEnabled(false);
    // The windows' box about a missing config.INI is said in our own words.
    const std::string configMissing = HeadlessPrompts::oneLine(kConfigMissingMessage);
    for (const std::string& m : prompts_.messages)
        if (m != configMissing)
            note(m);
    prompts_.messages.clear();
    if (!hadConfig) {
        if (!config.empty() && std::filesystem::is_regular_file(config, ec))
            note("made " + config + " with the defaults (model 1, no port, line end LF)");
        else
            say("cannot make " + (config.empty() ? std::string("config.INI") : config) +
                "; going on with the defaults and the options");
    }
    if (c.st.comPort == 0 || !portError_.empty()) {
        // The port in use is forgotten by the start-up: it is named as it was tried.
        say(portErrorCode_ == serr::PortInUse
                ? "port COM" + std::to_string(portErrorPort_) + " is in use by another program"
            : portError_.empty() ? "no serial port: config.INI names none (give one with --port N)"
                                 : portError_);
        return exitcode::NoPort;
    }
    if (args_.model)
        selectModel(*args_.model);
    editor_.wire();
    editor_.setUp();

    if (const std::optional<int> bad = load())
        return bad;

    // The run settings of the main window.
    main_.autoOn = args_.dcOn;
    main_.autoOff = args_.dcOff;
    main_.stepTime = std::to_string(args_.stepMs.value_or(kDefaultStepMs));
    if (args_.passes) {
        main_.loop = true;
        main_.passes = std::to_string(*args_.passes);
    }
    if (!args_.log.empty()) {
        // The log of the windows' program, in the file named: a file it cannot be refuses the
        // run before anything is sent; a write failing later is said and the run goes on, as
        // in the windows' program.
        if (const std::string why = logRefusal(args_.log, args_.file); !why.empty()) {
            say("cannot write the run log " + args_.log + ": " + why);
            return exitcode::BadInput;
        }
        log_ = std::make_unique<RunLog>(c.events, std::string("kadenzo-run ") + KADENZO_VERSION);
        log_->setFile(args_.log);
        log_->onFailure([this](const std::string& message) { say(message); });
    }
    c.events.runStarted.subscribe([this](const RunStarted& e) {
        running_ = true;
        steps_ = e.steps;
        passes_ = e.steps > 1 ? std::max(e.passes, 1) : 1;
        firstStepAt_ = std::chrono::steady_clock::now();
        if (terminal_ && !args_.quiet)
            redraw_.start();
    });
    c.events.stepApplied.subscribe([this](const StepApplied& s) { stepTold(s); });
    c.events.runEnded.subscribe([this](const RunEnded& e) { runEnded(e); });

    if (stopAsked && stopAsked()) {
        finish(exitcode::Signalled);
        return exit_;
    }
    c.events.linkStateChanged.subscribe(
        [this](const LinkStateChanged& e) { linkState_ = e.state; });
    // Start, as its button does, with the run settings handed over.
    runner_.takeSettings(runSettingsOf(main_));
    runner_.start();
    if (exit_)
        return exit_; // the run ended within its start
    if (running_) {
        // A box during the run (an error caught in a handler) is said at once.
        prompts_.onMessage = [this](const std::string& m) { say(m); };
        return std::nullopt;
    }

    // The start was refused.
    if (!prompts_.messages.empty()) {
        for (const std::string& m : prompts_.messages)
            say(m);
        return exitcode::BadInput;
    }
    // The link's state says why; the status bar's text says it in words.
    const std::string status = main_.status();
    if (linkState_ == LinkState::WrongModel || status.rfind(kMismatchStatus, 0) == 0) {
        say(status);
        return exitcode::WrongModel;
    }
    std::string port = "COM" + std::to_string(c.st.comPort);
    if (const std::string device = c.CWSerial1.PortDevice(c.st.comPort); !device.empty())
        port += " (" + device + ")";
    if (linkState_ == LinkState::Lost || status.rfind(kNoPsuStatus, 0) == 0) {
        say("no supply answered on " + port + ": nothing was sent but the identification");
        return exitcode::LinkLost;
    }
    if (linkState_ == LinkState::NoPort) {
        say("port " + port + " is not open: nothing was sent");
        return exitcode::NoPort;
    }
    say(status.empty() ? std::string("the run did not start") : status);
    return exitcode::BadInput;
}

std::optional<int> CommandLineRun::load() {
    // The name as the file dialog would give it: the log records where the table came from.
    std::error_code ec;
    std::string name = std::filesystem::absolute(args_.file, ec).lexically_normal().string();
    if (ec)
        name = args_.file;
    const bool csv = isCsvName(name);
    prompts_.messages.clear();
    prompts_.fileToOpen = name;
    if (csv)
        editor_.ImportCsv();
    else
        editor_.LoadSequence();
    // The editor's texts that speak of what a person does next are said in our own words.
    const std::string stepsBeyond = HeadlessPrompts::oneLine(loadedStepsText(
        name, unsendableSteps(c.table, c.st.maxVolts, c.st.maxAmps), c.st.maxVolts, c.st.maxAmps));
    const std::string incomplete = "File " + name + " is incomplete: ";
    std::vector<std::string> problems;
    for (const std::string& m : prompts_.messages) {
        if (!csv && m == stepsBeyond)
            continue; // named below, against the model in force (--model may change it)
        if (!csv && m.rfind(incomplete, 0) == 0) {
            // A file cut short is not played: nobody is there to decide whether to. What it
            // lacks is said; what the editor would make of it (unsaved changes) is not.
            const size_t missing = m.find(" is missing.");
            problems.push_back((missing == std::string::npos ? m : m.substr(0, missing + 12)) +
                               " Not played.");
            continue;
        }
        problems.push_back(m);
    }
    prompts_.messages.clear();
    if (csv && !prompts_.illegalImportSteps.empty()) {
        // The windows' import replaces each such value by a default; a script must hear it.
        const std::vector<int>& bad = prompts_.illegalImportSteps;
        problems.push_back("File " + name + ": " + describeSteps(bad) +
                           (bad.size() == 1 ? " holds" : " hold") +
                           " a value beyond the limits of the " + modelCaption(c.st.selectedModel) +
                           " (Volts 0 to " + format42(c.st.maxVolts) + ", I Limit 0.01 to " +
                           format32(c.st.maxAmps) + "); not played");
    }
    if (!problems.empty()) {
        for (const std::string& m : problems)
            say(m);
        return exitcode::BadInput;
    }
    const bool loaded = csv ? prompts_.importAccepted : editorView_.loaded;
    if (!loaded) {
        const FileBytes f = readRegularFile(name, 1);
        say("Cannot load file " + name + ": " +
            (f.ok              ? std::string("not loaded")
             : f.error.empty() ? "cannot be read"
                               : f.error));
        return exitcode::BadInput;
    }
    if (args_.model)
        selectModel(*args_.model); // over the model the .seq file names
    // The steps the model in force does not allow: the run would refuse them at its start.
    if (const std::vector<int> bad = unsendableSteps(c.table, c.st.maxVolts, c.st.maxAmps);
        !bad.empty()) {
        say("File " + name + ": " + describeSteps(bad) + (bad.size() == 1 ? " holds" : " hold") +
            " a value that is not a number within the limits of the " +
            modelCaption(c.st.selectedModel) + " (" + describeLimits(c.st.maxVolts, c.st.maxAmps) +
            "); not played");
        return exitcode::BadInput;
    }
    return std::nullopt;
}

void CommandLineRun::stepTold(const StepApplied& s) {
    // The last step of a pass goes out twice: it is told once.
    if (s.step == step_ && s.pass == pass_)
        return;
    step_ = s.step;
    pass_ = s.pass;
    if (args_.quiet)
        return;
    if (terminal_) {
        drawStatusLine();
        return;
    }
    std::fprintf(err_, "%s\n",
                 stepLine(s.step, steps_, s.pass, passes_, s.volts, s.amps, s.comment).c_str());
    std::fflush(err_);
}

void CommandLineRun::drawStatusLine() {
    if (!terminal_ || args_.quiet || !running_ || exit_)
        return;
    using namespace std::chrono;
    const long long elapsed =
        duration_cast<milliseconds>(steady_clock::now() - firstStepAt_).count();
    const long long left = runLengthMs(steps_, passes_, runner_.stepTime()) - elapsed;
    std::fprintf(err_, "\r%s\033[K", statusLine(step_, steps_, pass_, passes_, left).c_str());
    std::fflush(err_);
    statusLineShown_ = true;
}

void CommandLineRun::clearStatusLine() {
    if (!statusLineShown_)
        return;
    std::fputs("\r\033[K", err_);
    statusLineShown_ = false;
}

void CommandLineRun::runEnded(const RunEnded& e) {
    switch (e.how) {
    case RunEnd::Completed:
        finish(exitcode::Completed);
        note(kCompleteStatus);
        break;
    case RunEnd::LinkLost:
        finish(exitcode::LinkLost);
        // The notice of the windows' program names the step, the pass and what was sent last.
        say(main_.notice.empty() ? std::string(kNoCommsStatus) + ": no reply at step " +
                                       std::to_string(e.step) + ", pass " + std::to_string(e.pass)
                                 : main_.notice);
        break;
    case RunEnd::Stopped:
        break; // interrupt() ends the program
    }
}

void CommandLineRun::interrupt() {
    if (exit_)
        return;
    const int32_t step = step_, pass = pass_;
    if (running_) {
        // Stop, as its button: nothing is sent but "OFF" when "Auto DC OFF" (--dc-off) is
        // ticked. A failure is said, and the program ends all the same.
        guarded(prompts_, [this] { runner_.stop(); });
    }
    finish(exitcode::Signalled);
    if (running_)
        note(main_.notice.empty() ? "Sequence Aborted at step " + std::to_string(step) + ", pass " +
                                        std::to_string(pass)
                                  : main_.notice);
    else
        note("stopped before the run started; nothing sent");
}

void CommandLineRun::finish(int status) {
    if (exit_)
        return;
    exit_ = status;
    redraw_.stop();
    // Nothing more goes to the supply: no tick, no poll.
    c.manualPollTimer.setEnabled(false);
    c.stepTimer.setEnabled(false);
    c.idlePollTimer.setEnabled(false);
    clearStatusLine();
    if (onFinished)
        onFinished(status);
}

} // namespace kadenzo
