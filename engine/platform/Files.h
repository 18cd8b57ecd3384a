#pragma once
// The one way the game reads and writes files outside its data folder's store: content, replays,
// recordings and traces. Reads take regular files only, up to a size limit, and never block: a folder,
// a device or a FIFO is refused with a reason instead of hanging or exhausting memory.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Files {
public:
    // Large enough for any scene, prefab or replay we ship, small enough to read into memory at once.
    static constexpr std::uintmax_t kDefaultReadLimit = 64u * 1024u * 1024u;

    // The whole file. nullopt with *error set ("cannot open the file (why)", "not a regular file",
    // "larger than N bytes") otherwise; *error does not name the path, so callers say it their way.
    static std::optional<std::string> ReadRegular(const std::string& path, std::string* error,
                                                  std::uintmax_t limit = kDefaultReadLimit);

    // The names of the regular files in a folder, sorted; nullopt with *error set when it cannot be read.
    static std::optional<std::vector<std::string>> ListFolder(const std::string& path, std::string* error);

    // Appends to a file, creating it, without following a symbolic link at its name: a link placed
    // there to point elsewhere is refused rather than written through.
    static bool AppendNoFollow(const std::string& path, const std::string& bytes, std::string* error);
};

// A file written in pieces and kept open: created or truncated by Open.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool Open(const std::string& path, std::string* error);
    bool IsOpen() const { return _fd >= 0; }
    // False once any write has failed (a full disk); later writes are skipped.
    bool Write(const std::string& bytes);
    bool Failed() const { return _failed; }
    void Close();

private:
    int _fd = -1;
    bool _failed = false;
};

}  // namespace engine
