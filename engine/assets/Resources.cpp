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

namespace {
bool Separates(char c) {
    return c == '{' || c == '}' || c == '[' || c == ']' || c == ',' || c == ':';
}
bool IsJsonSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}
}  // namespace

std::string SqueezeJson(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        char c = *p;
        if (IsJsonSpace(c)) {
            const char* q = p;
            while (q < end && IsJsonSpace(*q)) ++q;
            // Kept where it alone stands between two tokens, so "[1 2]" does not turn into "[12]"; and at
            // the start, where a byte-order mark is allowed only as the very first thing.
            if (out.empty() || (q < end && !Separates(out.back()) && !Separates(*q))) out += ' ';
            p = q;
            continue;
        }
        if (c != '"') {
            out += c;
            ++p;
            continue;
        }
        // A string, copied as it is up to its closing quote (escapes included); an unclosed one runs to
        // the end and fails to parse as before.
        const char* q = p + 1;
        while (q < end && *q != '"') q += *q == '\\' && q + 1 < end ? 2 : 1;
        if (q < end) ++q;
        out.append(p, q);
        p = q;
    }
    return out;
}

Json ParseContentJson(const std::string& text) {
    try {
        return Json::parse(SqueezeJson(text));
    } catch (const Json::exception&) {
        // The error names a line and column, which only the text as written has.
        return Json::parse(text);
    }
}

std::optional<Json> Resources::ReadJson(const std::string& relative, std::string* error) {
    auto text = ReadContentFile(relative, error);
    if (!text) return std::nullopt;
    try {
        return ParseContentJson(*text);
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
