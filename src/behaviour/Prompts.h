#pragma once
// Every modal box, file dialog and beep of the program goes through this interface,
// so behaviour can be tested without a window ever blocking.
#include "sequence/CsvImport.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kadenzo {

// What a file dialog is set up with. `fileName` is the name last chosen in it;
// a dialog that returns a name stores it there, so the next use proposes it again.
struct FileDialogSpec {
    std::string filter;     // for example "Kadenzo Files|*.seq"
    std::string defaultExt; // for example "*.seq"
    std::string initialDir; // empty: the dialog's own default
    std::string fileName;
    bool promptOverwrite = false;
};

class Prompts {
public:
    enum class Answer { Yes, No, Cancel, Ok };

    virtual ~Prompts() = default;

    // The system's default beep.
    virtual void beep() = 0;
    // Error box with one OK button (caption "Error").
    virtual void error(const std::string& text) = 0;
    // Confirmation box with Yes, No and Cancel.
    virtual Answer confirm(const std::string& text) = 0;
    // Confirmation box with only an OK button.
    virtual void confirmOk(const std::string& text) = 0;
    // A question with Yes and No: true for Yes.
    virtual bool askYesNo(const std::string& text) = 0;
    // A choice of one of `items`: its index, or nothing when cancelled.
    virtual std::optional<int> choose(const std::string& text,
                                      const std::vector<std::string>& items) = 0;
    // The toolkit's standard report of a failed operation (for example a conversion
    // error such as "'abc' is not a valid integer value").
    virtual void exception(const std::string& text) = 0;
    // File dialogs: the chosen path, or nothing when cancelled.
    virtual std::optional<std::string> openFile(FileDialogSpec& dialog) = 0;
    virtual std::optional<std::string> saveFile(FileDialogSpec& dialog) = 0;
    // The rows of a CSV file as they will be imported, with Import and Cancel:
    // true for Import.
    virtual bool previewImport(const CsvPreview& preview) = 0;

    // Questions that keep nobody waiting: `then` gets the answer. Here they are asked at
    // once and `then` runs before they return; with a supply thread, a question raised on
    // it is asked on the windows' thread and `then` runs later, as a job of the supply's
    // thread, which goes on meanwhile (so `then` must check that what it acts on still holds).
    virtual void askYesNoThen(const std::string& text, std::function<void(bool)> then) {
        then(askYesNo(text));
    }
    virtual void chooseThen(const std::string& text, const std::vector<std::string>& items,
                            std::function<void(std::optional<int>)> then) {
        then(choose(text, items));
    }
};

} // namespace kadenzo
