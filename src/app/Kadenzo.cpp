#include "app/Kadenzo.h"

#include "behaviour/CommsWindow.h"
#include "behaviour/FrontPanel.h"
#include "behaviour/Guard.h"
#include "behaviour/Link.h"
#include "behaviour/Runner.h"
#include "behaviour/SequenceEditor.h"
#include "behaviour/Shell.h"
#include "record/AppSettings.h"
#include "serial/TCWSerial.h"
#include "ui/Bindings.h"
#include "ui/Forms.h"
#include "ui/TForm1.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <ctime>
#include <initializer_list>
#include <mutex>

namespace kadenzo {
namespace {

// While TZ is unset, the C library reads the time zone afresh on every local-time
// conversion (tzset), freeing and copying its own record of it each time, so the run log's
// times on the supply's thread and Qt's on the windows' thread would race over it. Named
// once, before the supply's thread starts, the zone is read once; later conversions find TZ
// unchanged and only compare. ":/etc/localtime" is the zone the C library takes when TZ is
// unset, and Qt reads it as the system's zone.
void settleTimeZone() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (!qEnvironmentVariableIsSet("TZ"))
            qputenv("TZ", ":/etc/localtime");
        tzset();
    });
}

std::unique_ptr<Mailbox> windowsMailbox(Kadenzo::Threads threads) {
    if (threads != Kadenzo::Threads::SupplyThread)
        return nullptr;
    settleTimeZone();
    return std::make_unique<Mailbox>();
}

} // namespace

Kadenzo::Kadenzo(TCWSerial& serial, Prompts& prompts, Threads threads)
    : mainView_(w_), gridView_(w_, prompts), commsView_(w_),
      presetVoltsView_(
          w_, [](const Windows& w) -> PresetForm* { return w.Form6; },
          [](const Windows& w) -> QWidget* { return w.Form1->Button1; }, true),
      presetAmpsView_(
          w_, [](const Windows& w) -> PresetForm* { return w.Form7; },
          [](const Windows& w) -> QWidget* { return w.Form1->Button9; }, false),
      windowsMailbox_(windowsMailbox(threads)),
      supply_(windowsMailbox_ ? std::make_unique<SupplyThread>(*windowsMailbox_) : nullptr),
      bridge_(supply_ ? std::make_unique<WindowsBridge>(
                            *supply_, RealWindows{mainView_, gridView_, commsView_,
                                                  presetVoltsView_, presetAmpsView_, prompts})
                      : nullptr),
      c(serial, behaviourPrompts(prompts), behaviourViews()), shell_(std::make_unique<Shell>(c)),
      session_(std::make_unique<SupplySession>(serial, c.st, c.events)),
      link_(std::make_unique<Link>(c, *session_)), runner_(std::make_unique<Runner>(c)),
      panel_(std::make_unique<FrontPanel>(c)), editor_(std::make_unique<SequenceEditor>(c)),
      comms_(std::make_unique<CommsWindow>(c)) {
    c.shell = shell_.get();
    c.link = link_.get();
    c.session = session_.get();
    c.runner = runner_.get();
    c.panel = panel_.get();
    c.editor = editor_.get();
    c.comms = comms_.get();
    if (supply_)
        startSupplyThread(serial);

    // The main window first: its start-up loads the state the others read.
    form1_ = std::make_unique<TForm1>();
    w_.Form1 = form1_.get();
    form1_->setUpReadouts();
    follow(form1_->Edit1, &QLineEdit::textChanged, Input::FineVolts);
    follow(form1_->Edit2, &QLineEdit::textChanged, Input::FineAmps);
    for (QAction* item : {form1_->KM417R1, form1_->Vd826R1, form1_->Zn826R1})
        follow(item, &QAction::toggled, Input::MainTicks);
    link_->wire();
    bindMainWindow(w_, c, *shell_, *runner_);
    runner_->wire();
    shell_->startUp();
    wireRunLog(prompts);

    form2_ = std::make_unique<TForm2>();
    w_.Form2 = form2_.get();
    for (QAction* item : {form2_->KM417R1, form2_->Vd826R1, form2_->ZN826R1})
        follow(item, &QAction::toggled, Input::EditorTicks);
    gridView_.bind(*editor_, c.table);
    editor_->wire();
    editor_->setUp();

    form3_ = std::make_unique<TForm3>();
    w_.Form3 = form3_.get();
    follow(form3_->comport_combo, &QComboBox::currentTextChanged, Input::Port);
    follow(form3_->CheckBox1, &QCheckBox::toggled, Input::Firmware);
    bindCommsWindow(w_, c, *comms_);
    // With a supply thread, the port list is built there once every window is made.
    if (!supply_)
        comms_->setUp();

    form5_ = std::make_unique<TForm5>();
    w_.Form5 = form5_.get();
    form6_ = std::make_unique<TForm6>();
    w_.Form6 = form6_.get();
    form7_ = std::make_unique<TForm7>();
    w_.Form7 = form7_.get();
    follow(form6_->Edit1, &QLineEdit::textChanged, Input::VoltsEntry);
    follow(form7_->Edit1, &QLineEdit::textChanged, Input::AmpsEntry);
    bindFrontPanel(w_, c, *panel_);

    // The run's progress in the title, the settings last sent under the readouts.
    progress_ = std::make_unique<RunProgress>(
        *c.windowEvents,
        [this](const std::string& t) { form1_->setWindowTitle(QString::fromStdString(t)); },
        [this](const std::string& t) {
            form1_->SetLabel->setText(QString::fromLatin1(t.data(), qsizetype(t.size())));
        });

    // The chart takes every reading from start-up on, shown or not; its window and the
    // plotting library's objects are made when it is first shown.
    chart_ = std::make_unique<ChartFeed>(*c.windowEvents, c.table);
    onSignal(prompts, form1_->Chart1, &QAction::triggered, [this] {
        ChartWindow& chart = chart_->window();
        chart.setAttribute(Qt::WA_QuitOnClose, false);
        chart.show();
        chart.raise();
        chart.activateWindow();
    });

    // Closing the main window ends the program, whichever other windows are open.
    for (QWidget* w : std::initializer_list<QWidget*>{form2_.get(), form3_.get(), form5_.get(),
                                                      form6_.get(), form7_.get()})
        w->setAttribute(Qt::WA_QuitOnClose, false);
    if (supply_) {
        bridge_->pushInputs();
        c.onSupply([this] { comms_->setUp(); });
    }
}

Views Kadenzo::behaviourViews() {
    if (bridge_)
        return {bridge_->main(), bridge_->editor(), bridge_->comms(), bridge_->presetVolts(),
                bridge_->presetAmps()};
    return {mainView_, gridView_, commsView_, presetVoltsView_, presetAmpsView_};
}

Prompts& Kadenzo::behaviourPrompts(Prompts& prompts) {
    return bridge_ ? bridge_->prompts() : prompts;
}

void Kadenzo::startSupplyThread(TCWSerial& serial) {
    c.dispatcher = bridge_.get();
    c.windowEvents = &windowEvents_;
    bridge_->forwardEvents(c.events, windowEvents_);
    // A run plays the supply thread's copy of the steps, taken at its start; the editor's
    // grid follows the step being played.
    c.runTable = &runTable_;
    runTable_.onCurrentCellChanged = [this](CellPos, CellPos to) {
        c.onWindows([this, row = to.row] { c.table.setCurrentRow(row); });
    };
    QThread* thread = supply_->qthread();
    for (WindowTimer* t : {&c.manualPollTimer, &c.stepTimer, &c.idlePollTimer})
        t->moveToThread(thread);
    serial.moveToThread(thread);
}

template <class Sender, class Signal>
void Kadenzo::follow(Sender* sender, Signal signal, Input input) {
    // With a supply thread, an input that handlers on the supply's side read is handed over
    // as the user changes it. Connected before the window's own handlers, so that the value
    // is handed over before a job that reads it is posted.
    if (bridge_)
        QObject::connect(sender, signal, sender, [this, input] { bridge_->pushInput(input); });
}

void Kadenzo::syncSupply() {
    if (supply_)
        supply_->sync();
}

void Kadenzo::wireRunLog(Prompts& prompts) {
    // Start-up has found config.INI: our own settings file lies beside it.
    runLog_ = std::make_unique<RunLog>(c.events, std::string("Kadenzo ") + KADENZO_VERSION);
    logFolder_ = logFolder(c.st.configPath);
    runLog_->setFolder(logFolder_);
    // Said once in the status; the run goes on.
    runLog_->onFailure([this](const std::string& message) { c.main.setStatus(message); });
    onSignal(prompts, form1_->LogFolder1, &QAction::triggered, [this, &prompts] {
        const QString chosen = QFileDialog::getExistingDirectory(
            form1_.get(), QStringLiteral("Log folder"), QString::fromStdString(logFolder_));
        if (chosen.isEmpty())
            return;
        if (!setLogFolder(c.st.configPath, chosen.toStdString()))
            prompts.error("Cannot write file " + settingsPath(c.st.configPath));
        // The log writes on the supply's side, where the readings are taken.
        logFolder_ = chosen.toStdString();
        c.onSupply([this, folder = logFolder_] { runLog_->setFolder(folder); });
    });
}

Kadenzo::~Kadenzo() {
    if (supply_) {
        // The supply's side ends first, its timers stopped and its objects handed back to
        // this thread, which deletes them.
        QThread* here = QThread::currentThread();
        supply_->call([this, here] {
            for (WindowTimer* t : {&c.manualPollTimer, &c.stepTimer, &c.idlePollTimer}) {
                t->setEnabled(false);
                t->moveToThread(here);
            }
            c.CWSerial1.OnError = nullptr;
            c.CWSerial1.moveToThread(here);
        });
        supply_.reset();
        bridge_->supplyEnded();
        // What the supply's side posted last is shown no more; whatever the windows still
        // set off while they are taken down runs here, on the one thread left.
        windowsMailbox_.reset();
        c.dispatcher = &c.oneThread;
    }
    // The serial control outlives us: its error event must not reach a dead window.
    c.CWSerial1.OnError = nullptr;
    // The windows go before the behaviour and the views that reach them.
    progress_.reset();
    chart_.reset();
    form7_.reset();
    form6_.reset();
    form5_.reset();
    form3_.reset();
    form2_.reset();
    form1_.reset();
    w_ = {};
    gridView_.unbind();
}

void Kadenzo::endProgram() {
    if (form1_->isVisible())
        shell_->closeWithoutQuestions();
}

void Kadenzo::show() {
    centreOnScreen(form1_.get());
    // The keyboard starts on the Manual mode button, where Space and Enter change
    // nothing on the supply (the first control in the window would be ON/OFF).
    form1_->RadioButton1->setFocus(Qt::OtherFocusReason);
    form1_->show();
}

} // namespace kadenzo
