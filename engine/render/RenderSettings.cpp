/*
 * Picks the environment a scene is drawn with. Components register in the scene's RenderSet as
 * they are enabled, and the first active one wins; a null scene or an empty set gets the static
 * defaults.
 */
#include "engine/render/RenderSettings.h"

#include <algorithm>

#include "engine/render/RenderSet.h"

namespace engine {

const Environment& RenderSettings::Current() {
    return Of(Scene::Active());
}

const Environment& RenderSettings::Of(Scene* scene) {
    static const Environment defaults;
    RenderSet* set = RenderSet::Of(scene);
    if (set)
        for (RenderSettings* s : set->settings)
            if (s->isActiveAndEnabled()) return *s;
    return defaults;
}

void RenderSettings::OnEnable() {
    scene()->GetModule<RenderSet>().settings.push_back(this);
}

void RenderSettings::OnDisable() {
    if (RenderSet* set = RenderSet::Of(scene())) std::erase(set->settings, this);
}

}  // namespace engine
