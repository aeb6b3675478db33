#include "behaviour/Shell.h"

#include "behaviour/CommsWindow.h"
#include "behaviour/Config.h"
#include "behaviour/Runner.h"
#include "behaviour/SequenceEditor.h"
#include "behaviour/SupplySession.h"
#include "sequence/SupplyModels.h"
#include "serial/TCWSerial.h"

#include <QDir>

namespace kadenzo {

void Shell::setLimitsFromCheckedModel() {
    const ModelTicks ticks = c.main.modelTicks();
    int model = ticks[2] ? 3 : ticks[1] ? 2 : 1;
    const SupplyModel* m = findSupplyModel(model);
    c.st.maxVolts = m->maxVolts;
    c.st.maxAmps = m->maxAmps;
}

void Shell::startUp() {
    MainView& v = c.main;
    MainState& st = c.st;

    // Defaults.
    st.comPort = 0;
    st.setVolts = 0.0f;
    st.setAmps = 0.0f;
    st.currentLimit = false;
    st.outputOn = false;
    c.session->setSuspended(false);
    st.selectedModel = 1;
    c.session->clearFault();

    // The configuration file.
    bool firstRun = false;
    const bool read = readConfig(st, c.prompts, &firstRun);
    if (overrideConfig)
        overrideConfig(st);
    if (!read)
        v.setStatus(kConfigUnreadableStatus);
    else if (firstRun)
        v.setStatus(kWelcomeStatus);

    // Model checks: from the file, or model 1 when it could not be read.
    if (read) {
        if (st.selectedModel >= 1 && st.selectedModel <= 3)
            v.setModelTicks({st.selectedModel == 1, st.selectedModel == 2, st.selectedModel == 3});
    } else {
        const ModelTicks ticks = v.modelTicks();
        v.setModelTicks({true, false, ticks[2]});
    }

    // Limits of the checked model.
    setLimitsFromCheckedModel();

    // No run yet.
    st.stepIndex = 0;
    v.showStep(" ---");

    // The sequence dialogs start in the folder we were started in.
    std::string cwd = QDir::currentPath().toStdString().substr(0, 255);
    c.OpenDialog1.initialDir = cwd;
    c.SaveDialog1.initialDir = cwd;

    // Whether a run plays, for the question on closing.
    c.windowEvents->runStarted.subscribe([this](const RunStarted&) { runPlaying_ = true; });
    c.windowEvents->runEnded.subscribe([this](const RunEnded&) { runPlaying_ = false; });

    // The port and the idle poll belong to the supply's side.
    c.onSupply([this] { openConfiguredPort(); });
}

void Shell::openConfiguredPort() {
    MainState& st = c.st;
    // Probe the configured port: one that is invalid or in use is forgotten.
    TCWSerial& port = c.CWSerial1;
    if (st.comPort != 0) {
        port.ComPort = static_cast<int16_t>(st.comPort);
        port.ExceptionOnError = false;
        port.PortConfigure();
        if (c.session->lastError() == serr::PortInvalid ||
            c.session->lastError() == serr::PortInUse)
            st.comPort = 0;
        port.PortReset();
    }

    // Open it.
    if (st.comPort != 0) {
        port.PortReset();
        port.ComPort = static_cast<int16_t>(st.comPort);
        port.PortConfigure();
    }

    // Idle, with the status poll running.
    st.stepIndex = -1;
    c.idlePollTimer.setEnabled(true);
}

bool Shell::mayClose() {
    if (noQuestions_)
        return true;
    if (runPlaying_ && !c.prompts.askYesNo(kCloseDuringRunQuestion))
        return false;
    SequenceEditor& editor = *c.editor;
    if (editor.unsavedChanges != 1)
        return true;
    switch (c.prompts.confirm("Unsaved sequence data\r Do you want to save ?")) {
    case Prompts::Answer::Yes:
        // Closing goes on after the save unless writing the chosen file failed:
        // the user asked to keep the data.
        return editor.SaveSequence() != SequenceEditor::SaveResult::WriteFailed;
    case Prompts::Answer::No:
        return true;
    default:
        return false;
    }
}

void Shell::shutDown() {
    // Stopped before anything else, while the port is open: its "OFF" and the log's end
    // line go out before the program ends.
    if (c.st.stepIndex != -1 && c.runner)
        c.runner->stopForClose();
    // Settings that cannot be kept (a read-only or vanished data folder) are said, not lost
    // without a word.
    if (!writeConfig(c.st, c.commsView.portText()))
        c.prompts.error(kConfigNotSaved + c.st.configPath + kConfigNotSavedTail);
    // Nothing is polled or stepped once the port is released (the program ends after this,
    // but the supply's thread may still see a tick before it does).
    c.manualPollTimer.setEnabled(false);
    c.stepTimer.setEnabled(false);
    c.idlePollTimer.setEnabled(false);
    c.CWSerial1.PortReset();
}

void Shell::quit() {
    // During a run the port stays open for the run's end, should the user stop it.
    if (c.st.stepIndex == -1)
        c.CWSerial1.PortReset();
    c.main.closeWindow();
}

void Shell::closeWithoutQuestions() {
    noQuestions_ = true;
    c.main.closeWindow();
    noQuestions_ = false;
}

void Shell::showAbout() {
    c.main.showAbout();
}

void Shell::showEditor() {
    c.editorView.showWindow();
}

void Shell::showComms() {
    // The ports present now (a supply or adapter may have come since).
    if (c.comms)
        c.onSupply([this] { c.comms->refreshPorts(); });
    c.commsView.showWindow();
}

} // namespace kadenzo
