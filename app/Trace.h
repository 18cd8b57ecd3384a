#pragma once
// --trace: one JSON line per physics step with the player's state, position, velocity and grounding.
#include <cstdio>
#include <string>

#include "engine/scene/Scene.h"

namespace app {

class TraceModule : public engine::SceneModule {
public:
    ~TraceModule() override;
    bool Open(const std::string& path);
    void OnFixedStep(float dt) override;

private:
    std::FILE* _out = nullptr;
};

}  // namespace app
