#pragma once
// The program's prompts: Qt message boxes, file dialogs and the system beep.
#include "behaviour/Prompts.h"

class QDialog;
class QWidget;

namespace kadenzo {

class QtPrompts : public Prompts {
public:
    void beep() override;
    void error(const std::string& text) override;
    Answer confirm(const std::string& text) override;
    void confirmOk(const std::string& text) override;
    bool askYesNo(const std::string& text) override;
    std::optional<int> choose(const std::string& text,
                              const std::vector<std::string>& items) override;
    void exception(const std::string& text) override;
    std::optional<std::string> openFile(FileDialogSpec& dialog) override;
    std::optional<std::string> saveFile(FileDialogSpec& dialog) override;
    bool previewImport(const CsvPreview& preview) override;
};

// The preview dialog, made but not shown (tests and benchmarks look at it).
QDialog* makeImportPreviewDialog(const CsvPreview& preview, QWidget* parent);

} // namespace kadenzo
