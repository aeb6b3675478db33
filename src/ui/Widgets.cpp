/*
 * Provides the program's own widgets: a round lamp whose accessible name says whether it is lit,
 * and a pair of arrow buttons (UpDown) that steps a clamped integer position and writes it into a
 * buddy line edit. It also provides helpers that open the menu bar on F10 and pass key presses
 * through a character filter. The first time either widget is built, an accessibility factory is
 * installed once, so screen readers see lamps as indicators and arrow pairs as groups. Before each
 * step, UpDown reads the buddy's text, so a number typed in the field sets where the next step
 * starts.
 */
#include "ui/Widgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QShortcut>
#include <QToolButton>

#include <algorithm>

namespace kadenzo {

namespace {
// Lamps report themselves as indicators and spin-button pairs as groups, not as the
// plain client area every other widget is.
QAccessibleInterface* accessibleWidgets(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* w = static_cast<QWidget*>(object);
    if (className == QLatin1String("kadenzo::Shape"))
        return new QAccessibleWidget(w, QAccessible::Indicator);
    if (className == QLatin1String("kadenzo::UpDown"))
        return new QAccessibleWidget(w, QAccessible::Grouping);
    // Returning nullptr leaves every other class to Qt's own accessibility factories.
    return nullptr;
}

void installAccessibleWidgets() {
    // The static local runs the lambda only on the first call, so the factory is never installed
    // twice, however many lamps and pairs are made.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleWidgets);
        return true;
    }();
    (void)installed;
}
} // namespace

Shape::Shape(QWidget* parent) : QWidget(parent) {
    installAccessibleWidgets();
}

void Shape::setBrushColor(QColor c) {
    // The lamp is renamed and repainted only when the colour really changes.
    if (brush_ != c) {
        brush_ = c;
        nameState();
        update();
    }
}

void Shape::setLampName(const QString& name) {
    lampName_ = name;
    nameState();
}

// Any colour other than black counts as on, so lampOn's red gives "Output lamp, on". A lamp with
// no name keeps whatever accessible name it had.
void Shape::nameState() {
    if (!lampName_.isEmpty())
        setAccessibleName(lampName_ + (brush_ == QColor(Qt::black) ? ", off" : ", on"));
}

void Shape::setPenWidth(int w) {
    penWidth_ = w;
    update();
}

void Shape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, penWidth_));
    p.setBrush(brush_);
    // Insetting by half the pen width keeps the whole stroke inside the widget; with pen width 2,
    // the ellipse sits 1 pixel in from each edge.
    qreal inset = penWidth_ / 2.0;
    p.drawEllipse(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
}

UpDown::UpDown(QWidget* parent)
    : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    up_->setAutoRepeat(true);
    down_->setAutoRepeat(true);
    // The arrows auto-repeat, so holding one down steps again for each repeated click.
    connect(up_, &QToolButton::clicked, this, &UpDown::stepUp);
    connect(down_, &QToolButton::clicked, this, &UpDown::stepDown);
    up_->setFocusPolicy(Qt::NoFocus);
    down_->setFocusPolicy(Qt::NoFocus);
    installAccessibleWidgets();
}

// The filter moves from the old buddy to the new one, so only the current buddy's arrow keys step
// the pair.
void UpDown::setBuddy(QLineEdit* buddy) {
    if (buddy_)
        buddy_->removeEventFilter(this);
    buddy_ = buddy;
    if (buddy_)
        buddy_->installEventFilter(this);
}

bool UpDown::stepByKey(const QKeyEvent* e) {
    // Any modifier other than the keypad one (Shift+Up, for example) is left to normal handling;
    // keypad arrows still step.
    if (e->modifiers() & ~Qt::KeypadModifier)
        return false;
    if (e->key() == Qt::Key_Up)
        stepUp();
    else if (e->key() == Qt::Key_Down)
        stepDown();
    else
        return false;
    return true;
}

void UpDown::keyPressEvent(QKeyEvent* e) {
    if (!stepByKey(e))
        QWidget::keyPressEvent(e);
}

bool UpDown::eventFilter(QObject* watched, QEvent* e) {
    // Up and Down pressed in the buddy field step the pair and are consumed; every other key goes
    // on to the field.
    if (watched == buddy_ && e->type() == QEvent::KeyPress)
        return stepByKey(static_cast<QKeyEvent*>(e));
    return QWidget::eventFilter(watched, e);
}

// With the focus, a frame around the arrows shows where the keys go.
void UpDown::paintEvent(QPaintEvent*) {
    // Without focus, nothing is drawn here; only the child arrow buttons show.
    if (!hasFocus())
        return;
    QPainter p(this);
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

void UpDown::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    update();
}

void UpDown::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    update();
}

void UpDown::setName(const QString& name) {
    setAccessibleName(name);
    up_->setAccessibleName(name + " up");
    down_->setAccessibleName(name + " down");
}

void UpDown::setRange(int min, int max) {
    min_ = min;
    max_ = max;
    // Narrowing the range pulls the position into it: position 0 with range 100..30000 becomes
    // 100.
    position_ = std::clamp(position_, min_, max_);
}

void UpDown::resizeEvent(QResizeEvent*) {
    // Inside a 2-pixel edge where the focus frame is drawn.
    const int m = focusPolicy() == Qt::NoFocus ? 0 : 2;
    // With focus allowed and height 66, h = 31: the up arrow spans y 2..33 and the down arrow
    // spans 33..64. Any odd pixel goes to the down arrow.
    const int h = (height() - 2 * m) / 2;
    up_->setGeometry(m, m, width() - 2 * m, h);
    down_->setGeometry(m, m + h, width() - 2 * m, height() - 2 * m - h);
}

void UpDown::step(int delta) {
    // A disabled pair neither changes its position nor emits.
    if (!isEnabled())
        return;
    if (buddy_) {
        bool ok = false;
        // Text that parses as an integer replaces the stored position, and anything else keeps the
        // old one. For example, buddy "7", delta +1 and range -1..1 give 8, clamped to 1.
        int fromText = buddy_->text().trimmed().toInt(&ok);
        if (ok)
            position_ = fromText;
    }
    position_ = std::clamp(position_ + delta, min_, max_);
    if (buddy_)
        buddy_->setText(QString::number(position_));
    emit stepped(position_);
}

namespace {
class KeyPressFilter : public QObject {
public:
    KeyPressFilter(QObject* parent, std::function<void(char16_t&)> f)
        : QObject(parent), filter_(std::move(f)) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        char16_t key = 0;
        // Backspace, Enter and Escape reach the filter as the control characters 8, 13 and 27.
        switch (k->key()) {
        case Qt::Key_Backspace:
            key = 8;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            key = 13;
            break;
        case Qt::Key_Escape:
            key = 27;
            break;
        default:
            // Navigation and editing keys are no characters (X11 gives Delete the text 0x7f).
            if (k->text().isEmpty() || k->text()[0].unicode() < 32 || k->text()[0].unicode() == 127)
                return false;
            key = k->text()[0].unicode();
        }
        // The filter may rewrite the key. Setting it to 0 swallows the press; any other value lets
        // the original event through, and the rewritten value is not applied.
        filter_(key);
        return key == 0;
    }

private:
    std::function<void(char16_t&)> filter_;
};
} // namespace

void openMenuBarOnF10(QMainWindow* window) {
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), window);
    QObject::connect(f10, &QShortcut::activated, window, [window] {
        QMenuBar* bar = window->menuBar();
        const QList<QAction*> menus = bar->actions();
        // F10 activates the first menu, opening the menu bar from the keyboard; a window with no
        // menus ignores it.
        if (!menus.isEmpty())
            bar->setActiveAction(menus.first());
    });
}

void installKeyPress(QWidget* w, std::function<void(char16_t& key)> filter) {
    // The filter object is parented to the widget, so it is deleted with the widget.
    w->installEventFilter(new KeyPressFilter(w, std::move(filter)));
}

} // namespace kadenzo
