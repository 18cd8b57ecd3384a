#include "engine/assets/Resources.h"

#include <filesystem>

#include "engine/platform/Files.h"

namespace engine {
namespace fs = std::filesystem;
namespace {
std::string& Root() {
    static std::string root = ZORB_CONTENT_DIR;
    return root;
}
}  // namespace

void Resources::SetContentRoot(const std::string& dir) {
    Root() = dir;
}
const std::string& Resources::ContentRoot() {
    return Root();
}

std::optional<std::string> Resources::ContentPath(const std::string& relative, std::string* error) {
    fs::path rel(relative);
    bool climbs = rel.is_absolute();
    for (auto& part : rel)
        if (part == "..") climbs = true;
    if (climbs || relative.empty()) {
        if (error) *error = relative + ": not a path inside the content folder";
        return std::nullopt;
    }
    return (fs::path(Root()) / rel).string();
}

std::optional<std::string> Resources::ReadContentFile(const std::string& relative, std::string* error) {
    auto full = ContentPath(relative, error);
    if (!full) return std::nullopt;
    std::string why;
    auto text = Files::ReadRegular(*full, &why);
    if (!text && error) *error = relative + ": " + why + " (" + *full + ")";
    return text;
}

std::optional<Json> Resources::ReadJson(const std::string& relative, std::string* error) {
    auto text = ReadContentFile(relative, error);
    if (!text) return std::nullopt;
    try {
        return Json::parse(*text);
    } catch (const Json::exception& e) {  // a syntax error, or a number no double holds
        if (error) *error = relative + ": not valid JSON: " + e.what();
        return std::nullopt;
    }
}

std::optional<TextAsset> Resources::LoadText(const std::string& path) {
    std::string file = "Resources/" + path + ".txt", error;
    auto text = ReadContentFile(file, &error);
    if (!text) {
        Log::Error(error);
        return std::nullopt;
    }
    TextAsset t;
    t.path = file;
    auto slash = path.find_last_of('/');
    t.name = slash == std::string::npos ? path : path.substr(slash + 1);
    t.text = std::move(*text);
    return t;
}

}  // namespace engine
