#pragma once
// config.INI: one line of three comma-separated numbers (model, port, line-end mode)
// in the data folder. Read once at start-up, written once at close.
#include "behaviour/MainState.h"

#include <string>

namespace kadenzo {

class Prompts;

// Longest full path of config.INI, terminator included; a longer one is treated as unreadable.
constexpr size_t kConfigPathCapacity = 250;

// The start-up read. Builds st.configPath, creates the folder and a default file ("1,0,1")
// when the file cannot be read, then reads selectedModel, comPort and lineEndMode. A file
// that is not there yet (a first run) is created without a word, and `createdDefaults` (when
// given) is set; a file that is there but cannot be read, or defaults that cannot be
// written, give a beep and an error box. Returns false when the file still cannot be read;
// the model and line end are then 1 and the caller shows the status text
// kConfigUnreadableStatus.
bool readConfig(MainState& st, Prompts& prompts, bool* createdDefaults = nullptr);

// The close write: model digit, the port box text ("0" for "No COM Port found"), line-end digit.
// False when the file could not be written (nothing to write without a path counts as done).
bool writeConfig(const MainState& st, const std::string& portBoxText);

// What is said when the close cannot write config.INI: kConfigNotSaved + path +
// kConfigNotSavedTail.
inline constexpr const char* kConfigNotSaved = "Cannot write the settings to ";
inline constexpr const char* kConfigNotSavedTail =
    ": the model, port and line end chosen are not kept for the next start.";

inline constexpr const char* kConfigMissingMessage =
    "Unable to open configuration file.\nFile either missing or first time use.\nCreating "
    "defaults.";
// The status of a first run, once the defaults are written.
inline constexpr const char* kWelcomeStatus =
    "Welcome to Kadenzo - choose the supply's port in Comms, Configure";
inline constexpr const char* kConfigUnreadableStatus =
    "Unable to load 'config.ini' file - Setting defaults";

} // namespace kadenzo
