/*
 * Every prompt is recorded as one text entry through record(), which appends it to `shown` and
 * then runs the `whileOpen` hook, and each question is answered by popping the front of its own
 * scripted queue, with a fixed default once that queue is empty. The *Then variants ask through
 * the plain methods and either run their continuation at once or park it in `deferred` until
 * answerNext() runs it.
 */
#include "FakePrompts.h"

#include <algorithm>

namespace kadenzo::test {

// The entry is appended before the hook runs, so the hook already finds it in `shown`; the hook
// may open further prompts, which record after this one.
void FakePrompts::record(std::string entry) {
    shown.push_back(entry);
    // A copy: more boxes may open inside this one.
    if (whileOpen)
        whileOpen(entry);
}

void FakePrompts::beep() {
    record("beep");
}
void FakePrompts::error(const std::string& text) {
    record("error:" + text);
}
void FakePrompts::confirmOk(const std::string& text) {
    record("confirmOk:" + text);
}
void FakePrompts::exception(const std::string& text) {
    record("exception:" + text);
}

bool FakePrompts::askYesNo(const std::string& text) {
    record("yesNo:" + text);
    if (yesNo.empty())
        return false;
    const bool a = yesNo.front();
    yesNo.pop_front();
    return a;
}

// Items are joined with "|": a title "Port" with items "COM1" and "COM2" is recorded as
// "choose:Port|COM1|COM2".
std::optional<int> FakePrompts::choose(const std::string& text,
                                       const std::vector<std::string>& items) {
    std::string entry = "choose:" + text;
    for (const std::string& item : items)
        entry += "|" + item;
    record(entry);
    if (choices.empty())
        return std::nullopt;
    const std::optional<int> a = choices.front();
    choices.pop_front();
    return a;
}

// Answers Cancel once `answers` is used up.
Prompts::Answer FakePrompts::confirm(const std::string& text) {
    record("confirm:" + text);
    if (answers.empty())
        return Answer::Cancel;
    Answer a = answers.front();
    answers.pop_front();
    return a;
}

// openFile() and saveFile() draw on this one queue, so the script lists their answers in the order
// the dialogs open. A name is also stored in dialog.fileName, while a nullopt entry means a cancel
// and leaves the dialog untouched.
static std::optional<std::string> nextFile(std::deque<std::optional<std::string>>& files,
                                           FileDialogSpec& dialog) {
    if (files.empty())
        return std::nullopt;
    auto f = files.front();
    files.pop_front();
    if (f)
        dialog.fileName = *f;
    return f;
}

std::optional<std::string> FakePrompts::openFile(FileDialogSpec& dialog) {
    record("open:" + dialog.filter);
    return nextFile(files, dialog);
}

std::optional<std::string> FakePrompts::saveFile(FileDialogSpec& dialog) {
    record("save:" + dialog.filter);
    return nextFile(files, dialog);
}

// Every preview is kept, even when there is no scripted answer and the default Import applies.
bool FakePrompts::previewImport(const CsvPreview& preview) {
    record("preview:" + preview.fileName);
    previews.push_back(preview);
    if (imports.empty())
        return true;
    const bool answer = imports.front();
    imports.pop_front();
    return answer;
}

// The answer is popped from `yesNo` now, not when the deferred call later runs, so later changes
// to the queue don't alter it.
void FakePrompts::askYesNoThen(const std::string& text, std::function<void(bool)> then) {
    const bool answer = askYesNo(text);
    if (!deferAnswers)
        then(answer);
    else
        deferred.push_back([then = std::move(then), answer] { then(answer); });
}

void FakePrompts::chooseThen(const std::string& text, const std::vector<std::string>& items,
                             std::function<void(std::optional<int>)> then) {
    const std::optional<int> answer = choose(text, items);
    if (!deferAnswers)
        then(answer);
    else
        deferred.push_back([then = std::move(then), answer] { then(answer); });
}

// The call is taken out of the queue before it runs, so a continuation that defers a new question
// only appends it, and this call doesn't run that new one.
bool FakePrompts::answerNext() {
    if (deferred.empty())
        return false;
    const std::function<void()> next = std::move(deferred.front());
    deferred.pop_front();
    next();
    return true;
}

// Counts exact matches only: "error:x" doesn't count an entry "error:xy".
int FakePrompts::count(const std::string& entry) const {
    return static_cast<int>(std::count(shown.begin(), shown.end(), entry));
}

} // namespace kadenzo::test
