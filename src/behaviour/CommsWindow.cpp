#include "behaviour/CommsWindow.h"

#include "behaviour/Config.h"
#include "behaviour/Link.h"
#include "protocol/SupplyProtocol.h"
#include "sequence/NumberText.h"
#include "sequence/SupplyModels.h"
#include "serial/TCWSerial.h"

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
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
    if (c.st.comPort != 0 && v.selectPort(intToText(c.st.comPort))) {
        comport_comboChange();
        return;
    }
    // No port configured, or it is gone: the box shows none rather than a port that is
    // not open (or says that there is none).
    c.st.comPort = 0;
    if (!listed_.empty())
        v.selectPortIndex(-1);
    v.setPortToolTip({});
    // A configuration that could not be read keeps its own status text for now, and a
    // first run its welcome, which says where the port is chosen.
    const std::string status = c.main.status();
    if (status != kConfigUnreadableStatus && status != kWelcomeStatus)
        c.link->portChosen();
    else
        c.st.commsFault = 1;
}

void CommsWindow::ListComPorts() {
    CommsView& v = c.commsView;
    v.selectFirstBaud();
    v.selectPortIndex(0);
    v.clearPorts();
    listed_.clear();
    for (int n = 1; n <= kLastPort; ++n) {
        if (!c.CWSerial1.PortExists(n))
            continue;
        v.addPort(intToText(n), c.CWSerial1.PortDevice(n));
        listed_.push_back(n);
    }
    if (listed_.empty())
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
    // An emptied box chooses no port.
    if (text == kNoComPort || text.empty()) {
        c.st.comPort = 0;
        c.link->portChosen();
        return;
    }
    const int32_t n = strToInt(text);
    // The control takes a 16-bit port number: a larger one names no port (it must not
    // wrap round to another port's number), so the port stays released.
    if (n < std::numeric_limits<int16_t>::min() || n > std::numeric_limits<int16_t>::max()) {
        c.st.comPort = 0;
        c.link->portChosen();
        return;
    }
    port.ComPort = static_cast<int16_t>(n);
    port.PortConfigure();
    v.setPortToolTip(port.PortDevice(n));
    c.st.comPort = n;
    c.link->portChosen();
}

void CommsWindow::reopenChosen() {
    TCWSerial& port = c.CWSerial1;
    port.PortReset();
    if (c.st.comPort == 0)
        return;
    port.ComPort = static_cast<int16_t>(c.st.comPort);
    port.PortConfigure();
}

void CommsWindow::Button3Click() {
    MainState& st = c.st;
    CommsView& v = c.commsView;
    if (st.commsSuspended == 1) {
        c.main.setStatus(kSuspendedStatus);
        return;
    }
    // A run owns the port.
    if (st.stepIndex != -1)
        return;
    v.setTestText("Searching...");
    v.repaintWindow();
    struct Found {
        int port;
        int32_t number;
        std::string model;
    };
    std::vector<Found> found;
    const int32_t fault = st.commsFault;
    for (const int n : listed_) {
        if (const std::optional<std::string> reply = c.link->askIdentity(n)) {
            const int32_t number = protocol::identifiedModel(*reply);
            const SupplyModel* m = findSupplyModel(number);
            found.push_back(
                {n, number,
                 m ? std::string(m->caption) : "unknown supply " + protocol::trimmedReply(*reply)});
        }
    }
    st.commsFault = fault;
    if (found.empty()) {
        v.setTestText(kNoneFound);
        reopenChosen();
        return;
    }
    std::vector<std::string> items;
    std::string said;
    for (const Found& f : found) {
        items.push_back(intToText(f.port) + ": " + f.model);
        said += (said.empty() ? "" : "; ") + items.back();
    }
    v.setTestText(said);
    size_t pick = 0;
    if (found.size() > 1) {
        const std::optional<int> chosen = c.prompts.choose("Open which port?", items);
        if (!chosen || *chosen < 0 || static_cast<size_t>(*chosen) >= found.size()) {
            reopenChosen();
            return;
        }
        pick = static_cast<size_t>(*chosen);
    }
    if (!v.selectPort(intToText(found[pick].port))) {
        reopenChosen();
        return;
    }
    comport_comboChange();
    c.link->identified(found[pick].number);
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
