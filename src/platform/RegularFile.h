#pragma once
// Reading and writing the program's own files without ever blocking: only regular
// files are opened. A directory, a FIFO or a device of that name counts as a file
// that cannot be read or written (opening a FIFO would wait for a writer forever).
#include <cstddef>
#include <string>

namespace kadenzo {

struct FileBytes {
    bool ok = false;
    std::string bytes;
    std::string error; // when !ok: why, for example "Not a regular file"
};

// The first `maxBytes` bytes of a regular file.
FileBytes readRegularFile(const std::string& path, size_t maxBytes);

// Creates or truncates a regular file and writes `bytes`; false, writing nothing, when
// the path names something else or cannot be written.
bool writeRegularFile(const std::string& path, const std::string& bytes);

inline constexpr const char* kTextNotRegularFile = "Not a regular file";

} // namespace kadenzo
