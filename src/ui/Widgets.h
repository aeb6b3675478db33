#pragma once
// Small widgets the windows are built from: a filled circle lamp, spin buttons bound to
// an edit field, and a per-key filter for edits.
#include <QColor>
#include <QLineEdit>
#include <QWidget>

#include <functional>

class QMainWindow;
class QToolButton;

namespace kadenzo {

// Puts a control at its place in its window's client area and returns it.
template <class W> W* place(W* w, int left, int top, int width, int height) {
    w->setGeometry(left, top, width, height);
    return w;
}

// A circle with a pen outline and a solid fill (the output and current-limit lamps).
class Shape : public QWidget {
    Q_OBJECT
public:
    explicit Shape(QWidget* parent = nullptr);
    void setBrushColor(QColor c);
    QColor brushColor() const { return brush_; }
    void setPenWidth(int w);
    // The lamp's accessible name is this name and its state: "Output lamp, on" while the
    // fill is any colour but black, else "Output lamp, off".
    void setLampName(const QString& name);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void nameState();
    QString lampName_;
    QColor brush_ = Qt::black;
    int penWidth_ = 1;
};

// Spin buttons bound to an edit field (the buddy). A click reads the buddy's number
// (its position when the text holds none), steps it within [min, max] without wrapping
// and writes it back as plain digits, which fires the buddy's textChanged.
// The arrows are no keyboard stops of their own: the Up and Down keys step from the buddy,
// or from the pair itself where it is given the focus (a pair whose buddy is hidden).
class UpDown : public QWidget {
    Q_OBJECT
public:
    explicit UpDown(QWidget* parent = nullptr);
    // Names the pair and its arrows ("Step time", "Step time up", "Step time down").
    void setName(const QString& name);
    void setBuddy(QLineEdit* buddy);
    QLineEdit* buddy() const { return buddy_; }
    void setRange(int min, int max);
    int minimum() const { return min_; }
    int maximum() const { return max_; }
    void setPosition(int p) { position_ = p; }
    int position() const { return position_; }
    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

    void stepUp() { step(+1); }
    void stepDown() { step(-1); }

signals:
    void stepped(int position);

protected:
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void step(int delta);
    // Up and Down step; true when the key was one of them.
    bool stepByKey(const QKeyEvent* e);
    QLineEdit* buddy_ = nullptr;
    QToolButton* up_;
    QToolButton* down_;
    int min_ = 0, max_ = 100, position_ = 0;
};

// F10 opens the window's first menu, as on most desktops (Qt binds no key to it).
void openMenuBarOnF10(QMainWindow* window);

// Calls `filter` for every character typed into `w` (Backspace 8, Enter 13, Escape 27,
// otherwise the character's code). The filter may set the key to 0 to discard it.
void installKeyPress(QWidget* w, std::function<void(char16_t& key)> filter);

} // namespace kadenzo
