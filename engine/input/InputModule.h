#pragma once
// Settles the fed input at frame step 1 of every frame (after the runner's platformEventPump). The runner
// or a test adds it to the scene; a scene's EventSystem settles input the same way, and the first Input
// read from inside a hook adds it, so input works from that frame on in any scene.
#include "engine/input/Input.h"
#include "engine/scene/Scene.h"

namespace engine {

class InputModule : public SceneModule {
public:
    void OnPlatformEvents() override { InputFeed::Apply(); }
};

}  // namespace engine
