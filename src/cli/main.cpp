// kadenzo-run: plays a sequence file on the supply without windows, for test rigs and
// scripts. See CommandLineRun.h; the options are in RunArguments.h.
#include "behaviour/SignalPipe.h"
#include "cli/CommandLineRun.h"
#include "cli/RunArguments.h"
#include "serial/QtSerialControl.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    // A standard error (or output) whose reader has gone must not end a run: its writes
    // fail with EPIPE and are let go, and the run ends as it would have, "OFF" and log too.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    const kadenzo::ParsedArguments parsed = kadenzo::parseRunArguments(args);
    switch (parsed.action) {
    case kadenzo::ParsedArguments::Action::Help:
        std::fputs(kadenzo::runUsage().c_str(), stdout);
        return 0;
    case kadenzo::ParsedArguments::Action::Version:
        std::printf("kadenzo-run %s\n", KADENZO_VERSION);
        return 0;
    case kadenzo::ParsedArguments::Action::Error:
        std::fprintf(stderr, "kadenzo-run: %s (see kadenzo-run --help)\n", parsed.error.c_str());
        return kadenzo::exitcode::BadInput;
    case kadenzo::ParsedArguments::Action::Run:
        break;
    }

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("kadenzo-run");
    QCoreApplication::setApplicationVersion(KADENZO_VERSION);
    int status = kadenzo::exitcode::BadInput;
    {
        kadenzo::QtSerialControl serial;
        kadenzo::CommandLineRun run(parsed.run, serial, stderr, ::isatty(STDERR_FILENO) == 1);
        kadenzo::SignalPipe stopSignals([&run] { run.interrupt(); }, kadenzo::exitcode::Signalled);
        run.onFinished = [](int code) { QCoreApplication::exit(code); };
        try {
            const std::optional<int> ended =
                run.start([] { return kadenzo::SignalPipe::received(); });
            status = ended ? *ended : QCoreApplication::exec();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kadenzo-run: %s\n", e.what());
            status = kadenzo::exitcode::BadInput;
        }
        if (run.finished())
            status = *run.finished();
    }
    return status;
}
