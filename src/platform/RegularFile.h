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

// A file opened for writing: its descriptor, or -1 with `error` saying why.
struct OpenedFile {
    int fd = -1;
    bool exists = false; // with `newOnly`: the name is taken
    std::string error;
};

// Opens `path` for writing without ever blocking (a FIFO with no reader is refused at
// once, not waited on): a new file is made; an existing regular file is truncated, or with
// `newOnly` left alone and refused; anything else is refused as kTextNotRegularFile.
OpenedFile openRegularFileForWriting(const std::string& path, bool newOnly);

// Whether `path` still names the open file `fd`: false once the file was deleted (or its
// folder), or the name was given to another file.
bool stillNamedBy(int fd, const std::string& path);

inline constexpr const char* kTextNotRegularFile = "Not a regular file";

} // namespace kadenzo
