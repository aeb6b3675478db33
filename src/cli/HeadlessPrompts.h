#pragma once
// Prompts with nobody to answer them: boxes become messages the command-line runner
// prints, a file dialog answers with the file named on the command line, a CSV preview
// imports unless a value is beyond the limits (the steps are refused, never changed), and
// a question is answered Cancel (nothing is changed or written).
#include "behaviour/Prompts.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kadenzo {

class HeadlessPrompts : public Prompts {
public:
    // The boxes shown so far, each as one line.
    std::vector<std::string> messages;
    // The name the next open dialog returns; taken by it.
    std::optional<std::string> fileToOpen;
    // A CSV preview was answered Import.
    bool importAccepted = false;
    // The steps of the CSV file last previewed that hold a value beyond the limits.
    std::vector<int> illegalImportSteps;
    // When set, each box is handed to it as it comes instead of being kept.
    std::function<void(const std::string&)> onMessage;

    void beep() override {}
    void error(const std::string& text) override { tell(text); }
    Answer confirm(const std::string& text) override;
    void confirmOk(const std::string& text) override { tell(text); }
    // Nobody is there to say yes: nothing is changed.
    bool askYesNo(const std::string& text) override;
    std::optional<int> choose(const std::string& text,
                              const std::vector<std::string>& items) override;
    void exception(const std::string& text) override { tell(text); }
    std::optional<std::string> openFile(FileDialogSpec& dialog) override;
    std::optional<std::string> saveFile(FileDialogSpec&) override { return std::nullopt; }
    bool previewImport(const CsvPreview&) override;

    // A box's text on one line: its line breaks become ": " (a run of them, one).
    static std::string oneLine(const std::string& text);

private:
    void tell(const std::string& text);
};

} // namespace kadenzo
