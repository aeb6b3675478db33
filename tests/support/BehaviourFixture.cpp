/*
 * Builds a Context on the fixture's fake views, fake serial control and behaviour objects, and
 * sets it to model 1 with its limits on port 1. It then subscribes recorders to five of the
 * published events. It clears the serial records last, so tests see only their own traffic.
 * steps() fills the table, and sent() returns the wire bytes since its previous call.
 */
#include "BehaviourFixture.h"

#include "sequence/SupplyModels.h"

namespace kadenzo::test {

BehaviourFixture::BehaviourFixture()
    : c(serial, prompts, {main, editorView, commsView, presetVolts, presetAmps}) {
    c.link = &link;
    c.session = &session;
    c.runner = &runner;
    c.panel = &panel;
    c.editor = &editor;
    c.comms = &comms;
    link.wire();
    runner.wire();
    editor.wire();

    MainState& st = c.st;
    st.selectedModel = 1;
    st.lineEndMode = 0;
    st.comPort = 1;
    st.maxVolts = findSupplyModel(1)->maxVolts;
    st.maxAmps = findSupplyModel(1)->maxAmps;
    st.stepIndex = -1;
    serial.ComPort = 1;
    serial.PortConfigure();
    editor.setUp();

    c.events.readingTaken.subscribe([this](const ReadingTaken& e) { readings.push_back(e); });
    c.events.stepApplied.subscribe([this](const StepApplied& e) { stepsApplied.push_back(e); });
    c.events.runStarted.subscribe([this](const RunStarted& e) { starts.push_back(e); });
    c.events.runEnded.subscribe([this](const RunEnded& e) { ends.push_back(e); });
    c.events.linkStateChanged.subscribe(
        [this](const LinkStateChanged& e) { linkStates.push_back(e.state); });
    serial.clearRecords();
}

BehaviourFixture::~BehaviourFixture() {
    // Clears the error callback first, because the destructor body runs before any member is
    // destroyed.
    c.CWSerial1.OnError = nullptr;
}

void BehaviourFixture::steps(int n) {
    std::vector<StepTexts> rows;
    for (int i = 1; i <= n; ++i)
        rows.push_back({std::to_string(i) + ".00", "0." + std::to_string(i) + "0",
                        "step " + std::to_string(i)});
    c.table.replaceSteps(rows);
}

std::string BehaviourFixture::sent() {
    // sentUpTo_ marks how much of the wire the previous call returned.
    std::string now = serial.wire.substr(sentUpTo_);
    sentUpTo_ = serial.wire.size();
    return now;
}

} // namespace kadenzo::test
