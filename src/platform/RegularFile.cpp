/*
 * Opens, reads and writes only regular files, so a FIFO, device or folder of that name fails at
 * once rather than blocking. On POSIX each function opens with O_NONBLOCK and then tests the open
 * descriptor with fstat; on Windows the tests go by path through std::filesystem before opening.
 * openRegularFileForWriting hands its descriptor to the caller, and stillNamedBy later tells
 * whether the path still names that file.
 */
#include "platform/RegularFile.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <io.h>
#include <iterator>
#include <sys/stat.h>
OpenedFile openRegularFileForWriting(const std::string& path, bool newOnly) {
    OpenedFile r;
    std::error_code ec;
    // With newOnly any existing name is refused, otherwise only one that is not a regular file;
    // exists is set either way.
    if (std::filesystem::exists(path, ec)) {
        r.exists = true;
        if (newOnly || !std::filesystem::is_regular_file(path, ec)) {
            r.error = newOnly ? "File exists" : kTextNotRegularFile;
            return r;
        }
    }
    r.fd = ::_open(path.c_str(), _O_WRONLY | _O_CREAT | _O_BINARY | (newOnly ? _O_EXCL : _O_TRUNC),
                   _S_IREAD | _S_IWRITE);
    if (r.fd < 0)
        r.error = std::strerror(errno);
    return r;
}

// The descriptor is unused here: any regular file now at path counts.
bool stillNamedBy(int, const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kadenzo {

#ifdef _WIN32

FileBytes readRegularFile(const std::string& path, size_t maxBytes) {
    FileBytes r;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        r.error = std::filesystem::exists(path, ec) ? kTextNotRegularFile : "No such file";
        return r;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        r.error = "Cannot open the file";
        return r;
    }
    // Sized to maxBytes, then cut to what was read; reaching end of file early is still ok, as
    // only bad() marks failure.
    r.bytes.resize(maxBytes);
    in.read(r.bytes.data(), static_cast<std::streamsize>(maxBytes));
    r.bytes.resize(static_cast<size_t>(in.gcount()));
    r.ok = !in.bad();
    if (!r.ok)
        r.error = "Cannot read the file";
    return r;
}

bool writeRegularFile(const std::string& path, const std::string& bytes) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec))
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

#else

namespace {

// A descriptor closed when it goes out of scope.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};

bool isRegular(int fd) {
    struct stat s {};
    return ::fstat(fd, &s) == 0 && S_ISREG(s.st_mode);
}

} // namespace

FileBytes readRegularFile(const std::string& path, size_t maxBytes) {
    FileBytes r;
    // O_NONBLOCK: opening a FIFO returns at once instead of waiting for a writer.
    Fd f{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (f.fd < 0) {
        r.error = std::strerror(errno);
        return r;
    }
    if (!isRegular(f.fd)) {
        r.error = kTextNotRegularFile;
        return r;
    }
    r.bytes.resize(maxBytes);
    size_t got = 0;
    // read may return fewer bytes than asked: EINTR retries, 0 is end of file, and an error
    // discards all bytes read.
    while (got < maxBytes) {
        const ssize_t n = ::read(f.fd, r.bytes.data() + got, maxBytes - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            r.error = std::strerror(errno);
            r.bytes.clear();
            return r;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    r.bytes.resize(got);
    r.ok = true;
    return r;
}

bool writeRegularFile(const std::string& path, const std::string& bytes) {
    // O_NONBLOCK: a FIFO without a reader fails at once; anything not regular is left alone
    // (O_TRUNC has no effect on it).
    Fd f{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666)};
    if (f.fd < 0 || !isRegular(f.fd))
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        // Partial writes go on from done; EINTR retries, and a zero-byte or failed write gives
        // false.
        const ssize_t n = ::write(f.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

OpenedFile openRegularFileForWriting(const std::string& path, bool newOnly) {
    OpenedFile r;
    // O_NONBLOCK: a FIFO without a reader fails at once (ENXIO) instead of waiting for one;
    // O_TRUNC is left until the file is known to be regular.
    const int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | (newOnly ? O_EXCL : 0);
    Fd f{::open(path.c_str(), flags, 0666)};
    if (f.fd < 0) {
        // EEXIST only comes with O_EXCL, telling a newOnly caller that the name is taken.
        r.exists = errno == EEXIST;
        r.error = std::strerror(errno);
        return r;
    }
    if (!isRegular(f.fd)) {
        r.exists = true;
        r.error = kTextNotRegularFile;
        return r;
    }
    // Truncated only once the file is known to be regular; a file made with newOnly is already
    // empty.
    if (!newOnly && ::ftruncate(f.fd, 0) != 0) {
        r.error = std::strerror(errno);
        return r;
    }
    // Writes to a regular file never block; the flag is dropped all the same.
    ::fcntl(f.fd, F_SETFL, ::fcntl(f.fd, F_GETFL) & ~O_NONBLOCK);
    // Ownership passes to the caller; -1 stops Fd's destructor from closing it.
    r.fd = f.fd;
    f.fd = -1;
    return r;
}

bool stillNamedBy(int fd, const std::string& path) {
    struct stat held {
    }, named{};
    // A file with no links left was deleted though still open; otherwise device and inode must
    // match what path names now. Example: if the log is renamed away and a new file takes its
    // name, the inodes differ and the result is false.
    if (::fstat(fd, &held) != 0 || held.st_nlink == 0)
        return false;
    return ::stat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino;
}

#endif

} // namespace kadenzo
