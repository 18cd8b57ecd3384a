#pragma once
// The --report summary. The engine writes frames, time and log counts; game modules add their own keys
// through contributors registered at start-up.
#include <functional>
#include <string>

#include "engine/assets/JsonFwd.h"

namespace engine {

class Scene;

class RunReport {
public:
    using Contributor = std::function<void(nlohmann::json& report, Scene* scene)>;
    static void AddContributor(std::string name, Contributor contributor);
    static nlohmann::json Build(Scene* scene, int frames, double gameSeconds);
};

}  // namespace engine
