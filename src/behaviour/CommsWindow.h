#pragma once
// The communication configuration window's behaviour: port list, port choice, link
// test, line-end choice, suspend and resume.
#include "behaviour/Context.h"

#include <vector>

namespace kadenzo {

// The port list's only entry when no serial port is present.
inline constexpr const char* kNoComPort = "No COM Port found";

class CommsWindow {
public:
    // Ports looked for when the list is built: COM1 to COM256.
    static constexpr int kLastPort = 256;

    explicit CommsWindow(Context& c) : c(c) {}

    // Window created: lists the ports, ticks the line-end box, applies the configured port.
    // Without one (a first run) the box shows no port and the status says how to choose.
    void setUp();
    // Builds the port list, once per program run; each entry shows its device as a tool tip.
    void listPorts();
    // The port box's text changed (an entry picked or a character typed): releases the
    // port, then opens the one the text names and asks who is there (Link::checkModel).
    // A text that is no number throws.
    void choosePort();
    // "Test": asks "*idn?" on the port as it is and shows the reply or "Timed Out".
    void testPort();
    // The firmware box: ticked, commands end with LF; clear, with CR.
    void chooseLineEnd();
    // "Suspend" / "Resume".
    void toggleSuspend();
    // "Find supply": asks "*idn?" on each listed port, says which answered as which model
    // and opens the one the user picks (or the only one).
    void findSupply();
    // Window closed (hidden): the test's text is cleared.
    void windowClosed();

    // What "Find supply" says when no supply answered, and when there is no port at all.
    static constexpr const char* kNoneFound = "No supply answered";
    static constexpr const char* kNoPortsFound =
        "No serial ports found: check the cable (and the USB adapter), and that you are in "
        "the dialout group";
    // The window is opened: the port list is made anew, the port in use still chosen.
    void refreshPorts();

private:
    // Find supply found a supply of `model` on `port`: another model than the selected one
    // is offered for selection.
    void offerModel(int port, int32_t model);
    // choosePort without the identification.
    void openChosenPort();
    // Opens the chosen port again after a search asked the others.
    void reopenChosen();

    Context& c;
    std::vector<int> listed_; // the ports of the list
};

} // namespace kadenzo
