/*
 * Builds the fixed-layout Qt windows: the sequence editor, the communication dialog, the About box
 * and the volts and amps entry windows, with controls at fixed pixel positions. Events reach their
 * owners through the callbacks onShow, onDeactivate and onClose, each called only when set. The
 * editor alone can grow, and its resizeEvent keeps the classic layout's margins.
 */
#include "ui/Forms.h"

#include "ui/Logo.h"
#include "ui/Widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTableView>

#include <algorithm>

namespace kadenzo {
namespace {

// Names a single font family for every window here.
QFont sansSerif(int points, bool bold) {
    QFont f("MS Sans Serif");
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

// A fixed-size window with title, system menu and close button; the minimise button only when
// asked.
Qt::WindowFlags fixedWindow(bool minimise) {
    Qt::WindowFlags f = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
    if (minimise)
        f |= Qt::WindowMinimizeButtonHint;
    return f;
}

} // namespace

// Uses the window's current size, so it has to follow sizing; a widget with no screen is not
// moved.
void centreOnScreen(QWidget* w) {
    if (QScreen* s = w->screen()) {
        QRect avail = s->availableGeometry();
        w->move(avail.center() - QPoint(w->width() / 2, w->height() / 2));
    }
}

TForm2::TForm2(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle("Sequence Editor");
    // It opens at its classic size and can be made larger to show more steps.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
    auto* c = new QWidget(this);
    // The classic client size is the least the editor can shrink to.
    c->setMinimumSize(kClientWidth, kClientHeight);
    c->setFont(sansSerif(8, false));
    setCentralWidget(c);

    StringGrid1 = place(new QTableView(c), 16, 8, 577, 377);
    StringGrid1->setFont(sansSerif(8, true));
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    StringGrid1->setShowGrid(true);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->horizontalHeader()->hide();
    // Rows keep a fixed height of 16 pixels.
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->verticalHeader()->setDefaultSectionSize(16);
    StringGrid1->verticalHeader()->setMinimumSectionSize(16);

    StringGrid1->setAccessibleName("Sequence steps");
    Button1 = place(new QPushButton("&Add", c), 608, 8, 41, 33);
    Button2 = place(new QPushButton("&Delete", c), 608, 56, 41, 33);
    Button2->setEnabled(false);
    Button3 = place(new QPushButton("I&nsert", c), 608, 104, 41, 33);
    Button4 = place(new QPushButton("&Copy", c), 608, 152, 41, 33);
    // Close sits 10 pixels above the bottom of a 398-pixel-high area, the margin resizeEvent
    // keeps.
    Button6 = place(new QPushButton("Cl&ose", c), 608, 398 - 10 - 33, 41, 33);
    connect(Button6, &QPushButton::clicked, this, &QWidget::close);

    QMenuBar* mb = menuBar();
    File1 = mb->addMenu("&File");
    New1 = File1->addAction("&New");
    Load1 = File1->addAction("&Load");
    Importcsv1 = File1->addAction("&Import csv");
    Save1 = File1->addAction("&Save");
    SaveAs1 = File1->addAction("Save &As...");
    New1->setShortcut(QKeySequence::New);
    Load1->setShortcut(QKeySequence::Open);
    Save1->setShortcut(QKeySequence::Save);
    SaveAs1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    I1 = mb->addMenu("&Instrument");
    KM417R1 = I1->addAction("&KM 417R");
    Vd826R1 = I1->addAction("&VD 826R");
    ZN826R1 = I1->addAction("&ZN 826R");
    for (QAction* a : {KM417R1, Vd826R1, ZN826R1})
        a->setCheckable(true);
    // The action exists but is not offered in the menu.
    ZN826R1->setVisible(false);

    openMenuBarOnF10(this);
    // The window's height adds the menu bar, so the client area gets its classic size.
    resize(kClientWidth, kClientHeight + mb->sizeHint().height());
    move(10, 10);
}

void TForm2::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    // The grid takes what the window gains; the buttons keep to its right edge and
    // "Close" to its bottom.
    QWidget* c = centralWidget();
    // Below the classic size the layout stays as at that size.
    const int w = std::max(c->width(), kClientWidth);
    const int h = std::max(c->height(), kClientHeight);
    // The grid keeps its classic right margin: with a client 100 pixels wider it is 677 wide and
    // the buttons move to 708.
    const int gridWidth = w - (kClientWidth - 577);
    // The last column (the comment) takes the width the grid gains or loses.
    if (QAbstractItemModel* m = StringGrid1->model(); m && m->columnCount() > 0) {
        const int last = m->columnCount() - 1;
        // This runs before setGeometry, while width() still gives the old grid width; the
        // difference moves to the last column, which never drops below 16.
        StringGrid1->setColumnWidth(
            last, std::max(16, StringGrid1->columnWidth(last) + gridWidth - StringGrid1->width()));
    }
    StringGrid1->setGeometry(16, 8, gridWidth, h - (kClientHeight - 377));
    const int buttonsLeft = w - (kClientWidth - 608);
    for (QPushButton* b : {Button1, Button2, Button3, Button4})
        b->move(buttonsLeft, b->y());
    Button6->move(buttonsLeft, h - 10 - 33);
}

// The callback runs after Qt's own handling, once the window is shown.
void TForm2::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (onShow)
        onShow();
}

void TForm2::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    // Only a loss of activation calls onDeactivate; gaining it does not.
    if (e->type() == QEvent::ActivationChange && !isActiveWindow() && onDeactivate)
        onDeactivate();
}

TForm3::TForm3(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Communication Configuration");
    setWindowFlags(fixedWindow(true));
    setFixedSize(359, 150);
    setFont(sansSerif(8, false));
    Panel2 = place(new QLabel("Comport", this), 32, 8, 60, 16);
    comport_combo = place(new QComboBox(this), 8, 24, 137, 21);
    // Editable so a port number can be typed; typed text is not added to the list.
    comport_combo->setEditable(true);
    comport_combo->setInsertPolicy(QComboBox::NoInsert);
    Panel3 = place(new QLabel("Baud", this), 128, 8, 40, 16);
    baud_combo = place(new QComboBox(this), 160, 24, 89, 21);
    baud_combo->addItem("9600");
    // 9600 is the one rate, and the box cannot be changed.
    baud_combo->setEnabled(false);
    // Screen readers on Linux name a combo box by its label and read its text as its value.
    Panel2->setBuddy(comport_combo);
    Panel3->setBuddy(baud_combo);
    comport_combo->setAccessibleName("Comport");
    comport_combo->lineEdit()->setAccessibleName("Comport");
    baud_combo->setAccessibleName("Baud");
    Button2 = place(new QPushButton("&Suspend", this), 272, 16, 57, 33);
    Button1 = place(new QPushButton("&Test", this), 32, 56, 73, 25);
    Button3 = place(new QPushButton("&Find supply", this), 32, 114, 97, 25);
    // Enter in the port field chooses the port; it presses no button.
    for (QPushButton* b : {Button1, Button2, Button3})
        b->setAutoDefault(false);
    Button1->setFont(sansSerif(8, true));
    Edit1 = place(new QLineEdit(this), 120, 56, 233, 21);
    Edit1->setAccessibleName("Test reply");
    CheckBox1 = place(new QCheckBox("&PSU Firmware : v1.12 or later", this), 32, 88, 300, 17);
    CheckBox1->setFont(sansSerif(8, true));
    centreOnScreen(this);
}

void TForm3::closeEvent(QCloseEvent* e) {
    // The owner's callback runs before the window closes.
    if (onClose)
        onClose();
    // Closed, not rejected: QDialog's own close handling would come back here.
    QWidget::closeEvent(e);
}

void TForm3::reject() {
    // Escape closes it as its close button does.
    close();
}

TForm5::TForm5(QWidget* parent) : QDialog(parent) {
    setWindowTitle("About");
    setFixedSize(375, 158);
    setFont(sansSerif(8, true));
    Image1 = place(new QLabel(this), 16, 16, 105, 33);
    Image1->setPixmap(kadenzoLogo());
    Image1->setScaledContents(true);
    Image1->setAccessibleName("Kadenzo");
    Label1 = place(new QLabel("Brennik  Kadenzo", this), 136, 16, 225, 20);
    Label1->setFont(sansSerif(12, true));
    // The minor number is padded to two digits: major 1, minor 5 shows "Version 1.05".
    Label2 = place(new QLabel(QString("Version %1.%2")
                                  .arg(KADENZO_VERSION_MAJOR)
                                  .arg(KADENZO_VERSION_MINOR, 2, 10, QChar('0')),
                              this),
                   136, 40, 225, 16);
    Label3 =
        place(new QLabel("Copyright (c) Brennik. All rights reserved.", this), 16, 100, 343, 16);
    Label4 =
        place(new QLabel("Provided as is, without warranty of any kind.", this), 16, 118, 343, 16);
    Button1 = place(new QPushButton("&OK", this), 150, 64, 75, 25);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    centreOnScreen(this);
}

// A small entry window for one quantity; unit_ is kept for the texts of the two labels below.
PresetForm::PresetForm(const QString& caption, const QString& quantity, const QString& unit,
                       QWidget* parent)
    : QDialog(parent), unit_(unit) {
    setWindowTitle(caption);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(214, 92);
    setFont(sansSerif(8, true));
    // "Volts" or "Amps" above the entry, the unit after it, the model's limit and the last
    // value sent below. Enter in the entry presses "Send", the window's default button.
    Quantity = place(new QLabel(quantity, this), 24, 8, 120, 16);
    Edit1 = place(new QLineEdit(this), 24, 26, 65, 21);
    Unit = place(new QLabel(unit, this), 94, 26, 20, 21);
    Button1 = place(new QPushButton("&Send", this), 136, 24, 57, 25);
    Button1->setDefault(true);
    Limit = place(new QLabel(this), 24, 54, 180, 16);
    LastSent = place(new QLabel(this), 24, 70, 180, 16);
    Quantity->setBuddy(Edit1);
    // The accessible name drops the mnemonic ampersand of the label text.
    Edit1->setAccessibleName(QString(quantity).remove('&'));
    // Starts with no limit shown and "Last sent: none".
    setLimit({});
    setLastSent({});
    centreOnScreen(this);
}

void PresetForm::setLimit(const QString& limit) {
    Limit->setText(limit.isEmpty() ? QString() : QString("Limit: %1 %2").arg(limit, unit_));
}

void PresetForm::setLastSent(const QString& value) {
    LastSent->setText(value.isEmpty() ? QString("Last sent: none")
                                      : QString("Last sent: %1 %2").arg(value, unit_));
}

void PresetForm::showBeside(QWidget* button, bool toTheLeft) {
    // Just under the button: the volts window ends at its right edge, the amps window
    // starts at its left, so the two stand side by side.
    const QPoint under = button->mapToGlobal(QPoint(0, button->height() + 4));
    // To the left, the window moves by its width less the button's: a 214-wide window under a
    // 60-wide button moves 154 pixels left, so both right edges line up.
    QPoint at = toTheLeft ? under - QPoint(width() - button->width(), 0) : under;
    if (QScreen* s = button->screen()) {
        const QRect avail = s->availableGeometry();
        // The max keeps the clamp's low bound at or under its high bound when the window is wider
        // or taller than the screen, which std::clamp requires.
        at.setX(std::clamp(at.x(), avail.left(), std::max(avail.left(), avail.right() - width())));
        at.setY(std::clamp(at.y(), avail.top(), std::max(avail.top(), avail.bottom() - height())));
    }
    move(at);
}

} // namespace kadenzo
