#include "game/world/WorldNotices.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"

namespace game {

void ShowNotice(engine::Scene& scene, const char* notice) {
    engine::GameObject* canvas = scene.Find("GameCanvas");
    engine::Transform* t = canvas ? canvas->transform()->Find(notice) : nullptr;
    if (!t) {
        engine::Log::Warning(std::string("No notice \"GameCanvas/") + notice + "\" to show");
        return;
    }
    t->gameObject()->SetActive(true);
}

}  // namespace game
