/*
 * Keeps a scene's enabled lights in its RenderSet and picks the first active one as the main
 * light.
 */
#include "engine/render/Light.h"

#include <algorithm>

#include "engine/render/RenderSet.h"

namespace engine {

Light* Light::main() {
    return MainOf(Scene::Active());
}

Light* Light::MainOf(Scene* scene) {
    RenderSet* set = RenderSet::Of(scene);
    if (!set) return nullptr;
    for (Light* l : set->lights)
        if (l->isActiveAndEnabled()) return l;
    return nullptr;
}

void Light::OnEnable() {
    // Joins at the back, so a light switched off and on again yields its place to the others.
    scene()->GetModule<RenderSet>().lights.push_back(this);
}

void Light::OnDisable() {
    if (RenderSet* set = RenderSet::Of(scene())) std::erase(set->lights, this);
}

}  // namespace engine
