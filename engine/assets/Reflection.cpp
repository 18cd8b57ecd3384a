/*
 * Holds the parts of field loading that need no template: reading number arrays, colours, text
 * files and object references out of JSON. The codecs in the header call in here, and each
 * function either fills its result or reports through LoadContext::Fail, which throws with the
 * file and JSON path. References go through LoadReferencedObject, which turns a path or prefab
 * name into a GameObject for the Ref codec to narrow to the wanted type.
 */
#include "engine/assets/Reflection.h"

#include "engine/assets/Resources.h"
#include "engine/scene/Scene.h"

namespace engine {

std::string JsonTypeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::object:
            return "an object";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "an integer";
        case Json::value_t::number_float:
            return "a number";
        default:
            return "an unsupported value";
    }
}

// Requires exactly n numbers, with whole ones accepted too. Elements are written as they are read,
// so when a later one fails, the earlier ones have already changed out.
void LoadFloats(const Json& j, float* out, int n, LoadContext& ctx, const std::string& path,
                const char* what) {
    if (!j.is_array() || j.size() != static_cast<size_t>(n))
        ctx.Fail(path, std::string("expected ") + what + ", found " + JsonTypeName(j) +
                           (j.is_array() ? " of " + std::to_string(j.size()) : ""));
    for (int i = 0; i < n; ++i) {
        const Json& e = j[static_cast<size_t>(i)];
        if (!e.is_number())
            ctx.Fail(path + "/" + std::to_string(i), "expected a number, found " + JsonTypeName(e));
        out[i] = static_cast<float>(e.get<double>());
    }
}

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

bool ParseHexColor(const std::string& s, Color& c) {
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    int v[4] = {0, 0, 0, 255};
    // Each step reads one byte from the two digits after position i and stores it at i / 2. For
    // "#ff8000", i = 0, 2, 4 gives 255, 128, 0 and the fourth value stays 255, so a colour without
    // alpha digits is opaque.
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
        int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
        if (hi < 0 || lo < 0) return false;
        v[i / 2] = hi * 16 + lo;
    }
    c = Color::FromBytes(v[0], v[1], v[2], v[3]);
    return true;
}

void FieldCodec<Color>::Load(const Json& j, Color& c, LoadContext& ctx, const std::string& path) {
    if (j.is_string()) {
        if (!ParseHexColor(j.get<std::string>(), c))
            ctx.Fail(path, "expected " + Name() + ", found \"" + j.get<std::string>() + "\"");
        return;
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // Starts at 1 so that a three-number array leaves alpha at 1. Reading into a local array
        // also keeps c unchanged if an element is bad.
        float v[4] = {1, 1, 1, 1};
        LoadFloats(j, v, static_cast<int>(j.size()), ctx, path, "a colour [r, g, b(, a)]");
        c = Color(v[0], v[1], v[2], v[3]);
        return;
    }
    ctx.Fail(path, "expected " + Name() + ", found " + JsonTypeName(j));
}

GameObject* LoadContext::ResolvePath(const std::string& path) const {
    // A document root takes precedence over the scene: inside a prefab, a path that is not found
    // below the root gives null and is not looked for in the scene.
    if (documentRoot) {
        if (path.empty() || path == ".") return documentRoot;
        Transform* t = documentRoot->transform()->Find(path);
        return t ? t->gameObject() : nullptr;
    }
    return scene ? scene->FindByPath(path) : nullptr;
}

GameObject* LoadReferencedObject(const Json& j, LoadContext& ctx, const std::string& path,
                                 const std::string& want) {
    if (j.is_null()) return nullptr;
    // The object must hold this one key and nothing else, so {"ref": "Door", "x": 1} falls through
    // to the error at the end.
    if (j.is_object() && j.size() == 1 && j.contains("ref") && j["ref"].is_string()) {
        std::string target = j["ref"].get<std::string>();
        GameObject* go = ctx.ResolvePath(target);
        if (!go) ctx.Fail(path, "reference to \"" + target + "\": no such object");
        return go;
    }
    if (j.is_object() && j.size() == 1 && j.contains("prefab") && j["prefab"].is_string()) {
        if (!ctx.loadPrefab) ctx.Fail(path, "prefab references are not allowed here");
        return ctx.loadPrefab(j["prefab"].get<std::string>(), path);
    }
    ctx.Fail(path, "expected " + want +
                       " reference ({\"ref\": \"Path/To/Object\"}, {\"prefab\": \"prefabs/Name.json\"} or "
                       "null), found " +
                       JsonTypeName(j));
}

void FieldCodec<TextAsset>::Load(const Json& j, TextAsset& v, LoadContext& ctx, const std::string& path) {
    if (j.is_null()) {
        v = {};
        return;
    }
    if (!j.is_string()) ctx.Fail(path, "expected " + Name() + ", found " + JsonTypeName(j));
    std::string file = j.get<std::string>();
    std::string error;
    auto text = Resources::ReadContentFile(file, &error);
    // Fail does not return, so v is assigned only once the text has been read.
    if (!text) ctx.Fail(path, error);
    v.path = file;
    auto slash = file.find_last_of('/');
    auto base = slash == std::string::npos ? file : file.substr(slash + 1);
    // Only the last extension is dropped: "text/intro.en.txt" gets the name "intro.en".
    auto dot = base.find_last_of('.');
    v.name = dot == std::string::npos ? base : base.substr(0, dot);
    v.text = std::move(*text);
}

}  // namespace engine
