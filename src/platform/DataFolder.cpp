/*
 * Finds the per-user data folder. A folder set with setDataFolder wins until it is replaced;
 * otherwise environment variables are tried in order, and an unset or empty one counts as absent.
 */
#include "platform/DataFolder.h"

#include <cstdlib>
#include <utility>

namespace kadenzo {
namespace {
std::optional<std::string> env(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0')
        return std::nullopt;
    return std::string(v);
}

// One static shared by all callers, made on first use.
std::optional<std::string>& chosenFolder() {
    static std::optional<std::string> folder;
    return folder;
}
} // namespace

void setDataFolder(std::optional<std::string> folder) {
    chosenFolder() = std::move(folder);
}

char pathSeparator() {
#ifdef _WIN32
    return '\\';
#else
    return '/';
#endif
}

std::optional<std::string> dataFolder() {
    if (chosenFolder())
        return chosenFolder();
    const std::string sep(1, pathSeparator());
    // APPDATA is tried first on every platform, not only on Windows.
    if (auto appData = env("APPDATA"))
        return *appData + sep + "Kadenzo";
#if defined(__APPLE__)
    if (auto home = env("HOME"))
        return *home + "/Library/Preferences/Kadenzo";
#elif !defined(_WIN32)
    // A relative XDG_CONFIG_HOME is skipped, falling back to HOME.
    if (auto xdg = env("XDG_CONFIG_HOME"); xdg && (*xdg)[0] == '/')
        return *xdg + "/Kadenzo";
    if (auto home = env("HOME"))
        return *home + "/.config/Kadenzo";
#endif
    return std::nullopt;
}

} // namespace kadenzo
