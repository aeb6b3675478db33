#pragma once
// The main window: layout only. Its view (QtViews.h) shows what the behaviour tells it.
#include "ui/Widgets.h"

#include <QMainWindow>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;

namespace kadenzo {

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    // Lamps.
    Shape* on_led;
    Shape* lim_led;
    // Captions.
    QLabel* Label1; // "Step"
    QLabel* Label3; // "ms"
    QLabel* Image1;
    QLabel* Panel4; // "I LIM"
    // Readouts.
    QLabel* Panel1;   // volts
    QLabel* Panel2;   // amps
    QLabel* SetLabel; // the settings last sent: "Set 24.00 V 1.50 A"
    // Fine adjustment.
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    UpDown* UpDown1;
    UpDown* UpDown2;
    // Buttons.
    QPushButton* Button1; // "V Set"
    QPushButton* Button2; // "ON/OFF"
    QPushButton* Button3; // "+"
    QPushButton* Button4; // "-"
    QPushButton* Button5; // "Stop"
    QPushButton* Button6; // "Manual Step" (hidden)
    QPushButton* Button7; // "Auto Step" (hidden)
    QPushButton* Button8; // "Start"
    QPushButton* Button9; // "I Set"
    // Run settings and displays.
    QProgressBar* ProgressBar1;
    QStatusBar* StatusBar1;
    QLineEdit* Edit4; // step number
    QLineEdit* Edit7; // step time, ms
    UpDown* UpDown3;
    QLineEdit* Edit8; // passes
    UpDown* UpDown4;
    QLineEdit* Edit9; // comment of the running step
    // The captions of these are their own texts, so a click on a caption works its box.
    QCheckBox* CheckBox3;       // "Auto DC ON"
    QCheckBox* CheckBox4;       // "Auto DC OFF"
    QCheckBox* CheckBox5;       // "Loop"
    QRadioButton* RadioButton1; // "Manual"
    QRadioButton* RadioButton2; // "Auto"
    // Menu.
    QMenu* File1;
    QAction* New1;
    QAction* Load1;
    QAction* Import1;
    QAction* Save1;      // to the sequence's file when it has one
    QAction* SaveAs1;    // always asks for the file
    QAction* LogFolder1; // "Log folder...": where run logs go
    QAction* Quit1;
    QMenu* Sequence1;
    QAction* Editor1;
    QAction* Chart1; // "Show Chart": the chart window
    QMenu* instrument1;
    QAction* KM417R1;
    QAction* Vd826R1;
    QAction* Zn826R1;
    QMenu* Comms1;
    QAction* Configure1;
    QMenu* About1;
    QAction* About2;

    // Status bar text (one simple panel).
    void setStatus(const QString& text);
    QString status() const;

    // Runs before the window closes by any means; returning false keeps it open.
    std::function<bool()> onCloseQuery;
    // Runs when the window closes.
    std::function<void()> onClose;

    // The face the readouts use, after the font registration at start-up.
    static QString readoutFamily();
    // Registers the readout face and sizes the readouts' digits to their panels.
    void setUpReadouts();
    // The controls Tab visits, in order (a cycle, from the one the keyboard starts on).
    QList<QWidget*> tabOrder() const;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void nameForAccessibility();
    void orderTabs();
};

// Colour of a lit lamp (red, colour value 255).
inline QColor lampOn() {
    return QColor(255, 0, 0);
}
inline QColor lampOff() {
    return QColor(0, 0, 0);
}

} // namespace kadenzo
