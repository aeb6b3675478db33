#pragma once
// Boxes and dialogs, shown on the windows' thread. The supply's thread never waits for a
// person: a box with nothing to answer is posted there and the supply's thread goes on; a
// question it raises comes back as a job with its answer (askYesNoThen, chooseThen). Only
// the windows' own questions (file dialogs, the save question) wait, on their own thread.
#include "behaviour/Guard.h"
#include "behaviour/Prompts.h"
#include "behaviour/WindowsBridge.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kadenzo {

class PromptsProxy : public Prompts {
public:
    PromptsProxy(WindowsBridge& b, Prompts& p) : b(b), p(p) {}

    void beep() override {
        b.onWindows([this] { p.beep(); });
    }
    void error(const std::string& text) override {
        b.onWindows([this, text] { p.error(text); });
    }
    Answer confirm(const std::string& text) override {
        return b.ask<Answer>([this, &text] { return p.confirm(text); });
    }
    void confirmOk(const std::string& text) override {
        b.onWindows([this, text] { p.confirmOk(text); });
    }
    bool askYesNo(const std::string& text) override {
        return b.ask<bool>([this, &text] { return p.askYesNo(text); });
    }
    std::optional<int> choose(const std::string& text,
                              const std::vector<std::string>& items) override {
        return b.ask<std::optional<int>>([this, &text, &items] { return p.choose(text, items); });
    }
    void askYesNoThen(const std::string& text, std::function<void(bool)> then) override {
        if (b.onWindowsThread()) {
            then(p.askYesNo(text));
            return;
        }
        b.onWindows([this, text, then = std::move(then)] {
            const bool answer = p.askYesNo(text);
            answered([then, answer] { then(answer); });
        });
    }
    void chooseThen(const std::string& text, const std::vector<std::string>& items,
                    std::function<void(std::optional<int>)> then) override {
        if (b.onWindowsThread()) {
            then(p.choose(text, items));
            return;
        }
        b.onWindows([this, text, items, then = std::move(then)] {
            const std::optional<int> answer = p.choose(text, items);
            answered([then, answer] { then(answer); });
        });
    }
    void exception(const std::string& text) override {
        b.onWindows([this, text] { p.exception(text); });
    }
    std::optional<std::string> openFile(FileDialogSpec& dialog) override {
        return b.ask<std::optional<std::string>>([this, &dialog] { return p.openFile(dialog); });
    }
    std::optional<std::string> saveFile(FileDialogSpec& dialog) override {
        return b.ask<std::optional<std::string>>([this, &dialog] { return p.saveFile(dialog); });
    }
    bool previewImport(const CsvPreview& preview) override {
        return b.ask<bool>([this, &preview] { return p.previewImport(preview); });
    }

private:
    // An answer goes back to the supply's thread as a job of its own, run as a handler is.
    void answered(std::function<void()> job) {
        b.onSupply([this, job = std::move(job)] { guarded(*this, job); });
    }

    WindowsBridge& b;
    Prompts& p;
};

} // namespace kadenzo
