/*
 * Wraps POSIX file calls for reading, listing, appending and piecewise writing, reporting failures
 * through return values and an optional error text. ReadRegular and AppendNoFollow check the type
 * on the open descriptor rather than on the path, so the file checked is the file used.
 * AppendNoFollow and OutputFile share WriteAll. An OutputFile owns its descriptor from Open to
 * Close and remembers a failure until the next Open.
 */
#include "engine/platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace engine {
namespace {

std::string Why(int err) {
    return std::strerror(err);
}

// write may take fewer bytes than asked: if 6 of 10 go out, data moves on 6 and the loop retries
// with 4. On false, errno still holds the cause for the caller, and part of the data may already
// be written.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::optional<std::vector<std::string>> Files::ListFolder(const std::string& path, std::string* error) {
    std::error_code ec;
    std::vector<std::string> names;
    // increment(ec) reports a failure through ec, where ++ would throw. An error midway discards
    // the names gathered so far instead of returning a partial list.
    for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError)) names.push_back(it->path().filename().string());
    }
    if (ec) {
        if (error) *error = "cannot list the folder (" + ec.message() + ")";
        return std::nullopt;
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> Files::ReadRegular(const std::string& path, std::string* error,
                                              std::uintmax_t limit) {
    auto fail = [error](const std::string& what) -> std::optional<std::string> {
        if (error) *error = what;
        return std::nullopt;
    };
    // Non-blocking, so opening a FIFO with no writer returns at once; the type check below refuses it.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return fail("cannot open the file (" + Why(errno) + ")");
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // close may overwrite errno, so the cause is saved first.
        int err = errno;
        ::close(fd);
        return fail("cannot open the file (" + Why(err) + ")");
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file");
    }
    // Refuses an oversized file before memory is reserved for it; the loop below checks again as
    // bytes arrive.
    if (static_cast<std::uintmax_t>(st.st_size) > limit) {
        ::close(fd);
        return fail("larger than " + std::to_string(limit) + " bytes");
    }
    std::string text;
    text.reserve(static_cast<size_t>(st.st_size));
    char chunk[65536];
    // Read to the end rather than trusting the size: the file may grow while it is read.
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            ::close(fd);
            return fail("cannot read the file (" + Why(err) + ")");
        }
        if (n == 0) break;
        // Tested before appending, so text never exceeds limit; a file of exactly limit bytes is
        // accepted.
        if (text.size() + static_cast<size_t>(n) > limit) {
            ::close(fd);
            return fail("larger than " + std::to_string(limit) + " bytes");
        }
        text.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

bool Files::AppendNoFollow(const std::string& path, const std::string& bytes, std::string* error) {
    // O_NOFOLLOW covers only the last path component, so links among the parent folders are still
    // followed. O_NONBLOCK keeps a FIFO without a reader from hanging the open.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) {
        if (error) *error = errno == ELOOP ? "a symbolic link; not followed" : Why(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error) *error = "not a regular file";
        return false;
    }
    bool ok = WriteAll(fd, bytes.data(), bytes.size());
    // Only meaningful when ok is false; taken before close can change errno.
    int err = errno;
    // A close error counts only if the writes succeeded, so the first failure is the one reported.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok && error) *error = Why(err);
    return ok;
}

OutputFile::~OutputFile() {
    Close();
}

bool OutputFile::Open(const std::string& path, std::string* error) {
    // Must precede the reset of _failed, since closing the previous file can set it.
    Close();
    _failed = false;
    _fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (_fd < 0) {
        if (error) *error = Why(errno);
        return false;
    }
    return true;
}

bool OutputFile::Write(const std::string& bytes) {
    if (_fd < 0 || _failed) return false;
    if (!WriteAll(_fd, bytes.data(), bytes.size())) _failed = true;
    return !_failed;
}

// Setting _fd to -1 makes a repeated call harmless, including the destructor's after an explicit
// Close. Closing can itself set _failed, so a caller that needs the final result asks Failed()
// afterwards.
void OutputFile::Close() {
    if (_fd < 0) return;
    if (::close(_fd) != 0) _failed = true;
    _fd = -1;
}

}  // namespace engine
