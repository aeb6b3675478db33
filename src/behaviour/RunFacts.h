#pragma once
// What a run's start event says of the run besides its steps: the texts the run log's
// header shows, worked out where the run starts.
#include <cstdint>
#include <string>

namespace kadenzo {

class SequenceTable;

// SHA-256 (lower-case hex) of the bytes a save of `table` as `model` writes. The table
// is not changed: the empty cells a save fills are filled in a copy.
std::string sequenceSha256(const SequenceTable& table, int model);

// "COM1 (/dev/ttyUSB0)": the port's number and, when known, its device.
std::string portText(int32_t comPort, const std::string& device);

// "CR", "LF" or "none" for the line end mode 0, 1 or another.
const char* lineEndName(int32_t mode);

// The caption of model 1, 2 or 3; empty for another.
std::string modelCaption(int32_t model);

} // namespace kadenzo
