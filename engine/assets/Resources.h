#pragma once
// Content files: the content root (content/ beside the sources or the installed data), resources by path
// under content/Resources ("Player/PlayerConfig" → content/Resources/Player/PlayerConfig.json), and text
// assets.
#include <memory>
#include <optional>
#include <string>

#include "engine/assets/Reflection.h"
#include "engine/core/Log.h"

namespace engine {

bool ParseHexColor(const std::string& s, Color& c);

// Parses content text to the value Json::parse gives, faster for plain JSON; throws Json::exception as
// Json::parse does.
Json ParseContentJson(const std::string& text);

class Resources {
public:
    static void SetContentRoot(const std::string& dir);
    static const std::string& ContentRoot();
    // A path relative to the content root, refused when it climbs out of it.
    static std::optional<std::string> ContentPath(const std::string& relative, std::string* error = nullptr);
    static std::optional<std::string> ReadContentFile(const std::string& relative,
                                                      std::string* error = nullptr);
    static std::optional<Json> ReadJson(const std::string& relative, std::string* error = nullptr);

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
