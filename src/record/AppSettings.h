#pragma once
// Kadenzo's own settings, kept in "kadenzo.ini" beside config.INI: config.INI keeps
// its fixed format and is never given keys of ours.
#include <string>

namespace kadenzo {

// "kadenzo.ini" in the folder of `configPath` (the full path of config.INI).
std::string settingsPath(const std::string& configPath);

// The folder run logs go to: the setting when there is one, otherwise "logs" in the
// folder of `configPath`.
std::string logFolder(const std::string& configPath);
std::string defaultLogFolder(const std::string& configPath);

// Keeps `folder` as the log folder; false when the settings file cannot be written.
bool setLogFolder(const std::string& configPath, const std::string& folder);

} // namespace kadenzo
