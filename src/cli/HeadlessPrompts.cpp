#include "cli/HeadlessPrompts.h"

#include <utility>

namespace kadenzo {

void HeadlessPrompts::tell(const std::string& text) {
    if (onMessage)
        onMessage(oneLine(text));
    else
        messages.push_back(oneLine(text));
}

Prompts::Answer HeadlessPrompts::confirm(const std::string& text) {
    tell(text);
    return Answer::Cancel;
}

bool HeadlessPrompts::askYesNo(const std::string& text) {
    tell(text);
    return false;
}

std::optional<int> HeadlessPrompts::choose(const std::string& text,
                                           const std::vector<std::string>&) {
    tell(text);
    return std::nullopt;
}

std::optional<std::string> HeadlessPrompts::openFile(FileDialogSpec& dialog) {
    std::optional<std::string> name = std::exchange(fileToOpen, std::nullopt);
    if (name)
        dialog.fileName = *name;
    return name;
}

bool HeadlessPrompts::previewImport(const CsvPreview& preview) {
    // The import would play a default in place of each such value: nobody is there to see
    // it, so the file is not imported.
    illegalImportSteps = preview.illegalSteps;
    importAccepted = illegalImportSteps.empty();
    return importAccepted;
}

std::string HeadlessPrompts::oneLine(const std::string& text) {
    std::string line;
    bool inBreak = false;
    for (char ch : text) {
        if (ch == '\r' || ch == '\n') {
            inBreak = true;
            continue;
        }
        if (inBreak) {
            inBreak = false;
            if (!line.empty()) {
                // A sentence that already ends keeps its stop; others get a colon.
                const char last = line.back();
                line += (last == '.' || last == ':' || last == '?' || last == '!') ? " " : ": ";
            }
            if (ch == ' ')
                continue;
        }
        line += ch;
    }
    return line;
}

} // namespace kadenzo
