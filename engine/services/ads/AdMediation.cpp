#include "engine/services/ads/AdMediation.h"

#include <memory>

#include "engine/core/ProcessState.h"
#include "engine/scene/Scene.h"
#include "engine/services/ads/AdMediationStandIn.h"

namespace engine {
namespace {

// Raises the installed service's queued events at frame step 1 of every scene that uses it.
class AdMediationFrame final : public SceneModule {
public:
    void OnPlatformEvents() override { AdMediation::Get().OnFrame(); }
};

struct Services {
    std::unique_ptr<AdMediationStandIn> standIn;
    IAdMediation* installed = nullptr;
};

Services& State() {
    static Services services;
    static bool registered = false;
    if (!registered) {
        registered = true;
        // A new process starts with a fresh stand-in: nothing initialised, loaded or queued.
        ProcessState::Register("AdMediation", [] { State().standIn.reset(); });
    }
    return services;
}

}  // namespace

const char* AdKindName(AdKind kind) {
    return kind == AdKind::Interstitial ? "Interstitial" : "Rewarded";
}

IAdMediation& AdMediation::Get() {
    Services& s = State();
    if (s.installed) return *s.installed;
    if (!s.standIn) s.standIn = std::make_unique<AdMediationStandIn>();
    return *s.standIn;
}

void AdMediation::Set(IAdMediation* service) {
    State().installed = service;
}

void AdMediation::AttachToScene() {
    if (Scene* scene = Scene::Active()) scene->GetModule<AdMediationFrame>();
}

}  // namespace engine
