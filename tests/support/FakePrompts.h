#pragma once
// Prompts that never open a window: everything shown is recorded in `shown`,
// and questions and dialogs are answered from the scripted queues.
#include "behaviour/Prompts.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kadenzo::test {

class FakePrompts : public Prompts {
public:
    // One entry per prompt, in order: "beep", "error:<text>", "confirm:<text>",
    // "confirmOk:<text>", "exception:<text>", "open:<filter>", "save:<filter>",
    // "preview:<file name>".
    std::vector<std::string> shown;

    std::deque<Answer> answers;                   // for confirm(); empty: Cancel
    std::deque<std::optional<std::string>> files; // for openFile()/saveFile(); empty: cancel
    std::deque<bool> imports;                     // for previewImport(); empty: Import
    std::deque<bool> yesNo;                       // for askYesNo(); empty: No
    std::deque<std::optional<int>> choices;       // for choose(); empty: cancel
    std::vector<CsvPreview> previews;             // every preview shown
    // Runs inside every box or dialog once it is recorded (with its entry), as long as the
    // box would stay open (for example an event loop of a few seconds, as a user takes).
    std::function<void(const std::string& entry)> whileOpen;

    void beep() override;
    void error(const std::string& text) override;
    Answer confirm(const std::string& text) override;
    void confirmOk(const std::string& text) override;
    // Recorded as "yesNo:<text>" and "choose:<text>|<item>|<item>...".
    bool askYesNo(const std::string& text) override;
    std::optional<int> choose(const std::string& text,
                              const std::vector<std::string>& items) override;
    void exception(const std::string& text) override;
    std::optional<std::string> openFile(FileDialogSpec& dialog) override;
    std::optional<std::string> saveFile(FileDialogSpec& dialog) override;
    // Recorded in `shown` as "preview:<file name>".
    bool previewImport(const CsvPreview& preview) override;

    // With `deferAnswers`, a question asked through askYesNoThen or chooseThen is recorded
    // and answered from the queues at once, but its answer comes back only when the test
    // runs it from `deferred` (as an answer from the windows' thread comes back later).
    bool deferAnswers = false;
    std::deque<std::function<void()>> deferred;
    void askYesNoThen(const std::string& text, std::function<void(bool)> then) override;
    void chooseThen(const std::string& text, const std::vector<std::string>& items,
                    std::function<void(std::optional<int>)> then) override;
    // Runs the oldest deferred answer (false when there is none).
    bool answerNext();

    // Number of entries of `shown` equal to `entry`.
    int count(const std::string& entry) const;
    void clear() { shown.clear(); }

private:
    void record(std::string entry);
};

} // namespace kadenzo::test
