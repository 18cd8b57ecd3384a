/*
 * Translates between layer names and numbers through the active scene, so the same name can give
 * another result once a different scene is active.
 */
#include "engine/physics/LayerMask.h"

#include <cstdint>

#include "engine/scene/Scene.h"

namespace engine {

int LayerMask::NameToLayer(const std::string& name) {
    Scene* scene = Scene::Active();
    return scene ? scene->NameToLayer(name) : -1;
}

std::string LayerMask::LayerToName(int layer) {
    Scene* scene = Scene::Active();
    return scene ? scene->LayerName(layer) : std::string();
}

int LayerMask::GetMask(std::initializer_list<std::string> names) {
    uint32_t mask = 0;
    for (const std::string& name : names) {
        int layer = NameToLayer(name);
        // Unknown names give -1, which must not reach the shift. Names for layers 0 and 3 give 1 |
        // 8 = 9.
        if (layer >= 0) mask |= 1u << layer;
    }
    return static_cast<int>(mask);
}

int LayerMask::GetMask(const std::vector<std::string>& names) {
    uint32_t mask = 0;
    for (const std::string& name : names) {
        int layer = NameToLayer(name);
        if (layer >= 0) mask |= 1u << layer;
    }
    return static_cast<int>(mask);
}

}  // namespace engine
