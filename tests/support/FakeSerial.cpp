/*
 * The serial control is simulated in memory. Every call is logged in `calls`, and each write made
 * while a port is open also goes to `writes` and `wire` and to the `peer`, whose reply bytes
 * gather in `pending`. Reads then take their bytes from `pending`. Faults are reported through
 * raiseError as error events instead of return values.
 */
#include "FakeSerial.h"

#include "SimPeer.h"

namespace kadenzo::test {

std::string visible(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// The default peer captures the raw SimPeer pointer, not `this`, and the destructor deletes that
// SimPeer, so the peer stays usable only while this object lives.
FakeSerial::FakeSerial() : sim_(new SimPeer) {
    SimPeer* supply = sim_;
    peer = [supply](std::string_view bytes, std::string& reply) {
        reply += supply->engine.respond(bytes);
    };
}

FakeSerial::~FakeSerial() {
    delete sim_;
}

void FakeSerial::clearRecords() {
    writes.clear();
    wire.clear();
    calls.clear();
}

// `open` is cleared first, so a failed configure leaves no port open. A successful configure drops
// any reply bytes left from an earlier port.
void FakeSerial::PortConfigure() {
    calls.push_back("PortConfigure(" + std::to_string(ComPort) + ")");
    open = false;
    if (!existing.count(ComPort)) {
        raiseError(serr::PortInvalid, "port does not exist");
        return;
    }
    if (busy.count(ComPort)) {
        raiseError(serr::PortInUse, "port in use");
        return;
    }
    open = true;
    openPort = ComPort;
    pending.clear();
}

void FakeSerial::PortReset() {
    calls.push_back("PortReset");
    open = false;
    openPort = 0;
}

void FakeSerial::PortWrite(std::string_view text) {
    calls.push_back("PortWrite(" + visible(text) + ")");
    if (!open) {
        raiseError(serr::NotOpen, "port not open");
        return;
    }
    // As the real control: unread input is stale once a command goes out.
    pending.clear();
    writes.emplace_back(text);
    wire.append(text);
    peer(text, pending);
    // A muted line loses the supply's answers, so none is left over for a read after unmuting.
    if (muted)
        pending.clear();
}

// A read returns at most `count` bytes and stops early after an LF. With `pending`
// "12.34V\n5.6A\n" and count 10, it returns "12.34V\n" without an error. With `pending` "abc" and
// count 10, it returns "abc" but raises Timeout, because neither an LF nor `count` bytes arrived.
std::string FakeSerial::PortRead(int32_t count) {
    calls.push_back("PortRead(" + std::to_string(count) + ")");
    // A closed or muted port raises Timeout and returns nothing. A count of zero or less on an
    // open port returns nothing with no error.
    if (!open || muted || count <= 0) {
        if (!open || muted)
            raiseError(serr::Timeout, "time-out");
        return {};
    }
    size_t n = std::min(pending.size(), static_cast<size_t>(count));
    size_t lf = pending.find('\n');
    bool complete = false;
    if (lf != std::string::npos && lf < n) {
        n = lf + 1;
        complete = true;
    } else if (n == static_cast<size_t>(count)) {
        complete = true;
    }
    std::string got = pending.substr(0, n);
    pending.erase(0, n);
    if (!complete)
        raiseError(serr::Timeout, "time-out");
    return got;
}

bool FakeSerial::PortExists(int n) const {
    return existing.count(n) != 0;
}

std::string FakeSerial::PortDevice(int n) const {
    return "/dev/fake" + std::to_string(n);
}

} // namespace kadenzo::test
