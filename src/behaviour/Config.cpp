#include "behaviour/Config.h"

#include "behaviour/Prompts.h"
#include "platform/DataFolder.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace kadenzo {
namespace {

// config.INI holds one short line; more than this is not read.
constexpr size_t kConfigReadBytes = 65536;

// Only a regular file is opened: a directory or FIFO of that name reads as no file,
// and start-up never waits on it.
std::optional<std::string> readFile(const std::string& path) {
    if (path.empty())
        return std::nullopt;
    FileBytes f = readRegularFile(path, kConfigReadBytes);
    if (!f.ok)
        return std::nullopt;
    return std::move(f.bytes);
}

// " %d , %d , %d": whitespace around numbers and commas; reading stops at the first
// field that is not a number or not preceded by a comma. Fields not read keep their values.
// Parsed by hand so that an out-of-range number saturates instead of being undefined.
void parse(const std::string& text, MainState& st) {
    int32_t model = st.selectedModel;
    int32_t* fields[] = {&model, &st.comPort, &st.lineEndMode};
    // The model is set once, whatever is read after it.
    struct SetModel {
        MainState& st;
        int32_t& model;
        ~SetModel() { st.selectedModel = model; }
    } setModel{st, model};
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
    };
    for (int f = 0; f < 3; ++f) {
        skipBlanks();
        if (f > 0) {
            if (i >= text.size() || text[i] != ',')
                return;
            ++i;
            skipBlanks();
        }
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negative = text[i++] == '-';
        if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
            return;
        long long value = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            value = std::min(value * 10 + (text[i] - '0'), 1LL << 32);
            ++i;
        }
        value = negative ? -value : value;
        *fields[f] = static_cast<int32_t>(std::clamp<long long>(
            value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    }
}

char firstDigit(int32_t value) {
    return std::to_string(value)[0];
}

// The port box text as the file's second field. Typed text is kept as it stands when it
// is a port number; anything else (for example "1,5", which would shift the fields that
// follow) is written as 0, like "No COM Port found".
std::string portField(const std::string& text) {
    bool digits = !text.empty() && text.size() <= 5 &&
                  std::all_of(text.begin(), text.end(),
                              [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); });
    return digits ? text : std::string("0");
}

} // namespace

bool readConfig(MainState& st, Prompts& prompts, bool* createdDefaults) {
    if (createdDefaults)
        *createdDefaults = false;
    auto folder = dataFolder();
    std::string path;
    if (folder) {
        path = *folder + pathSeparator() + "config.INI";
        if (path.size() + 1 > kConfigPathCapacity)
            path.clear();
    }
    st.configPath = path;

    std::optional<std::string> text = readFile(path);
    if (!text) {
        // Nothing by that name yet (not even a dangling link): the first run.
        std::error_code ec;
        const bool firstRun =
            !path.empty() && !std::filesystem::exists(std::filesystem::symlink_status(path, ec));
        if (!firstRun) {
            prompts.beep();
            prompts.error(kConfigMissingMessage);
        }
        if (!path.empty()) {
            std::filesystem::create_directories(*folder, ec);
            writeRegularFile(path, "1,0,1");
        }
        text = readFile(path);
        if (firstRun && !text) {
            // The defaults could not be kept: said as for a file that cannot be read.
            prompts.beep();
            prompts.error(kConfigMissingMessage);
        }
        if (createdDefaults)
            *createdDefaults = firstRun && text;
    }
    if (!text) {
        st.selectedModel = 1;
        st.lineEndMode = 1;
        return false;
    }
    parse(*text, st);
    return true;
}

bool writeConfig(const MainState& st, const std::string& portBoxText) {
    if (st.configPath.empty())
        return true;
    std::string line;
    line += firstDigit(st.selectedModel);
    line += ',';
    line += portField(portBoxText);
    line += ',';
    line += firstDigit(st.lineEndMode);
    return writeRegularFile(st.configPath, line);
}

} // namespace kadenzo
