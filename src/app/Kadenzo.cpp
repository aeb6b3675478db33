#include "app/Kadenzo.h"

#include "behaviour/AppSettings.h"
#include "behaviour/CommsWindow.h"
#include "behaviour/FrontPanel.h"
#include "behaviour/Guard.h"
#include "behaviour/Link.h"
#include "behaviour/Runner.h"
#include "behaviour/SequenceEditor.h"
#include "behaviour/Shell.h"
#include "serial/TCWSerial.h"
#include "ui/Bindings.h"
#include "ui/Forms.h"
#include "ui/TForm1.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <initializer_list>

namespace kadenzo {

Kadenzo::Kadenzo(TCWSerial& serial, Prompts& prompts)
    : mainView_(w_), gridView_(w_, prompts), commsView_(w_),
      presetVoltsView_(
          w_, [](const Windows& w) -> PresetForm* { return w.Form6; },
          [](const Windows& w) -> QWidget* { return w.Form1->Button1; }, true),
      presetAmpsView_(
          w_, [](const Windows& w) -> PresetForm* { return w.Form7; },
          [](const Windows& w) -> QWidget* { return w.Form1->Button9; }, false),
      c(serial, prompts, {mainView_, gridView_, commsView_, presetVoltsView_, presetAmpsView_}),
      shell_(std::make_unique<Shell>(c)), link_(std::make_unique<Link>(c)),
      runner_(std::make_unique<Runner>(c)), panel_(std::make_unique<FrontPanel>(c)),
      editor_(std::make_unique<SequenceEditor>(c)), comms_(std::make_unique<CommsWindow>(c)) {
    c.shell = shell_.get();
    c.link = link_.get();
    c.runner = runner_.get();
    c.panel = panel_.get();
    c.editor = editor_.get();
    c.comms = comms_.get();

    // The main window first: its start-up loads the state the others read.
    form1_ = std::make_unique<TForm1>();
    w_.Form1 = form1_.get();
    form1_->setUpReadouts();
    link_->wire();
    bindMainWindow(w_, prompts, *shell_, *runner_);
    runner_->wire();
    shell_->FormCreate();
    wireRunLog(prompts);

    form2_ = std::make_unique<TForm2>();
    w_.Form2 = form2_.get();
    gridView_.bind(*editor_, c.table);
    editor_->wire();
    editor_->FormCreate();

    form3_ = std::make_unique<TForm3>();
    w_.Form3 = form3_.get();
    bindCommsWindow(w_, prompts, *comms_);
    comms_->FormCreate();

    form5_ = std::make_unique<TForm5>();
    w_.Form5 = form5_.get();
    form6_ = std::make_unique<TForm6>();
    w_.Form6 = form6_.get();
    form7_ = std::make_unique<TForm7>();
    w_.Form7 = form7_.get();
    bindFrontPanel(w_, prompts, *panel_);

    // The run's progress in the title, the settings last sent under the readouts.
    progress_ = std::make_unique<RunProgress>(
        c.events,
        [this](const std::string& t) { form1_->setWindowTitle(QString::fromStdString(t)); },
        [this](const std::string& t) {
            form1_->SetLabel->setText(QString::fromLatin1(t.data(), qsizetype(t.size())));
        });

    // The chart takes every reading from start-up on, shown or not.
    chart_ = std::make_unique<ChartWindow>(c.events, c.table);
    onSignal(prompts, form1_->Chart1, &QAction::triggered, [this] {
        chart_->show();
        chart_->raise();
        chart_->activateWindow();
    });

    // Closing the main window ends the program, whichever other windows are open.
    for (QWidget* w : std::initializer_list<QWidget*>{form2_.get(), form3_.get(), form5_.get(),
                                                      form6_.get(), form7_.get(), chart_.get()})
        w->setAttribute(Qt::WA_QuitOnClose, false);
}

void Kadenzo::wireRunLog(Prompts& prompts) {
    // Start-up has found config.INI: our own settings file lies beside it.
    runLog_ = std::make_unique<RunLog>(
        c.events, [this] { return runLogFacts(c, std::string("Kadenzo ") + KADENZO_VERSION); });
    runLog_->setFolder(logFolder(c.st.configPath));
    // Said once in the status; the run goes on.
    runLog_->onFailure([this](const std::string& message) { c.main.setStatus(message); });
    onSignal(prompts, form1_->LogFolder1, &QAction::triggered, [this, &prompts] {
        const QString chosen = QFileDialog::getExistingDirectory(
            form1_.get(), QStringLiteral("Log folder"), QString::fromStdString(runLog_->folder()));
        if (chosen.isEmpty())
            return;
        if (!setLogFolder(c.st.configPath, chosen.toStdString()))
            prompts.error("Cannot write file " + settingsPath(c.st.configPath));
        runLog_->setFolder(chosen.toStdString());
    });
}

Kadenzo::~Kadenzo() {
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

void Kadenzo::show() {
    centreOnScreen(form1_.get());
    // The keyboard starts on the Manual mode button, where Space and Enter change
    // nothing on the supply (the first control in the window would be ON/OFF).
    form1_->RadioButton1->setFocus(Qt::OtherFocusReason);
    form1_->show();
}

} // namespace kadenzo
