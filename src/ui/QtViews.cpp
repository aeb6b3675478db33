/*
 * Puts what the behaviour layer tells the main, preset and communication windows into their
 * widgets, and reads the user's entries and ticks back. Each view keeps a reference to the shared
 * Windows and reads the window pointers inside it on each call, so the Windows object must outlive
 * the views. Most methods map one call to one widget operation. Text is converted from
 * std::string_view as Latin-1 or UTF-8 depending on the field. QtPresetView serves either preset
 * window: it reaches its form and the main window's opening button through the function pointers
 * it was built with.
 */
#include "ui/QtViews.h"

#include "ui/Forms.h"
#include "ui/TForm1.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>

#include <algorithm>

namespace kadenzo {
namespace {

QString latin1(std::string_view text) {
    // Latin-1 maps each byte to one character; it is used for the readouts, comment, notice and
    // test text, while the other fields are read as UTF-8.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Colour of a lit lamp (red, colour value 255) and of a dark one.
QColor lampColour(bool lit) {
    return lit ? lampOn() : lampOff();
}

} // namespace

// ---------------------------------------------------------------- main window

void QtMainView::setStatus(std::string_view text) {
    w_.Form1->setStatus(utf8(text));
}

std::string QtMainView::status() const {
    return w_.Form1->status().toStdString();
}

void QtMainView::repaintStatus() {
    // repaint() paints at once instead of queuing an update, so the new status shows even while
    // the caller keeps the event loop busy.
    w_.Form1->StatusBar1->repaint();
}

void QtMainView::showVolts(std::string_view text) {
    w_.Form1->Panel1->setText(latin1(text));
}

void QtMainView::showAmps(std::string_view text) {
    w_.Form1->Panel2->setText(latin1(text));
}

void QtMainView::setLamp(Lamp lamp, bool lit) {
    // Every lamp other than Output is drawn on lim_led.
    Shape* shape = lamp == Lamp::Output ? w_.Form1->on_led : w_.Form1->lim_led;
    shape->setBrushColor(lampColour(lit));
}

void QtMainView::showStep(std::string_view text) {
    w_.Form1->Edit4->setText(utf8(text));
}

void QtMainView::setProgressRange(int minimum, int maximum) {
    w_.Form1->ProgressBar1->setRange(minimum, maximum);
}

void QtMainView::setProgress(int value) {
    w_.Form1->ProgressBar1->setValue(value);
}

void QtMainView::resetProgress() {
    QProgressBar* bar = w_.Form1->ProgressBar1;
    // Zero is clamped into the bar's range: with 0..100 the bar goes to 0, and with 5..20 it goes
    // to 5.
    bar->setValue(std::clamp(0, bar->minimum(), bar->maximum()));
}

void QtMainView::showComment(std::string_view text) {
    w_.Form1->Edit9->setText(latin1(text));
}

void QtMainView::clearComment() {
    w_.Form1->Edit9->clear();
}

void QtMainView::showNotice(std::string_view text) {
    // One notice, made once and kept by the main window; it blocks nothing.
    auto* box = w_.Form1->findChild<QMessageBox*>(kNoticeName);
    if (box == nullptr) {
        box =
            new QMessageBox(QMessageBox::Warning, "Kadenzo", QString(), QMessageBox::Ok, w_.Form1);
        box->setObjectName(kNoticeName);
        box->setWindowModality(Qt::NonModal);
        box->setModal(false);
    }
    box->setText(latin1(text));
    box->show();
    box->raise();
}

bool QtMainView::loopTicked() const {
    return w_.Form1->CheckBox5->isChecked();
}

bool QtMainView::autoOnTicked() const {
    return w_.Form1->CheckBox3->isChecked();
}

bool QtMainView::autoOffTicked() const {
    return w_.Form1->CheckBox4->isChecked();
}

bool QtMainView::manualChosen() const {
    return w_.Form1->RadioButton1->isChecked();
}

bool QtMainView::autoChosen() const {
    return w_.Form1->RadioButton2->isChecked();
}

std::string QtMainView::passesText() const {
    return w_.Form1->Edit8->text().toStdString();
}

void QtMainView::setPassesText(std::string_view text) {
    w_.Form1->Edit8->setText(utf8(text));
}

std::string QtMainView::stepTimeText() const {
    return w_.Form1->Edit7->text().toStdString();
}

void QtMainView::setStepTimeText(std::string_view text) {
    w_.Form1->Edit7->setText(utf8(text));
}

void QtMainView::showManualChosen() {
    TForm1* f = w_.Form1;
    f->RadioButton1->setChecked(true);
    // Manual mode disables the step-time entry and its up-down control and hides Label3;
    // showAutoChosen reverses all three.
    f->UpDown3->setEnabled(false);
    f->Edit7->setEnabled(false);
    f->Label3->hide();
}

void QtMainView::showAutoChosen() {
    TForm1* f = w_.Form1;
    f->RadioButton2->setChecked(true);
    f->Edit7->setEnabled(true);
    f->UpDown3->setEnabled(true);
    f->Label3->show();
}

void QtMainView::setStartEnabled(bool on) {
    w_.Form1->Button8->setEnabled(on);
}

void QtMainView::setOutputSwitchEnabled(bool on) {
    w_.Form1->Button2->setEnabled(on);
}

void QtMainView::setStepUpEnabled(bool on) {
    w_.Form1->Button3->setEnabled(on);
}

void QtMainView::setStepDownEnabled(bool on) {
    w_.Form1->Button4->setEnabled(on);
}

void QtMainView::setManualStepEnabled(bool on) {
    w_.Form1->Button6->setEnabled(on);
}

std::string QtMainView::fineVoltsText() const {
    return w_.Form1->Edit1->text().toStdString();
}

void QtMainView::setFineVoltsText(std::string_view text) {
    w_.Form1->Edit1->setText(utf8(text));
}

std::string QtMainView::fineAmpsText() const {
    return w_.Form1->Edit2->text().toStdString();
}

void QtMainView::setFineAmpsText(std::string_view text) {
    w_.Form1->Edit2->setText(utf8(text));
}

ModelTicks QtMainView::modelTicks() const {
    TForm1* f = w_.Form1;
    // The tick order here, KM417R1, Vd826R1 then Zn826R1, must match the indexes 0, 1 and 2 used
    // by setModelTicks.
    return {f->KM417R1->isChecked(), f->Vd826R1->isChecked(), f->Zn826R1->isChecked()};
}

void QtMainView::setModelTicks(const ModelTicks& ticks) {
    TForm1* f = w_.Form1;
    f->KM417R1->setChecked(ticks[0]);
    f->Vd826R1->setChecked(ticks[1]);
    f->Zn826R1->setChecked(ticks[2]);
}

void QtMainView::applyControlSet(ControlSet set) {
    applyControlSetToWindows(w_, set);
}

void QtMainView::closeWindow() {
    w_.Form1->close();
}

void QtMainView::showAbout() {
    // exec() is modal, so this returns only after the About window is closed.
    w_.Form5->exec();
}

// ---------------------------------------------------------------- preset windows

std::string QtPresetView::entry() const {
    // The form is looked up on each call. Only setSendEnabled checks it for null; every other
    // preset method expects the window to exist already.
    return form_(w_)->Edit1->text().toStdString();
}

void QtPresetView::setEntry(std::string_view text) {
    form_(w_)->Edit1->setText(utf8(text));
}

void QtPresetView::clearEntry() {
    form_(w_)->Edit1->clear();
}

void QtPresetView::setSendEnabled(bool on) {
    if (PresetForm* form = form_(w_))
        form->Button1->setEnabled(on);
}

void QtPresetView::showLimit(std::string_view text) {
    form_(w_)->setLimit(utf8(text));
}

void QtPresetView::showLastSent(std::string_view text) {
    form_(w_)->setLastSent(utf8(text));
}

void QtPresetView::showWindow() {
    PresetForm* form = form_(w_);
    // The window is placed beside its button only when it is not already showing, so a window the
    // user has moved stays where it is.
    if (!form->isVisible())
        form->showBeside(button_(w_), opensLeft_);
    form->show();
    form->raise();
    // The window gets keyboard focus so the entry can be typed into straight away.
    form->activateWindow();
}

// ---------------------------------------------------------------- communication window

void QtCommsView::showWindow() {
    // The communication window is shown without blocking, unlike the About window.
    w_.Form3->show();
    w_.Form3->raise();
}

std::string QtCommsView::portText() const {
    return w_.Form3->comport_combo->currentText().toStdString();
}

void QtCommsView::clearPorts() {
    w_.Form3->comport_combo->clear();
}

void QtCommsView::addPort(std::string_view text, std::string_view device) {
    QComboBox* box = w_.Form3->comport_combo;
    box->addItem(utf8(text));
    // The device is stored as the item's tool-tip data for showCurrentPortDevice to show later; a
    // port added with no device leaves an empty tool tip when it is current.
    if (!device.empty())
        box->setItemData(box->count() - 1, utf8(device), Qt::ToolTipRole);
}

void QtCommsView::selectPortIndex(int index) {
    w_.Form3->comport_combo->setCurrentIndex(index);
}

bool QtCommsView::selectPort(std::string_view text) {
    QComboBox* box = w_.Form3->comport_combo;
    // findText matches the whole text, case-sensitively; when nothing matches, the current
    // selection is left unchanged.
    const int i = box->findText(utf8(text));
    if (i < 0)
        return false;
    box->setCurrentIndex(i);
    return true;
}

void QtCommsView::showCurrentPortDevice() {
    QComboBox* box = w_.Form3->comport_combo;
    const int shown = box->currentIndex();
    // currentIndex is -1 when the list is empty, and the tool tip is then cleared.
    box->setToolTip(shown >= 0 ? box->itemData(shown, Qt::ToolTipRole).toString() : QString());
}

void QtCommsView::setPortToolTip(std::string_view text) {
    w_.Form3->comport_combo->setToolTip(utf8(text));
}

void QtCommsView::selectFirstBaud() {
    w_.Form3->baud_combo->setCurrentIndex(0);
}

void QtCommsView::setTestText(std::string_view text) {
    w_.Form3->Edit1->setText(latin1(text));
}

void QtCommsView::clearTestText() {
    w_.Form3->Edit1->clear();
}

void QtCommsView::repaintWindow() {
    // The window is painted at once rather than at the next pass of the event loop.
    w_.Form3->repaint();
}

bool QtCommsView::firmwareTicked() const {
    return w_.Form3->CheckBox1->isChecked();
}

void QtCommsView::setFirmwareTicked(bool on) {
    w_.Form3->CheckBox1->setChecked(on);
}

void QtCommsView::showSuspended(bool suspended) {
    TForm3* f = w_.Form3;
    // The ampersand marks the button's keyboard mnemonic, Alt+R or Alt+S.
    f->Button2->setText(suspended ? "&Resume" : "&Suspend");
    f->setWindowTitle(suspended ? "Communication Suspended" : "Communication Configuration");
}

} // namespace kadenzo
