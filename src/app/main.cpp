#include "app/Kadenzo.h"
#include "behaviour/Guard.h"
#include "behaviour/SignalPipe.h"
#include "serial/QtSerialControl.h"
#include "ui/QtPrompts.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QSessionManager>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

void describe(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        "Drives a programmable bench DC power supply over a serial port and plays voltage and\n"
        "current-limit sequences on it. Settings are kept in config.INI in the data folder\n"
        "($XDG_CONFIG_HOME/Kadenzo or ~/.config/Kadenzo; $APPDATA/Kadenzo where APPDATA is set).");
    parser.addHelpOption();
    parser.addVersionOption();
}

// --help and --version need no display: they are answered before the windows' toolkit starts.
bool asksForTextOnly(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        for (const char* option : {"-h", "--help", "-?", "--help-all", "-v", "--version"})
            if (std::strcmp(argv[i], option) == 0)
                return true;
    }
    return false;
}

void nameProgram() {
    QCoreApplication::setApplicationName("Kadenzo");
    QCoreApplication::setApplicationVersion(KADENZO_VERSION);
}

// The program's icon from its installed files (found from the program's own folder), each
// read only when a window needs it. A theme lookup reads the icon themes' indexes first,
// which cost the first window about as much as making it. Null where not installed.
QIcon installedIcon() {
    QIcon icon;
    const QDir icons(QCoreApplication::applicationDirPath() + QStringLiteral("/" KADENZO_ICON_DIR));
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString file =
            icons.filePath(QStringLiteral("%1x%1/apps/org.kadenzo.Kadenzo.png").arg(size));
        if (QFileInfo::exists(file))
            icon.addFile(file, QSize(size, size));
    }
    return icon;
}

} // namespace

int main(int argc, char** argv) {
    if (asksForTextOnly(argc, argv)) {
        QCoreApplication text(argc, argv);
        nameProgram();
        QCommandLineParser parser;
        describe(parser);
        parser.process(text); // prints and exits
        return 0;
    }
#if defined(Q_OS_LINUX)
    // Without one, the toolkit would abort with a message about reinstalling.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("kadenzo: no display to show its windows on (DISPLAY is not set)\n", stderr);
        return 1;
    }
#endif
    // Only this thread takes SIGTERM and SIGHUP (the SignalPipe below), none that the
    // toolkit or the program starts.
    kadenzo::SignalPipe::holdBackFromOtherThreads();
    QApplication app(argc, argv);
    nameProgram();
    QApplication::setDesktopFileName("org.kadenzo.Kadenzo");
    if (const QIcon icon = installedIcon(); !icon.isNull())
        QApplication::setWindowIcon(icon);
    QCommandLineParser parser;
    describe(parser);
    parser.process(app); // an unknown option is reported and ends the program
    kadenzo::QtPrompts prompts;
    kadenzo::QtSerialControl serial;
    std::unique_ptr<kadenzo::Kadenzo> program;
    // A failure while the windows are made is reported; the program then ends.
    kadenzo::guarded(prompts, [&] {
        program = std::make_unique<kadenzo::Kadenzo>(serial, prompts,
                                                     kadenzo::Kadenzo::Threads::SupplyThread);
    });
    if (!program)
        return 0;
    // The session's end, SIGTERM and SIGHUP end the program as a close with no question
    // does: a run that plays is stopped (with its "OFF" when asked for) and its log ended.
    kadenzo::Kadenzo* p = program.get();
    // The loop ends even with a box open; the supply's side finishes its jobs (the stop
    // among them) when the program is taken down.
    auto end = [p, &prompts] {
        kadenzo::guarded(prompts, [p] { p->endProgram(); });
        QCoreApplication::quit();
    };
    kadenzo::SignalPipe endSignals(end);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                     [end](QSessionManager&) { end(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, end);
    program->show();
    kadenzo::guarded(prompts, [&] { app.exec(); });
    return 0;
}
