#pragma once
// The program's six windows, as the views and the bindings reach them. A window not
// made yet is null (the windows are made one after another at start-up).
namespace kadenzo {

class TForm1;
class TForm2;
class TForm3;
class TForm5;
class TForm6;
class TForm7;

struct Windows {
    TForm1* Form1 = nullptr; // main window
    TForm2* Form2 = nullptr; // sequence editor
    TForm3* Form3 = nullptr; // communication configuration
    TForm5* Form5 = nullptr; // About
    TForm6* Form6 = nullptr; // preset volts
    TForm7* Form7 = nullptr; // preset amps

    bool allMade() const { return Form1 && Form2 && Form3 && Form5 && Form6 && Form7; }
};

// The controls of every window that a control set switches (the timers are the
// behaviour's). Nothing while the windows are still being made.
enum class ControlSet;
void applyControlSetToWindows(const Windows& w, ControlSet set);

} // namespace kadenzo
