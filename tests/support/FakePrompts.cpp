#include "FakePrompts.h"

#include <algorithm>

namespace kadenzo::test {

void FakePrompts::beep() {
    shown.push_back("beep");
}
void FakePrompts::error(const std::string& text) {
    shown.push_back("error:" + text);
}
void FakePrompts::confirmOk(const std::string& text) {
    shown.push_back("confirmOk:" + text);
}
void FakePrompts::exception(const std::string& text) {
    shown.push_back("exception:" + text);
}

bool FakePrompts::askYesNo(const std::string& text) {
    shown.push_back("yesNo:" + text);
    if (yesNo.empty())
        return false;
    const bool a = yesNo.front();
    yesNo.pop_front();
    return a;
}

std::optional<int> FakePrompts::choose(const std::string& text,
                                       const std::vector<std::string>& items) {
    std::string entry = "choose:" + text;
    for (const std::string& item : items)
        entry += "|" + item;
    shown.push_back(entry);
    if (choices.empty())
        return std::nullopt;
    const std::optional<int> a = choices.front();
    choices.pop_front();
    return a;
}

Prompts::Answer FakePrompts::confirm(const std::string& text) {
    shown.push_back("confirm:" + text);
    if (answers.empty())
        return Answer::Cancel;
    Answer a = answers.front();
    answers.pop_front();
    return a;
}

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
    shown.push_back("open:" + dialog.filter);
    return nextFile(files, dialog);
}

std::optional<std::string> FakePrompts::saveFile(FileDialogSpec& dialog) {
    shown.push_back("save:" + dialog.filter);
    return nextFile(files, dialog);
}

bool FakePrompts::previewImport(const CsvPreview& preview) {
    shown.push_back("preview:" + preview.fileName);
    previews.push_back(preview);
    if (imports.empty())
        return true;
    const bool answer = imports.front();
    imports.pop_front();
    return answer;
}

int FakePrompts::count(const std::string& entry) const {
    return static_cast<int>(std::count(shown.begin(), shown.end(), entry));
}

} // namespace kadenzo::test
