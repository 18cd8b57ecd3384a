#include "engine/render/Light.h"

#include <algorithm>

#include "engine/render/RenderSet.h"

namespace engine {

Light* Light::main() {
    RenderSet* set = RenderSet::Of(Scene::Active());
    if (!set) return nullptr;
    for (Light* l : set->lights)
        if (l->isActiveAndEnabled()) return l;
    return nullptr;
}

void Light::OnEnable() {
    scene()->GetModule<RenderSet>().lights.push_back(this);
}

void Light::OnDisable() {
    if (RenderSet* set = RenderSet::Of(scene())) std::erase(set->lights, this);
}

}  // namespace engine
