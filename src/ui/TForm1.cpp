#include "ui/TForm1.h"

#include "ui/Logo.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolButton>

#include <algorithm>

namespace kadenzo {
namespace {

QFont pixelFont(int px, bool bold) {
    QFont f("MS Sans Serif");
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

QLabel* label(QWidget* parent, const char* text, int l, int t, int w, int h, int px = 0) {
    auto* lb = place(new QLabel(text, parent), l, t, w, h);
    if (px)
        lb->setFont(pixelFont(px, true));
    return lb;
}

QPushButton* button(QWidget* parent, const char* text, int l, int t, int w, int h) {
    return place(new QPushButton(text, parent), l, t, w, h);
}

QLabel* readout(QWidget* parent, const char* text, int l, int t) {
    auto* p = place(new QLabel(text, parent), l, t, 153, 65);
    p->setAlignment(Qt::AlignCenter);
    p->setAutoFillBackground(true);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, QColor(255, 0, 0));
    p->setPalette(pal);
    return p;
}

// A check box or radio button whose caption is its own text, so that a click on the
// caption works it; the box stands where it stood, the caption as before beside it.
template <class Box>
Box* choice(QWidget* parent, QStyle* style, const char* text, int l, int t, int w) {
    auto* box = place(new Box(text, parent), l, t, w, 17);
    box->setStyle(style);
    return box;
}

// Keeps a caption as close to its box as the separate caption stood (3 pixels), so that
// it fits before the fields to its right.
class CloseCaptions : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric m, const QStyleOption* o, const QWidget* w) const override {
        if (m == PM_CheckBoxLabelSpacing || m == PM_RadioButtonLabelSpacing)
            return 3;
        return QProxyStyle::pixelMetric(m, o, w);
    }
};

} // namespace

QString TForm1::readoutFamily() {
    const QStringList families = QFontDatabase::families();
    for (const char* face : {"Digital Readout Thick Upright", "DSEG7 Classic"}) {
        if (families.contains(face))
            return face;
    }
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    // The layout is measured in the classic 8-point sans serif; where it is missing,
    // a face with the same metrics keeps the captions inside their boxes.
    QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "Arial", "DejaVu Sans"});
    setWindowTitle("Kadenzo");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    auto* c = new QWidget(this);
    c->setFixedSize(477, 277);
    c->setFont(pixelFont(11, true));
    setCentralWidget(c);

    on_led = place(new Shape(c), 376, 56, 17, 25);
    on_led->setPenWidth(2);
    lim_led = place(new Shape(c), 376, 32, 17, 17);
    lim_led->setPenWidth(2);
    Label1 = label(c, "Step", 0, 216, 33, 16, 13);
    Label3 = label(c, "ms", 216, 120, 21, 24, 13);
    Image1 = place(new QLabel(c), 392, 0, 65, 25);
    Image1->setPixmap(kadenzoLogo());
    Image1->setScaledContents(true);
    Panel1 = readout(c, " . . . ", 24, 16);
    Panel2 = readout(c, ". . .", 200, 16);
    Panel4 = label(c, "I LIM", 400, 28, 41, 25);
    // Under the readouts, so that what was set is never taken for what is measured.
    SetLabel = label(c, "", 24, 81, 329, 15, 11);
    Panel4->setAlignment(Qt::AlignCenter);

    Edit1 = place(new QLineEdit("0", c), 136, 16, 41, 66);
    Edit2 = place(new QLineEdit("0", c), 320, 16, 33, 66);
    for (QLineEdit* e : {Edit1, Edit2}) {
        e->setMaxLength(2);
        e->setFont(pixelFont(48, true));
        e->hide();
    }
    UpDown1 = place(new UpDown(c), 177, 16, 16, 66);
    UpDown2 = place(new UpDown(c), 353, 16, 16, 66);
    UpDown1->setBuddy(Edit1);
    UpDown2->setBuddy(Edit2);
    for (UpDown* u : {UpDown1, UpDown2}) {
        u->setRange(-1, 1);
        u->setPosition(0);
        u->setEnabled(false);
        // Their fields are hidden: the pair itself is the keyboard stop.
        u->setFocusPolicy(Qt::StrongFocus);
    }

    auto* captions = new CloseCaptions();
    captions->setParent(this);
    Button2 = button(c, "O&N/OFF", 400, 56, 57, 25);
    ProgressBar1 = place(new QProgressBar(c), 48, 184, 377, 17);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    StatusBar1 = place(new QStatusBar(c), 0, 252, 477, 25);
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->showMessage("Waiting");
    Edit4 = place(new QLineEdit("0", c), 32, 214, 33, 21);
    Edit4->setEnabled(false);
    Edit4->setFont(pixelFont(11, true));
    Button3 = button(c, "+", 424, 184, 25, 17);
    Button4 = button(c, "-", 24, 184, 25, 17);
    for (QPushButton* b : {Button3, Button4}) {
        b->setFont(pixelFont(24, true));
        b->setEnabled(false);
    }
    Button5 = button(c, "Sto&p", 16, 136, 57, 25);
    Button5->setEnabled(false);
    Button6 = button(c, "Manual Step", 272, 0, 81, 33);
    Button6->hide();
    CheckBox3 = choice<QCheckBox>(c, captions, "Auto &DC ON", 378, 88, 92);
    Button7 = button(c, "Auto Step", 184, 0, 81, 33);
    Button7->hide();
    Edit7 = place(new QLineEdit("100", c), 152, 120, 49, 21);
    Edit7->setEnabled(false);
    UpDown3 = place(new UpDown(c), 201, 120, 16, 21);
    UpDown3->setBuddy(Edit7);
    UpDown3->setRange(100, 30000);
    UpDown3->setPosition(100);
    UpDown3->setEnabled(false);
    CheckBox4 = choice<QCheckBox>(c, captions, "Auto DC &OFF", 378, 104, 97);
    RadioButton1 = choice<QRadioButton>(c, captions, "&Manual", 104, 96, 58);
    RadioButton1->setChecked(true);
    RadioButton2 = choice<QRadioButton>(c, captions, "A&uto", 104, 120, 43);
    Button8 = button(c, "S&tart", 16, 96, 57, 25);
    Edit8 = place(new QLineEdit("1", c), 152, 160, 49, 21);
    UpDown4 = place(new UpDown(c), 201, 160, 16, 21);
    UpDown4->setBuddy(Edit8);
    UpDown4->setRange(1, 32767);
    UpDown4->setPosition(1);
    CheckBox5 = choice<QCheckBox>(c, captions, "&Loop", 104, 160, 45);
    Edit9 = place(new QLineEdit(c), 72, 214, 361, 21);
    Edit9->setReadOnly(true);
    Button9 = button(c, "I S&et", 328, 152, 49, 25);
    Button1 = button(c, "&V Set", 264, 152, 49, 25);

    QMenuBar* mb = menuBar();
    mb->setFont(pixelFont(11, false));
    File1 = mb->addMenu("&File");
    New1 = File1->addAction("&New");
    Load1 = File1->addAction("&Load");
    Import1 = File1->addAction("&Import csv");
    Save1 = File1->addAction("&Save");
    SaveAs1 = File1->addAction("Save &As...");
    LogFolder1 = File1->addAction("Log &folder...");
    Quit1 = File1->addAction("&Quit");
    New1->setShortcut(QKeySequence::New);
    Load1->setShortcut(QKeySequence::Open);
    Save1->setShortcut(QKeySequence::Save);
    SaveAs1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    Quit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q)); // not every desktop binds one
    Sequence1 = mb->addMenu("&Sequence");
    Editor1 = Sequence1->addAction("Show &Editor");
    Chart1 = Sequence1->addAction("Show &Chart");
    instrument1 = mb->addMenu("&Instrument");
    KM417R1 = instrument1->addAction("&KM 417R");
    Vd826R1 = instrument1->addAction("&VD 826R");
    Zn826R1 = instrument1->addAction("&ZN 826R");
    for (QAction* a : {KM417R1, Vd826R1, Zn826R1})
        a->setCheckable(true);
    KM417R1->setChecked(true);
    Zn826R1->setVisible(false);
    Comms1 = mb->addMenu("&Comms");
    Configure1 = Comms1->addAction("&Configure");
    About1 = mb->addMenu("&About");
    About2 = About1->addAction("&About");

    setFixedSize(477, 277 + mb->sizeHint().height());
    openMenuBarOnF10(this);
    nameForAccessibility();
    orderTabs();
}

void TForm1::nameForAccessibility() {
    on_led->setLampName("Output lamp");
    lim_led->setLampName("Current limit lamp");
    Panel1->setAccessibleDescription("Voltage reading");
    Panel2->setAccessibleDescription("Current reading");
    // A text that changes is the control's name, so a screen reader reads it; what the
    // control is goes into its description.
    SetLabel->setAccessibleDescription("Settings last sent");
    Image1->setAccessibleName("Kadenzo");
    UpDown1->setName("Trim voltage");
    UpDown2->setName("Trim current limit");
    UpDown3->setName("Step time");
    UpDown4->setName("Passes");
    Edit1->setAccessibleName("Voltage trim position");
    Edit2->setAccessibleName("Current limit trim position");
    Edit4->setAccessibleName("Step");
    Edit7->setAccessibleName("Step time, ms");
    Edit8->setAccessibleName("Passes");
    Edit9->setAccessibleName("Step comment");
    Button3->setAccessibleName("Next step");
    Button4->setAccessibleName("Previous step");
    ProgressBar1->setAccessibleName("Sequence progress");
    // With no name of its own, the status bar's accessible name is its message; each new
    // message is told to screen readers as a change of that name.
    StatusBar1->setAccessibleDescription("Status");
    connect(StatusBar1, &QStatusBar::messageChanged, StatusBar1, [bar = StatusBar1] {
        QAccessibleEvent changed(bar, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    });
}

QList<QWidget*> TForm1::tabOrder() const {
    // Row by row, left to right, as the controls stand in the window: the trims and ON/OFF
    // beside the readouts; Start, Manual, Auto DC ON and OFF; Auto and the step time; Stop,
    // Loop, the passes, V Set and I Set; "-" and "+"; the comment. The cycle is listed from
    // Manual, where the keyboard starts, so Start closes it.
    return {RadioButton1, CheckBox3, CheckBox4, RadioButton2, Edit7,   Button5,
            CheckBox5,    Edit8,     Button1,   Button9,      Button4, Button3,
            Edit9,        UpDown1,   UpDown2,   Button2,      Button8};
}

void TForm1::orderTabs() {
    const QList<QWidget*> order = tabOrder();
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TForm1::setUpReadouts() {
    // The readout face: our own file when it is beside us, else a free seven-segment face.
    QFontDatabase::addApplicationFont("Digirtu_.TTF");
    // 64 pixels high, or less where the face is wider than the panel takes for a reading
    // such as "30.800" (the current readout shows three decimals).
    // Each size measured loads the face at that size, so the search starts where the width
    // at 64 pixels, scaled, puts it, and measures only its neighbours.
    QFont digits(readoutFamily());
    digits.setBold(false);
    const int room = Panel1->width() - 4;
    auto fits = [&digits, room](int px) {
        digits.setPixelSize(px);
        return QFontMetrics(digits).horizontalAdvance("88.888") <= room;
    };
    int px = 64;
    if (!fits(px)) {
        const int wide = std::max(1, QFontMetrics(digits).horizontalAdvance("88.888"));
        px = std::clamp(64 * room / wide / 2 * 2, 24, 62);
        if (fits(px)) {
            while (px < 62 && fits(px + 2))
                px += 2;
        } else {
            while (px > 24 && !fits(px - 2))
                px -= 2;
            px = std::max(24, px - 2);
        }
    }
    digits.setPixelSize(px);
    Panel1->setFont(digits);
    Panel2->setFont(digits);
}

void TForm1::setStatus(const QString& text) {
    StatusBar1->showMessage(text);
}

QString TForm1::status() const {
    return StatusBar1->currentMessage();
}

void TForm1::closeEvent(QCloseEvent* e) {
    if (onCloseQuery && !onCloseQuery()) {
        e->ignore();
        return;
    }
    if (onClose)
        onClose();
    e->accept();
}

} // namespace kadenzo
