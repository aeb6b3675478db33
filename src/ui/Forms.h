#pragma once
// The secondary windows: sequence editor, communication configuration, About and the
// two preset entry windows. Layout only; behaviour is wired to them by the application.
#include <QDialog>
#include <QMainWindow>
#include <QWidget>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;

namespace kadenzo {

// "Sequence Editor".
class TForm2 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    QTableView* StringGrid1;
    QPushButton* Button1; // "Add"
    QPushButton* Button2; // "Delete"
    QPushButton* Button3; // "Insert"
    QPushButton* Button4; // "Copy"
    QPushButton* Button6; // "Close"
    QMenu* File1;
    QAction* New1;
    QAction* Load1;
    QAction* Importcsv1;
    QAction* Save1;
    QAction* SaveAs1;
    QMenu* I1;
    QAction* KM417R1;
    QAction* Vd826R1;
    QAction* ZN826R1;

    std::function<void()> onShow;       // FormShow
    std::function<void()> onDeactivate; // FormDeactivate

    // The client area at the window's opening (and smallest) size.
    static constexpr int kClientWidth = 661;
    static constexpr int kClientHeight = 398;

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
};

// "Communication Configuration".
class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);

    QLabel* Panel2; // "Comport"
    QComboBox* comport_combo;
    QLabel* Panel3; // "Baud"
    QComboBox* baud_combo;
    QPushButton* Button2; // "Suspend" / "Resume"
    QPushButton* Button1; // "Test"
    QPushButton* Button3; // "Find supply"
    QLineEdit* Edit1;
    QCheckBox* CheckBox1; // "PSU Firmware : v1.12 or later"

    std::function<void()> onClose; // FormClose

    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;
};

// "About".
class TForm5 : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);
    QLabel* Image1;
    QLabel* Label1; // maker and product
    QLabel* Label2; // version
    QLabel* Label3; // legal lines
    QLabel* Label4;
    QPushButton* Button1; // "OK"
};

// A preset entry window: "Preset Volts Entry" (TForm6) or "Preset Amps Entry" (TForm7).
class PresetForm : public QDialog {
    Q_OBJECT
public:
    PresetForm(const QString& caption, const QString& quantity, const QString& unit,
               QWidget* parent);
    QLabel* Quantity; // what the entry sets
    QLineEdit* Edit1;
    QLabel* Unit;
    QPushButton* Button1; // "Send", pressed by Enter in the entry too
    QLabel* Limit;        // "Limit: 30.80 V"
    QLabel* LastSent;     // "Last sent: 12 V", or "Last sent: none"

    void setLimit(const QString& limit);
    void setLastSent(const QString& value);
    // Places the window under `button`, ending at its right edge or starting at its left.
    void showBeside(QWidget* button, bool toTheLeft);

private:
    QString unit_;
};

class TForm6 : public PresetForm {
    Q_OBJECT
public:
    explicit TForm6(QWidget* parent = nullptr)
        : PresetForm("Preset Volts Entry", "&Voltage", "V", parent) {}
};

class TForm7 : public PresetForm {
    Q_OBJECT
public:
    explicit TForm7(QWidget* parent = nullptr)
        : PresetForm("Preset Amps Entry", "&Current limit", "A", parent) {}
};

// Places a top-level window in the middle of its screen.
void centreOnScreen(QWidget* w);

} // namespace kadenzo
