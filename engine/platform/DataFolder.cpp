#include "engine/platform/DataFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"

#ifndef __EMSCRIPTEN__
#include <pwd.h>
#include <unistd.h>
#endif

namespace engine {
namespace {

namespace fs = std::filesystem;

std::string& Current() {
    static std::string path;
    return path;
}

// Relative values are ignored, as the base-directory convention asks: they would move with the working
// directory.
std::string AbsoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] == '\0' || value[0] != '/') return {};
    return value;
}

std::string HomeFolder() {
    std::string home = AbsoluteEnv("HOME");
    if (!home.empty()) return home;
#ifndef __EMSCRIPTEN__
    // A service or a cron job may run without HOME; the password database still knows it.
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] == '/')
        return pw->pw_dir;
#endif
    return {};
}

}  // namespace

std::string DataFolder::DefaultPath() {
    std::string xdg = AbsoluteEnv("XDG_DATA_HOME");
    if (!xdg.empty()) return (fs::path(xdg) / "zorblings").string();
    std::string home = HomeFolder();
    // Without any home the working directory is the only place left.
    if (home.empty()) return (fs::current_path() / ".zorblings").string();
    return (fs::path(home) / ".local" / "share" / "zorblings").string();
}

bool DataFolder::Set(const std::string& path) {
    if (path.empty()) {
        Log::Error("Data folder: no path given");
        return false;
    }
    std::error_code ec;
    fs::path folder = fs::absolute(fs::path(path), ec);
    if (ec) {
        Log::Error("Data folder: cannot resolve " + path + ": " + ec.message());
        return false;
    }
    folder = folder.lexically_normal();
    if (!folder.has_filename() && folder != folder.root_path())
        folder = folder.parent_path();  // drop the trailing separator lexically_normal leaves

    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder)) {
        std::string why = ec ? ec.message() : "a file of that name is in the way";
        Log::Error("Data folder: cannot create " + folder.string() + ": " + why);
        return false;
    }
    Current() = folder.string();
    return true;
}

const std::string& DataFolder::Path() {
    return Current();
}

}  // namespace engine
