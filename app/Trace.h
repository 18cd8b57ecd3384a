#pragma once
// --trace: one JSON line per physics step with the player's state, position, velocity and grounding.
#include <string>

#include "engine/platform/Files.h"
#include "engine/scene/Scene.h"

namespace app {

class TraceModule : public engine::SceneModule {
public:
    bool Open(const std::string& path);
    void OnFixedStep(float dt) override;

private:
    engine::OutputFile _out;
    std::string _path;
    bool _reported = false;
};

}  // namespace app
