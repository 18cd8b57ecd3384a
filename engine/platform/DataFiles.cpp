/*
 * Reads, writes, measures, deletes and lists files directly inside the data folder. Read, Write,
 * Size and Remove turn their name into a path through PathOf, which refuses a name that is not
 * plain and gives up when no folder is set, so DataFolder::Set must have succeeded first. List
 * takes no name and returns an empty vector without a folder.
 */
#include "engine/platform/DataFiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/platform/DataFolder.h"

namespace engine {
namespace fs = std::filesystem;
namespace {

std::optional<fs::path> PathOf(const std::string& name) {
    if (!DataFiles::IsPlainName(name)) {
        Log::Error("Refused the data file name \"" + name +
                   "\": only plain names inside the data folder are allowed");
        return std::nullopt;
    }
    if (DataFolder::Path().empty()) {
        Log::Error("No data folder is set; cannot use the data file \"" + name + "\"");
        return std::nullopt;
    }
    return fs::path(DataFolder::Path()) / name;
}

}  // namespace

// The dot names are compared whole, so "a..b" passes and ".." does not. An embedded NUL is refused
// because the system call would end the path there and reach another file.
bool DataFiles::IsPlainName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return false;
    if (name.find('\0') != std::string::npos) return false;
    return true;
}

bool DataFiles::Write(const std::string& name, const std::string& bytes) {
    auto path = PathOf(name);
    if (!path) return false;
    std::ofstream out(*path, std::ios::binary | std::ios::trunc);
    if (!out) {
        Log::Error("Cannot write the data file " + path->string());
        return false;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the stream's buffer, so a full disk may show only now; the check has to come
    // after it.
    out.close();
    if (!out) {
        Log::Error("Writing the data file " + path->string() + " failed");
        return false;
    }
    return true;
}

std::optional<std::string> DataFiles::Read(const std::string& name) {
    auto path = PathOf(name);
    if (!path) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    // A missing file is an ordinary answer here and is not logged, unlike a refused name.
    if (!in) return std::nullopt;
    std::ostringstream ss;
    // An empty file inserts nothing and sets ss's failbit, but str() still returns "", which keeps
    // empty distinct from missing.
    ss << in.rdbuf();
    return ss.str();
}

std::optional<std::uintmax_t> DataFiles::Size(const std::string& name) {
    auto path = PathOf(name);
    if (!path) return std::nullopt;
    std::error_code ec;
    // Follows links: a link to a regular file passes and file_size gives its target's length.
    if (!fs::is_regular_file(*path, ec)) return std::nullopt;
    auto size = fs::file_size(*path, ec);
    if (ec) return std::nullopt;
    return size;
}

bool DataFiles::Remove(const std::string& name) {
    auto path = PathOf(name);
    if (!path) return false;
    std::error_code ec;
    // symlink_status: a link is removed itself, never what it points to.
    auto status = fs::symlink_status(*path, ec);
    if (ec || status.type() == fs::file_type::not_found) return true;
    if (status.type() == fs::file_type::directory) {
        Log::Warning("Left the folder " + path->string() + " where a data file was expected");
        return false;
    }
    fs::remove(*path, ec);
    if (ec) {
        Log::Warning("Could not delete " + path->string() + ": " + ec.message());
        return false;
    }
    return true;
}

std::vector<std::string> DataFiles::List() {
    std::vector<std::string> names;
    const std::string& folder = DataFolder::Path();
    if (folder.empty()) return names;
    std::error_code ec;
    for (auto& entry : fs::directory_iterator(folder, ec)) {
        std::error_code typeError;
        // The link test comes first because is_regular_file looks at the target and would drop a
        // dangling link.
        if (entry.is_symlink(typeError) || entry.is_regular_file(typeError))
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace engine
