#include "behaviour/CommsWindow.h"

#include "behaviour/Link.h"
#include "protocol/SupplyProtocol.h"
#include "sequence/NumberText.h"
#include "serial/TCWSerial.h"

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>

namespace kadenzo {

namespace {

// The wait between the test's query and its read.
constexpr std::chrono::milliseconds kTestWait{100};

} // namespace

void CommsWindow::FormCreate() {
    CommsView& v = c.commsView;
    ListComPorts();
    if (c.st.lineEndMode == 1)
        v.setFirmwareTicked(true);
    if (v.selectPort(intToText(c.st.comPort)))
        comport_comboChange();
}

void CommsWindow::ListComPorts() {
    CommsView& v = c.commsView;
    v.selectFirstBaud();
    v.selectPortIndex(0);
    v.clearPorts();
    int found = 0;
    for (int n = 1; n <= kLastPort; ++n) {
        if (!c.CWSerial1.PortExists(n))
            continue;
        v.addPort(intToText(n), c.CWSerial1.PortDevice(n));
        ++found;
    }
    if (found == 0)
        v.addPort(kNoComPort, {});
    v.selectPortIndex(0);
    v.showCurrentPortDevice();
}

void CommsWindow::comport_comboChange() {
    CommsView& v = c.commsView;
    TCWSerial& port = c.CWSerial1;
    port.PortReset();
    v.setPortToolTip({});
    const std::string text = v.portText();
    if (text == kNoComPort)
        return;
    const int32_t n = strToInt(text);
    // The control takes a 16-bit port number: a larger one names no port (it must not
    // wrap round to another port's number), so the port stays released.
    if (n < std::numeric_limits<int16_t>::min() || n > std::numeric_limits<int16_t>::max())
        return;
    port.ComPort = static_cast<int16_t>(n);
    port.PortConfigure();
    v.setPortToolTip(port.PortDevice(n));
}

void CommsWindow::Button1Click() {
    MainState& st = c.st;
    CommsView& v = c.commsView;
    if (st.commsSuspended == 1)
        return;
    st.commsFault = 0;
    v.setTestText("Connecting...");
    c.link->sendCommand(protocol::kIdentify);
    v.repaintWindow();
    std::this_thread::sleep_for(kTestWait);
    const std::string reply = c.CWSerial1.PortRead(protocol::kIdnReplyBytes);
    v.setTestText(protocol::trimmedReply(reply));
    if (st.commsFault == 1)
        v.setTestText("Timed Out");
}

void CommsWindow::CheckBox1Click() {
    c.st.lineEndMode = c.commsView.firmwareTicked() ? 1 : 0;
}

void CommsWindow::Button2Click() {
    MainState& st = c.st;
    st.commsSuspended = st.commsSuspended == 0 ? 1 : 0;
    c.commsView.showSuspended(st.commsSuspended == 1);
    if (st.commsSuspended == 1)
        c.link->tellState(LinkState::Suspended);
}

void CommsWindow::FormClose() {
    c.commsView.clearTestText();
}

} // namespace kadenzo
