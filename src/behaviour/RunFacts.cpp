/*
 * Works out the texts a run's start event carries besides its steps: the SHA-256 of the table as a
 * save would write it, the port's caption, the line end's name and the model's caption. Each
 * function works only from the values passed in and keeps no state.
 */
#include "behaviour/RunFacts.h"

#include "sequence/NumberText.h"
#include "sequence/SeqFile.h"
#include "sequence/SequenceTable.h"
#include "sequence/SupplyModels.h"

#include <QCryptographicHash>

namespace kadenzo {

std::string sequenceSha256(const SequenceTable& table, int model) {
    // writeSeq works on the copy, so `table` itself stays as it was, whatever a save fills in.
    SequenceTable copy = table;
    // The copy's notifications would reach the grid of the table it came from.
    copy.onCurrentCellChanging = nullptr;
    copy.onCurrentCellChanged = nullptr;
    copy.onAboutToChange = nullptr;
    copy.onChanged = nullptr;
    const std::string bytes = writeSeq(copy, model);
    return QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

std::string portText(int32_t comPort, const std::string& device) {
    std::string port = "COM" + intToText(comPort);
    if (!device.empty())
        port += " (" + device + ")";
    return port;
}

const char* lineEndName(int32_t mode) {
    // Mode 0 gives CR and 1 gives LF; any other value, negative ones included, gives none.
    return mode == 0 ? "CR" : mode == 1 ? "LF" : "none";
}

std::string modelCaption(int32_t model) {
    const SupplyModel* m = findSupplyModel(model);
    return m ? std::string(m->caption) : std::string();
}

} // namespace kadenzo
