#include "ui/Bindings.h"

#include "behaviour/CommsWindow.h"
#include "behaviour/Context.h"
#include "behaviour/FrontPanel.h"
#include "behaviour/Guard.h"
#include "behaviour/RunHandover.h"
#include "behaviour/Runner.h"
#include "behaviour/Shell.h"
#include "ui/Forms.h"
#include "ui/TForm1.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

namespace kadenzo {
namespace {

// Typed keys pass the key filter; pasted text does not, so the entry itself keeps to
// what the filter lets through: at most `longest` characters (a longer paste is cut),
// digits and one ".".
void setUpPresetEntry(PresetForm* form, int longest) {
    QLineEdit* entry = form->Edit1;
    entry->setMaxLength(longest);
    entry->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), entry));
}

// A click or change whose handler may talk to the supply: the handler runs on the
// supply's side, after the changes handed over before it.
template <class Sender, class Signal, class F>
void toSupply(Context& c, Sender* sender, Signal signal, F f) {
    QObject::connect(sender, signal, sender, [&c, f] { c.onSupply(f); });
}

} // namespace

void bindMainWindow(const Windows& w, Context& c, Shell& shell, Runner& runner) {
    TForm1* f = w.Form1;
    Prompts& p = c.prompts;
    Shell* s = &shell;
    toSupply(c, f->Quit1, &QAction::triggered, [s] { s->quit(); });
    onSignal(p, f->About2, &QAction::triggered, [s] { s->showAbout(); });
    onSignal(p, f->Editor1, &QAction::triggered, [s] { s->showEditor(); });
    onSignal(p, f->Configure1, &QAction::triggered, [s] { s->showComms(); });
    f->onCloseQuery = [s, &p] {
        bool close = true;
        guarded(p, [&] { close = s->mayClose(); });
        return close;
    };
    f->onClose = [s, &c] { c.onSupply([s] { s->shutDown(); }); };

    Runner* r = &runner;
    // A start takes the run settings and the editor's steps with it.
    auto startWith = [&c, r](QPushButton* button, void (Runner::*start)()) {
        QObject::connect(button, &QPushButton::clicked, button,
                         [&c, r, start] { startFromWindows(c, *r, start); });
    };
    startWith(f->Button8, &Runner::start);
    // Stop counts from the moment it is pressed, whatever the supply's side is doing.
    QObject::connect(f->Button5, &QPushButton::clicked, f->Button5, [r] { r->askStop(); });
    toSupply(c, f->Button5, &QPushButton::clicked, [r] { r->stop(); });
    startWith(f->Button6, &Runner::startManualRun);
    startWith(f->Button7, &Runner::startAutoRun);
    toSupply(c, f->Button3, &QPushButton::clicked, [r] { r->stepUp(); });
    toSupply(c, f->Button4, &QPushButton::clicked, [r] { r->stepDown(); });
    onSignal(p, f->RadioButton1, &QRadioButton::clicked, [r] { r->chooseManual(); });
    onSignal(p, f->RadioButton2, &QRadioButton::clicked, [r] { r->chooseAuto(); });
    installKeyPress(f->Edit7, [](char16_t& key) { Runner::digitsOnly(key); });
    installKeyPress(f->Edit8, [](char16_t& key) { Runner::digitsOnly(key); });
    // The run settings go to the runner as they change, whoever changes them (the user or
    // the behaviour), and once now.
    auto handOver = [&c, r] { handOverRunSettings(c, *r); };
    for (QCheckBox* box : {f->CheckBox3, f->CheckBox4, f->CheckBox5})
        onSignal(p, box, &QCheckBox::toggled, handOver);
    for (QRadioButton* radio : {f->RadioButton1, f->RadioButton2})
        onSignal(p, radio, &QRadioButton::toggled, handOver);
    for (QLineEdit* edit : {f->Edit7, f->Edit8})
        onSignal(p, edit, &QLineEdit::textChanged, handOver);
    handOver();
}

void bindFrontPanel(const Windows& w, Context& c, FrontPanel& panel) {
    TForm1* f = w.Form1;
    FrontPanel* fp = &panel;
    toSupply(c, f->Button2, &QPushButton::clicked, [fp] { fp->toggleOutput(); });
    toSupply(c, f->Button1, &QPushButton::clicked, [fp] { fp->showVoltsPreset(); });
    toSupply(c, f->Button9, &QPushButton::clicked, [fp] { fp->showAmpsPreset(); });
    toSupply(c, f->Edit1, &QLineEdit::textChanged, [fp] { fp->trimVolts(); });
    toSupply(c, f->Edit2, &QLineEdit::textChanged, [fp] { fp->trimAmps(); });

    setUpPresetEntry(w.Form6, FrontPanel::kLongestVoltsEntry);
    setUpPresetEntry(w.Form7, FrontPanel::kLongestAmpsEntry);
    toSupply(c, w.Form6->Button1, &QPushButton::clicked, [fp] { fp->sendPresetVolts(); });
    toSupply(c, w.Form7->Button1, &QPushButton::clicked, [fp] { fp->sendPresetAmps(); });
    installKeyPress(w.Form6->Edit1, [fp](char16_t& key) { fp->filterPresetVoltsKey(key); });
    installKeyPress(w.Form7->Edit1, [fp](char16_t& key) { fp->filterPresetAmpsKey(key); });
}

void bindCommsWindow(const Windows& w, Context& c, CommsWindow& comms) {
    TForm3* f = w.Form3;
    Prompts& p = c.prompts;
    CommsWindow* cw = &comms;
    QComboBox* box = f->comport_combo;
    // The port box reacts to the user only (an entry picked, a character typed), not to
    // the list being built. Typed text is taken as typed: no completion from the list.
    box->setCompleter(nullptr);
    toSupply(c, box, &QComboBox::activated, [cw] { cw->choosePort(); });
    toSupply(c, box->lineEdit(), &QLineEdit::textEdited, [cw] { cw->choosePort(); });
    toSupply(c, f->Button1, &QPushButton::clicked, [cw] { cw->testPort(); });
    // Also when the box is ticked by the program, as at creation.
    toSupply(c, f->CheckBox1, &QCheckBox::toggled, [cw] { cw->chooseLineEnd(); });
    toSupply(c, f->Button2, &QPushButton::clicked, [cw] { cw->toggleSuspend(); });
    toSupply(c, f->Button3, &QPushButton::clicked, [cw] { cw->findSupply(); });
    f->onClose = [cw, &p] { guarded(p, [cw] { cw->windowClosed(); }); };
}

} // namespace kadenzo
