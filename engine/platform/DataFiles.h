#pragma once
// Plain files in the persistent data folder, by plain name. A name with a path separator, "..", or an
// absolute path is refused with a logged error: nothing is read or written outside the folder.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class DataFiles {
public:
    static bool IsPlainName(const std::string& name);
    // Creates or truncates the file. False (error logged) on a refused name or a failed write.
    static bool Write(const std::string& name, const std::string& bytes);
    static std::optional<std::string> Read(const std::string& name);
    // The file's length; nullopt when it does not exist or the name is refused.
    static std::optional<std::uintmax_t> Size(const std::string& name);
    // Removes one file (never a folder) by plain name. True when it is gone, or was never there.
    static bool Remove(const std::string& name);
    // The plain names of the files and links directly inside the folder (no folders), in byte order.
    static std::vector<std::string> List();
};

}  // namespace engine
