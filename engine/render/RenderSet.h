#pragma once
// What the renderer draws, kept per scene as components enable and disable, so a frame never has to
// search the whole scene.
#include <vector>

#include "engine/scene/Scene.h"

namespace engine {

class MeshRenderer;
class Light;
class RenderSettings;

class RenderSet : public SceneModule {
public:
    std::vector<MeshRenderer*> meshRenderers;  // enabled, in no set order
    std::vector<Light*> lights;
    std::vector<RenderSettings*> settings;

    static RenderSet* Of(Scene* scene) { return scene ? scene->FindModule<RenderSet>() : nullptr; }
    void OnSceneTeardown() override {
        meshRenderers.clear();
        lights.clear();
        settings.clear();
    }
};

}  // namespace engine
