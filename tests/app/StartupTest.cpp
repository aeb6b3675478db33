#include "AppFixture.h"
#include "SimPeer.h"
#include "behaviour/CommsWindow.h"
#include "behaviour/Config.h"
#include "behaviour/Link.h"
#include "behaviour/SequenceEditor.h"
#include "ui/ChartWindow.h"
#include "ui/Forms.h"
#include "ui/TForm1.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <qcustomplot.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

using namespace kadenzo;
using namespace kadenzo::test;

namespace {

using Startup = AppFixture;

// A first run (no data folder): no box; the status welcomes and says where the port is
// chosen, and keeps saying it once the port list is made.
TEST_F(Startup, FirstStartCreatesTheDefaultsWithAWelcomeAndOpensNoPort) {
    start();
    EXPECT_EQ(prompts.shown, std::vector<std::string>{});
    EXPECT_EQ(status(), kWelcomeStatus);
    ctx().link->idlePoll(); // the idle poll, which sends nothing with no port
    EXPECT_EQ(status(), kWelcomeStatus);
    EXPECT_EQ(readConfigFile(), "1,0,1");
    EXPECT_EQ(st().selectedModel, 1);
    EXPECT_EQ(st().lineEndMode, 1);
    EXPECT_TRUE(win().Form1->KM417R1->isChecked());
    EXPECT_FLOAT_EQ(st().maxVolts, 30.8f);
    EXPECT_FLOAT_EQ(st().maxAmps, 2.06f);
    EXPECT_FALSE(serial.open);
}

// config.INI that is a directory or a FIFO: start-up neither ends nor waits; it gives
// the missing-file box and starts with the defaults, and closing leaves the name alone.
TEST_F(Startup, AConfigThatIsNoRegularFileStartsWithTheDefaults) {
    for (bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO" : "directory");
        app.reset();
        prompts.clear();
        std::filesystem::remove_all(configFile());
        std::filesystem::create_directories(dataFolder());
        if (fifo)
            ASSERT_EQ(::mkfifo(configFile().c_str(), 0600), 0);
        else
            std::filesystem::create_directories(configFile());
        start();
        EXPECT_EQ(prompts.shown, (std::vector<std::string>{"beep", std::string("error:") +
                                                                       kConfigMissingMessage}));
        EXPECT_EQ(win().Form1->status(), kConfigUnreadableStatus);
        EXPECT_EQ(st().selectedModel, 1);
        EXPECT_EQ(st().lineEndMode, 1);
        EXPECT_FLOAT_EQ(st().maxVolts, 30.8f);
        win().Form1->close(); // the close write must not wait on the FIFO either
        app.reset();
        EXPECT_EQ(std::filesystem::is_fifo(configFile()), fifo);
        EXPECT_EQ(std::filesystem::is_directory(configFile()), !fifo);
    }
}

// After start-up the keyboard rests where Space and Enter send nothing to the supply.
TEST_F(Startup, TheFocusStartsWhereSpaceAndEnterCannotSwitchTheOutput) {
    writeConfig("1,1,0");
    start();
    ASSERT_TRUE(serial.open);
    app->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(win().Form1));
    EXPECT_EQ(QApplication::focusWidget(), win().Form1->RadioButton1);
    serial.clearRecords();
    for (Qt::Key k : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
        QTest::keyClick(QApplication::focusWidget(), k);
    EXPECT_EQ(serial.wire.find("ON"), std::string::npos) << serial.wire;
    EXPECT_FALSE(st().outputOn);
    EXPECT_TRUE(win().Form1->RadioButton1->isChecked()) << "still Manual";
}

TEST_F(Startup, ModelFromTheFileSetsChecksAndLimits) {
    struct Case {
        const char* config;
        int model;
        bool km, vd, zn;
        float volts, amps;
    } cases[] = {
        {"1,0,1", 1, true, false, false, 30.8f, 2.06f},
        {"2,0,1", 2, false, true, false, 35.4f, 5.05f},
        {"3,0,1", 3, false, false, true, 35.4f, 5.05f},
        {"7,0,1", 7, true, false, false, 30.8f, 2.06f},
        {"0,0,1", 0, true, false, false, 30.8f, 2.06f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        app.reset();
        writeConfig(c.config);
        start();
        TForm1* f = win().Form1;
        EXPECT_EQ(st().selectedModel, c.model);
        EXPECT_EQ(f->KM417R1->isChecked(), c.km);
        EXPECT_EQ(f->Vd826R1->isChecked(), c.vd);
        EXPECT_EQ(f->Zn826R1->isChecked(), c.zn);
        EXPECT_FALSE(f->Zn826R1->isVisible());
        EXPECT_FLOAT_EQ(st().maxVolts, c.volts);
        EXPECT_FLOAT_EQ(st().maxAmps, c.amps);
    }
}

TEST_F(Startup, ProbesThenOpensTheConfiguredPort) {
    serial.existing = {1, 4};
    writeConfig("1,4,0");
    start();
    EXPECT_EQ(st().comPort, 4);
    EXPECT_TRUE(serial.open);
    EXPECT_EQ(serial.openPort, 4);
    // The probe, then the opening.
    ASSERT_GE(serial.calls.size(), 4u);
    EXPECT_EQ(serial.calls[0], "PortConfigure(4)");
    EXPECT_EQ(serial.calls[1], "PortReset");
    EXPECT_EQ(serial.calls[2], "PortReset");
    EXPECT_EQ(serial.calls[3], "PortConfigure(4)");
    // Start-up asks only who is there (after a bare line end).
    EXPECT_EQ(visible(serial.wire), "\\r*idn?\\r");
}

TEST_F(Startup, APortInUseOrMissingIsForgotten) {
    for (int busy : {0, 1}) {
        SCOPED_TRACE(busy ? "in use" : "missing");
        app.reset();
        serial.existing = busy ? std::set<int>{1, 4} : std::set<int>{1};
        serial.busy = busy ? std::set<int>{4} : std::set<int>{};
        writeConfig("1,4,1");
        start();
        EXPECT_EQ(st().comPort, 0);
        EXPECT_FALSE(serial.open);
        EXPECT_EQ(ctx().session->lastError(), busy ? serr::PortInUse : serr::PortInvalid);
        EXPECT_TRUE(prompts.shown.empty());
    }
}

TEST_F(Startup, EndsIdleWithThePollArmed) {
    writeConfig("1,0,1");
    start();
    TForm1* f = win().Form1;
    EXPECT_EQ(st().stepIndex, -1);
    EXPECT_EQ(f->Edit4->text(), " ---");
    EXPECT_TRUE(ctx().idlePollTimer.enabled());
    EXPECT_EQ(ctx().idlePollTimer.interval(), 1000);
    EXPECT_FALSE(ctx().manualPollTimer.enabled());
    EXPECT_FALSE(ctx().stepTimer.enabled());
    // No port is configured: the box shows none and the status says how to choose one.
    EXPECT_EQ(f->status(), "No port chosen - Comms, Configure");
    EXPECT_EQ(win().Form3->comport_combo->currentText(), "");
    EXPECT_TRUE(f->Label3->isVisibleTo(f));
    EXPECT_FALSE(f->Edit7->isEnabled());
}

TEST_F(Startup, UnreadableConfigurationShowsTheStatusText) {
    // APPDATA names a file: no folder, no file, defaults.
    std::string blocker = appData.path().toStdString() + "/blocker";
    std::ofstream(blocker) << "x";
    setenv("APPDATA", blocker.c_str(), 1);
    start();
    EXPECT_EQ(win().Form1->status(), kConfigUnreadableStatus);
    EXPECT_TRUE(win().Form1->KM417R1->isChecked());
    EXPECT_EQ(st().lineEndMode, 1);
}

TEST_F(Startup, CloseWritesTheConfigurationAndReleasesThePort) {
    serial.existing = {1, 3};
    writeConfig("2,3,0");
    start();
    serial.clearRecords();
    win().Form1->close();
    EXPECT_EQ(readConfigFile(), "2,3,0");
    EXPECT_EQ(serial.calls, std::vector<std::string>{"PortReset"});
    EXPECT_TRUE(serial.writes.empty()) << "closing sends nothing to the supply";
}

} // namespace

namespace {

TEST_F(Startup, QuitReleasesThePortAndAsksAboutUnsavedData) {
    serial.existing = {1};
    writeConfig("1,1,1");
    start();
    TForm1* f = win().Form1;
    f->show();
    ctx().editor->unsavedChanges = 1;
    serial.clearRecords();

    // Cancel: the window stays open, but the port has been released.
    prompts.answers = {Prompts::Answer::Cancel};
    f->Quit1->trigger();
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(serial.calls, std::vector<std::string>{"PortReset"});
    EXPECT_EQ(prompts.shown.back(), "confirm:Unsaved sequence data\r Do you want to save ?");
    EXPECT_FALSE(serial.open);

    // No: the program closes without saving, writes config.INI and resets the port again.
    std::filesystem::remove(configFile());
    serial.clearRecords();
    prompts.answers = {Prompts::Answer::No};
    f->Quit1->trigger();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(serial.calls, (std::vector<std::string>{"PortReset", "PortReset"}));
    EXPECT_EQ(readConfigFile(), "1,1,1");
    EXPECT_TRUE(serial.writes.empty()) << "quitting sends nothing to the supply";
}

} // namespace

namespace {

TEST_F(Startup, ClosingTheMainWindowEndsTheProgramWithOtherWindowsOpen) {
    writeConfig("1,0,1");
    start();
    TForm1* f = win().Form1;
    f->show();
    win().Form2->show();
    win().Form3->show();
    win().Form6->show();
    win().Form7->show();
    f->Chart1->trigger();

    // The event loop ends with the main window; the fallback ends it with 1 otherwise.
    QTimer::singleShot(0, f, [f] { f->close(); });
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    fallback.start(1500);
    EXPECT_EQ(QApplication::exec(), 0) << "the program went on after its main window closed";
}

// The chart window and its plotting objects wait until the chart is first shown; what was
// read before is on it then.
TEST_F(Startup, TheChartWindowIsMadeWhenFirstShownWithEveryReadingBefore) {
    serial.existing = {1};
    writeConfig("1,1,1");
    start();
    auto chartWindows = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += w->objectName() == "Chart" ? 1 : 0;
        return n;
    };
    ctx().link->idlePoll();
    ctx().link->idlePoll();
    EXPECT_EQ(chartWindows(), 0) << "made at start-up";

    win().Form1->Chart1->trigger();
    ASSERT_EQ(chartWindows(), 1);
    ChartWindow& chart = app->chart();
    EXPECT_TRUE(chart.isVisible());
    EXPECT_EQ(chart.measuredVolts()->dataCount(), 2);
    EXPECT_EQ(chart.measuredAmps()->dataCount(), 2);
    // From now on the window takes the readings itself.
    ctx().link->idlePoll();
    EXPECT_EQ(chart.measuredVolts()->dataCount(), 3);
    win().Form1->Chart1->trigger();
    EXPECT_EQ(chartWindows(), 1);
}

} // namespace

namespace {

// The supply on the configured port is asked who it is as soon as the port opens, so
// that another model than the selected one is said at start-up, not first at Start; a
// port chosen later and another model selected are asked at once too. Each "*idn?"
// follows a bare line end.
TEST_F(Startup, ASupplyOfAnotherModelIsSaidAsSoonAsThePortOpens) {
    const std::string mismatch =
        "Unit connected and sequence do not match: VD 826R found, KM 417R wanted";
    serial.sim()->engine.setModel(sim::Model::VD826);
    writeConfig("1,1,0");
    start();
    EXPECT_EQ(serial.wire.substr(0, 7), "\r*idn?\r");
    EXPECT_EQ(status(), mismatch);
    EXPECT_TRUE(prompts.shown.empty());

    // Its model selected: asked again at once, and the mismatch is over.
    serial.clearRecords();
    ctx().editor->selectModel(2);
    EXPECT_EQ(serial.wire.substr(0, 7), "\r*idn?\r");
    EXPECT_EQ(status(), "Waiting");

    // Another port chosen: asked at once.
    serial.existing = {1, 2};
    serial.sim()->engine.setModel(sim::Model::KM417);
    serial.clearRecords();
    QComboBox* box = win().Form3->comport_combo;
    box->addItem("2");
    box->setCurrentText("2");
    ctx().comms->choosePort();
    EXPECT_EQ(serial.wire, "\r*idn?\r");
    EXPECT_EQ(status(), "Unit connected and sequence do not match: KM 417R found, VD 826R wanted");
}

} // namespace
