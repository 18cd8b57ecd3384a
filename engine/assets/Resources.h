#pragma once
// Content files: the content root (content/ beside the sources or the installed data), resources by path
// under content/Resources ("Player/PlayerConfig" → content/Resources/Player/PlayerConfig.json), and text
// assets.
#include <memory>
#include <optional>
#include <string>

#include "engine/assets/Reflection.h"
#include "engine/core/AllocationRegion.h"
#include "engine/core/Log.h"

namespace engine {

bool ParseHexColor(const std::string& s, Color& c);

// Parses content text to the value Json::parse gives, faster for plain JSON; throws Json::exception as
// Json::parse does.
Json ParseContentJson(const std::string& text);

// A content document read for one load. Its tree is built in an allocation region
// (engine/core/AllocationRegion.h): where the whole tree came from the region, dropping it gives the
// region's chunks back at once instead of visiting and freeing every node; otherwise it is destroyed as
// any value is.
class ContentDocument {
public:
    // Parses as ParseContentJson does; throws Json::exception as it does.
    explicit ContentDocument(const std::string& text);
    ~ContentDocument() { Drop(); }
    ContentDocument(const ContentDocument&) = delete;
    ContentDocument& operator=(const ContentDocument&) = delete;

    const Json& json() const { return *_json; }
    bool dropped() const { return !_json; }
    // Frees the tree now; json() may not be used after.
    void Drop();

private:
    alignas(Json) unsigned char _storage[sizeof(Json)];
    Json* _json = nullptr;
    AllocationRegion::Ticket _ticket;
};

class Resources {
public:
    static void SetContentRoot(const std::string& dir);
    static const std::string& ContentRoot();
    // A path relative to the content root, refused when it climbs out of it.
    static std::optional<std::string> ContentPath(const std::string& relative, std::string* error = nullptr);
    static std::optional<std::string> ReadContentFile(const std::string& relative,
                                                      std::string* error = nullptr);
    static std::optional<Json> ReadJson(const std::string& relative, std::string* error = nullptr);
    // The same, as a document for one load (null on failure, with the same error).
    static std::unique_ptr<ContentDocument> ReadDocument(const std::string& relative,
                                                         std::string* error = nullptr);

    // A data asset of a reflected type at content/Resources/<path>.json. Fields the file leaves out keep
    // the type's construction defaults. Null (with the error logged, naming file and field) on failure.
    template <typename T>
    static std::shared_ptr<T> Load(const std::string& path) {
        std::string file = "Resources/" + path + ".json", error;
        auto json = ReadJson(file, &error);
        if (!json) {
            Log::Error(error);
            return nullptr;
        }
        auto asset = std::make_shared<T>();
        LoadContext ctx;
        ctx.file = file;
        try {
            LoadFields(*json, *asset, ctx, "", path.c_str());
        } catch (const ContentError& e) {
            Log::Error(e.what());
            return nullptr;
        }
        return asset;
    }

    // content/Resources/<path>.txt
    static std::optional<TextAsset> LoadText(const std::string& path);
};

}  // namespace engine
