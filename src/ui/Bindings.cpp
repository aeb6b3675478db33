#include "ui/Bindings.h"

#include "behaviour/CommsWindow.h"
#include "behaviour/FrontPanel.h"
#include "behaviour/Guard.h"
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

} // namespace

void bindMainWindow(const Windows& w, Prompts& p, Shell& shell, Runner& runner) {
    TForm1* f = w.Form1;
    Shell* s = &shell;
    onSignal(p, f->Quit1, &QAction::triggered, [s] { s->Quit1Click(); });
    onSignal(p, f->About2, &QAction::triggered, [s] { s->About2Click(); });
    onSignal(p, f->Editor1, &QAction::triggered, [s] { s->Editor1Click(); });
    onSignal(p, f->Configure1, &QAction::triggered, [s] { s->Configure1Click(); });
    f->onCloseQuery = [s, &p] {
        bool close = true;
        guarded(p, [&] { close = s->FormCloseQuery(); });
        return close;
    };
    f->onClose = [s, &p] { guarded(p, [&] { s->FormClose(); }); };

    Runner* r = &runner;
    onSignal(p, f->Button8, &QPushButton::clicked, [r] { r->Button8Click(); });
    onSignal(p, f->Button5, &QPushButton::clicked, [r] { r->Button5Click(); });
    onSignal(p, f->Button6, &QPushButton::clicked, [r] { r->Button6Click(); });
    onSignal(p, f->Button7, &QPushButton::clicked, [r] { r->Button7Click(); });
    onSignal(p, f->Button3, &QPushButton::clicked, [r] { r->Button3Click(); });
    onSignal(p, f->Button4, &QPushButton::clicked, [r] { r->Button4Click(); });
    onSignal(p, f->RadioButton1, &QRadioButton::clicked, [r] { r->RadioButton1Click(); });
    onSignal(p, f->RadioButton2, &QRadioButton::clicked, [r] { r->RadioButton2Click(); });
    installKeyPress(f->Edit7, [r](char16_t& key) { r->Edit7KeyPress(key); });
    installKeyPress(f->Edit8, [r](char16_t& key) { r->Edit8KeyPress(key); });
}

void bindFrontPanel(const Windows& w, Prompts& p, FrontPanel& panel) {
    TForm1* f = w.Form1;
    FrontPanel* fp = &panel;
    onSignal(p, f->Button2, &QPushButton::clicked, [fp] { fp->Button2Click(); });
    onSignal(p, f->Button1, &QPushButton::clicked, [fp] { fp->Button1Click(); });
    onSignal(p, f->Button9, &QPushButton::clicked, [fp] { fp->Button9Click(); });
    onSignal(p, f->Edit1, &QLineEdit::textChanged, [fp] { fp->Edit1Change(); });
    onSignal(p, f->Edit2, &QLineEdit::textChanged, [fp] { fp->Edit2Change(); });

    setUpPresetEntry(w.Form6, FrontPanel::kLongestVoltsEntry);
    setUpPresetEntry(w.Form7, FrontPanel::kLongestAmpsEntry);
    onSignal(p, w.Form6->Button1, &QPushButton::clicked, [fp] { fp->Form6Button1Click(); });
    onSignal(p, w.Form7->Button1, &QPushButton::clicked, [fp] { fp->Form7Button1Click(); });
    installKeyPress(w.Form6->Edit1, [fp](char16_t& key) { fp->Form6Edit1KeyPress(key); });
    installKeyPress(w.Form7->Edit1, [fp](char16_t& key) { fp->Form7Edit1KeyPress(key); });
}

void bindCommsWindow(const Windows& w, Prompts& p, CommsWindow& comms) {
    TForm3* f = w.Form3;
    CommsWindow* cw = &comms;
    QComboBox* box = f->comport_combo;
    // The port box reacts to the user only (an entry picked, a character typed), not to
    // the list being built. Typed text is taken as typed: no completion from the list.
    box->setCompleter(nullptr);
    onSignal(p, box, &QComboBox::activated, [cw] { cw->comport_comboChange(); });
    onSignal(p, box->lineEdit(), &QLineEdit::textEdited, [cw] { cw->comport_comboChange(); });
    onSignal(p, f->Button1, &QPushButton::clicked, [cw] { cw->Button1Click(); });
    // Also when the box is ticked by the program, as at creation.
    onSignal(p, f->CheckBox1, &QCheckBox::toggled, [cw] { cw->CheckBox1Click(); });
    onSignal(p, f->Button2, &QPushButton::clicked, [cw] { cw->Button2Click(); });
    onSignal(p, f->Button3, &QPushButton::clicked, [cw] { cw->Button3Click(); });
    f->onClose = [cw, &p] { guarded(p, [cw] { cw->FormClose(); }); };
}

} // namespace kadenzo
