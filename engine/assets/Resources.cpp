#include "engine/assets/Resources.h"

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

#include "engine/core/AllocationRegion.h"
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

// A reader for the plain JSON the content is made of: ASCII strings with simple escapes, numbers, the
// three words, nesting. It builds the same value the library's parser does, at a fraction of the cost
// (that parser goes through the text a character at a time and keeps each token's text for its error
// messages). Anything else, and every error, is handed back undecided: the library then parses the
// whole text, so odd input and error messages behave exactly as they always did.
class PlainJsonReader {
public:
    explicit PlainJsonReader(const std::string& text)
        : _p(text.data()), _end(text.data() + text.size()), _scratch(kMaxDepth + 1) {}

    std::optional<Json> Read() {
        // strtod reads the C locale's decimal point; the library's parser adapts to another one.
        _pointIsDot = *std::localeconv()->decimal_point == '.';
        Json out;
        SkipSpace();
        if (!Value(out, 0)) return std::nullopt;
        SkipSpace();
        if (_p != _end) return std::nullopt;
        return out;
    }

private:
    // Deeper than this goes to the library's parser, which keeps no stack of calls.
    static constexpr int kMaxDepth = 200;

    void SkipSpace() {
        while (_p < _end && (*_p == ' ' || *_p == '\n' || *_p == '\r' || *_p == '\t')) ++_p;
    }

    bool Word(const char* w, size_t n) {
        if (static_cast<size_t>(_end - _p) < n || std::memcmp(_p, w, n) != 0) return false;
        _p += n;
        return true;
    }

    bool Value(Json& out, int depth) {
        if (_p == _end) return false;
        switch (*_p) {
            case '{':
                return Object(out, depth + 1);
            case '[':
                return Array(out, depth + 1);
            case '"': {
                std::string s;
                if (!String(s)) return false;
                out = std::move(s);
                return true;
            }
            case 't':
                out = true;
                return Word("true", 4);
            case 'f':
                out = false;
                return Word("false", 5);
            case 'n':
                out = nullptr;
                return Word("null", 4);
            default:
                return Number(out);
        }
    }

    bool Object(Json& out, int depth) {
        if (depth > kMaxDepth) return false;
        ++_p;  // {
        out = Json::object();
        auto& members = out.get_ref<Json::object_t&>();
        SkipSpace();
        if (_p < _end && *_p == '}') {
            ++_p;
            return true;
        }
        std::string key;
        for (;;) {
            if (_p == _end || *_p != '"' || !String(key)) return false;
            SkipSpace();
            if (_p == _end || *_p != ':') return false;
            ++_p;
            SkipSpace();
            // A repeated key keeps its last value, as the library's parser does.
            if (!Value(members[key], depth)) return false;
            SkipSpace();
            if (_p == _end) return false;
            if (*_p == '}') {
                ++_p;
                return true;
            }
            if (*_p != ',') return false;
            ++_p;
            SkipSpace();
        }
    }

    bool Array(Json& out, int depth) {
        if (depth > kMaxDepth) return false;
        ++_p;  // [
        out = Json::array();
        SkipSpace();
        if (_p < _end && *_p == ']') {
            ++_p;
            return true;
        }
        // Items gather in a list kept per depth and move into an array of their exact size: most arrays
        // are three numbers, which growing one item at a time would allocate three times.
        std::vector<Json>& items = _scratch[static_cast<size_t>(depth)];
        items.clear();
        for (;;) {
            items.emplace_back();
            if (!Value(items.back(), depth)) return false;
            SkipSpace();
            if (_p == _end) return false;
            if (*_p == ']') {
                ++_p;
                auto& array = out.get_ref<Json::array_t&>();
                array.reserve(items.size());
                for (auto& item : items) array.push_back(std::move(item));
                items.clear();
                return true;
            }
            if (*_p != ',') return false;
            ++_p;
            SkipSpace();
        }
    }

    bool String(std::string& out) {
        ++_p;  // "
        out.clear();
        for (;;) {
            const char* run = _p;
            while (_p < _end && *_p != '"' && *_p != '\\' && static_cast<unsigned char>(*_p) >= 0x20 &&
                   static_cast<unsigned char>(*_p) < 0x80)
                ++_p;
            out.append(run, _p);
            if (_p == _end) return false;
            if (*_p == '"') {
                ++_p;
                return true;
            }
            if (*_p != '\\' || _p + 1 == _end) return false;  // a control character, or beyond ASCII
            char e = _p[1];
            char c = e == '"' || e == '\\' || e == '/' ? e
                     : e == 'b'                        ? '\b'
                     : e == 'f'                        ? '\f'
                     : e == 'n'                        ? '\n'
                     : e == 'r'                        ? '\r'
                     : e == 't'                        ? '\t'
                                                       : 0;
            if (c == 0) return false;  // \u and anything else
            out += c;
            _p += 2;
        }
    }

    static bool Digit(char c) { return c >= '0' && c <= '9'; }

    bool Number(Json& out) {
        const char* start = _p;
        bool negative = _p < _end && *_p == '-';
        if (negative) ++_p;
        if (_p == _end || !Digit(*_p)) return false;
        if (*_p == '0') {
            ++_p;
        } else {
            while (_p < _end && Digit(*_p)) ++_p;
        }
        bool integer = true;
        if (_p < _end && *_p == '.') {
            integer = false;
            ++_p;
            if (_p == _end || !Digit(*_p)) return false;
            while (_p < _end && Digit(*_p)) ++_p;
        }
        if (_p < _end && (*_p == 'e' || *_p == 'E')) {
            integer = false;
            ++_p;
            if (_p < _end && (*_p == '+' || *_p == '-')) ++_p;
            if (_p == _end || !Digit(*_p)) return false;
            while (_p < _end && Digit(*_p)) ++_p;
        }
        size_t length = static_cast<size_t>(_p - start);
        if (integer) {
            // At most 18 digits cannot overflow; longer ones go to the library, which knows its limits.
            if (length - (negative ? 1 : 0) > 18) return false;
            uint64_t v = 0;
            for (const char* d = start + (negative ? 1 : 0); d < _p; ++d)
                v = v * 10 + static_cast<uint64_t>(*d - '0');
            if (negative) {
                out = -static_cast<int64_t>(v);
            } else {
                out = v;
            }
            return true;
        }
        char buffer[64];
        if (!_pointIsDot || length >= sizeof buffer) return false;
        std::memcpy(buffer, start, length);
        buffer[length] = 0;
        char* stop = nullptr;
        double d = std::strtod(buffer, &stop);
        if (stop != buffer + length || !std::isfinite(d)) return false;
        out = d;
        return true;
    }

    const char* _p;
    const char* _end;
    bool _pointIsDot = true;
    std::vector<std::vector<Json>> _scratch;
};

}  // namespace

Json ParseContentJson(const std::string& text) {
    // A document is thousands of small blocks that live and die together: built in a region, each costs
    // a pointer bump, and the memory goes back in a few pieces when the document is dropped. Its tree
    // takes about three times the text.
    AllocationRegion::Scope region(text.size() * 3);
    if (auto value = PlainJsonReader(text).Read()) return std::move(*value);
    return Json::parse(text);
}

ContentDocument::ContentDocument(const std::string& text) {
    AllocationRegion::Scope region(text.size() * 3);
    {
        auto value = PlainJsonReader(text).Read();
        _json = new (_storage) Json(value ? std::move(*value) : Json::parse(text));
    }
    _ticket = region.Close();
}

void ContentDocument::Drop() {
    if (!_json) return;
    if (_ticket.whole) {
        // Every block of the tree is in the region's chunks, and a destructor would only free them.
        AllocationRegion::Discard(_ticket);
    } else {
        _json->~Json();
    }
    _json = nullptr;
}

std::unique_ptr<ContentDocument> Resources::ReadDocument(const std::string& relative, std::string* error) {
    auto text = ReadContentFile(relative, error);
    if (!text) return nullptr;
    try {
        return std::make_unique<ContentDocument>(*text);
    } catch (const Json::exception& e) {
        if (error) *error = relative + ": not valid JSON: " + e.what();
        return nullptr;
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
