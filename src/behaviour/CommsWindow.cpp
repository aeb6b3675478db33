#include "behaviour/CommsWindow.h"

#include "behaviour/Config.h"
#include "behaviour/Link.h"
#include "behaviour/SequenceEditor.h"
#include "protocol/SupplyProtocol.h"
#include "sequence/NumberText.h"
#include "sequence/SupplyModels.h"
#include "serial/TCWSerial.h"

#include <algorithm>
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

void CommsWindow::setUp() {
    CommsView& v = c.commsView;
    listPorts();
    if (c.st.lineEndMode == 1)
        v.setFirmwareTicked(true);
    if (c.st.comPort != 0 && v.selectPort(intToText(c.st.comPort))) {
        choosePort();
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
        c.session->markFault();
}

void CommsWindow::listPorts() {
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

void CommsWindow::refreshPorts() {
    CommsView& v = c.commsView;
    const int32_t chosen = c.st.comPort;
    listPorts();
    if (chosen == 0) {
        if (!listed_.empty())
            v.selectPortIndex(-1);
        v.setPortToolTip({});
        return;
    }
    // The box keeps showing the port in use (config.INI takes its text at close), even
    // when its device is away for now: the link watches for it.
    if (std::find(listed_.begin(), listed_.end(), chosen) == listed_.end()) {
        if (listed_.empty())
            v.clearPorts();
        v.addPort(intToText(chosen), c.CWSerial1.PortDevice(chosen));
        listed_.push_back(chosen);
    }
    v.selectPort(intToText(chosen));
    v.setPortToolTip(c.CWSerial1.PortDevice(chosen));
}

void CommsWindow::choosePort() {
    openChosenPort();
    c.link->checkModel();
}

void CommsWindow::openChosenPort() {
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

void CommsWindow::findSupply() {
    MainState& st = c.st;
    CommsView& v = c.commsView;
    if (c.session->suspended()) {
        c.main.setStatus(kSuspendedStatus);
        return;
    }
    // A run owns the port.
    if (st.stepIndex != -1)
        return;
    // Ports come and go (a supply started, an adapter plugged in): the list is made anew.
    refreshPorts();
    const bool anyPort = std::any_of(listed_.begin(), listed_.end(),
                                     [this](int n) { return c.CWSerial1.PortExists(n); });
    if (!anyPort) {
        v.setTestText(kNoPortsFound);
        return;
    }
    v.setTestText("Searching...");
    v.repaintWindow();
    struct Found {
        int port;
        int32_t number;
        std::string model;
    };
    std::vector<Found> found;
    const bool fault = c.session->fault();
    for (const int n : listed_) {
        if (const std::optional<std::string> reply = c.session->askIdentity(n)) {
            const int32_t number = protocol::identifiedModel(*reply);
            const SupplyModel* m = findSupplyModel(number);
            found.push_back(
                {n, number,
                 m ? std::string(m->caption) : "unknown supply " + protocol::trimmedReply(*reply)});
        }
    }
    c.session->setFault(fault);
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
    auto take = [this](const Found& f) {
        if (!c.commsView.selectPort(intToText(f.port))) {
            reopenChosen();
            return;
        }
        openChosenPort();
        c.link->identified(f.number);
        offerModel(f.port, f.number);
    };
    if (found.size() == 1) {
        take(found.front());
        return;
    }
    // The chosen port is open again while the user chooses, so the polls go on; the
    // answer comes back later and opens the port picked only if nothing has taken the
    // supply over meanwhile.
    reopenChosen();
    c.prompts.chooseThen("Open which port?", items, [this, found, take](std::optional<int> chosen) {
        if (!chosen || *chosen < 0 || static_cast<size_t>(*chosen) >= found.size())
            return;
        if (c.st.stepIndex != -1 || c.session->suspended()) {
            c.commsView.setTestText(
                "Not opened: a run started or communication was suspended meanwhile");
            return;
        }
        take(found[static_cast<size_t>(*chosen)]);
    });
}

void CommsWindow::offerModel(int port, int32_t model) {
    const SupplyModel* found = findSupplyModel(model);
    const SupplyModel* wanted = findSupplyModel(c.st.selectedModel);
    if (!found || !wanted || model == c.st.selectedModel)
        return;
    c.prompts.askYesNoThen("The supply on port " + intToText(port) + " is a " + found->caption +
                               ", and the sequence is for a " + wanted->caption + ". Select " +
                               found->caption + "?",
                           [this, model](bool yes) {
                               if (!yes)
                                   return;
                               // The editor switches the model, as its menu does: the steps must
                               // fit the model's limits, or it says why not.
                               c.onWindows([this, model] {
                                   if (!c.editor)
                                       return;
                                   if (model == 1 || model == 2)
                                       c.editor->selectModel(model);
                               });
                           });
}

void CommsWindow::testPort() {
    CommsView& v = c.commsView;
    if (c.session->suspended())
        return;
    c.session->clearFault();
    v.setTestText("Connecting...");
    c.session->sendCommand(protocol::kIdentify);
    v.repaintWindow();
    std::this_thread::sleep_for(kTestWait);
    const std::string reply = c.CWSerial1.PortRead(protocol::kIdnReplyBytes);
    v.setTestText(protocol::trimmedReply(reply));
    if (c.session->fault())
        v.setTestText("Timed Out");
}

void CommsWindow::chooseLineEnd() {
    c.st.lineEndMode = c.commsView.firmwareTicked() ? 1 : 0;
}

void CommsWindow::toggleSuspend() {
    SupplySession& session = *c.session;
    session.setSuspended(!session.suspended());
    c.commsView.showSuspended(session.suspended());
    if (session.suspended())
        c.link->tellState(LinkState::Suspended);
}

void CommsWindow::windowClosed() {
    c.commsView.clearTestText();
}

} // namespace kadenzo
