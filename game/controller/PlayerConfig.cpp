#include "game/controller/PlayerConfig.h"

#include "engine/assets/ContentError.h"
#include "engine/assets/Reflection.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Log.h"

namespace game {

std::shared_ptr<PlayerConfig> PlayerConfig::Load(engine::Scene& scene, const std::string& path) {
    // Resources::Load<T> has no scene to put skin templates in, so this loads the same file the same way
    // with a prefab loader bound to the player's scene.
    std::string file = "Resources/" + path + ".json", error;
    auto json = engine::Resources::ReadJson(file, &error);
    if (!json) {
        engine::Log::Error(error);
        return nullptr;
    }
    auto config = std::make_shared<PlayerConfig>();
    engine::LoadContext ctx;
    ctx.file = file;
    ctx.scene = &scene;
    ctx.loadPrefab = [&scene, file](const std::string& prefab, const std::string& jsonPath) {
        std::string e;
        engine::GameObject* t = engine::SceneLoader::LoadPrefab(scene, prefab, &e);
        if (!t) throw engine::ContentError(file, jsonPath, e);
        return t;
    };
    try {
        engine::LoadFields(*json, *config, ctx, "", "PlayerConfig");
    } catch (const engine::ContentError& e) {
        engine::Log::Error(e.what());
        return nullptr;
    }
    return config;
}

}  // namespace game
