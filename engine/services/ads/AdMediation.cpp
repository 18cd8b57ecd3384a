#include "engine/services/ads/AdMediation.h"

#include <memory>

#include "engine/core/ServiceSlot.h"
#include "engine/scene/Scene.h"
#include "engine/services/ads/AdMediationStandIn.h"

namespace engine {
namespace {

// Raises the installed service's queued events at frame step 1 of every scene that uses it.
class AdMediationFrame final : public SceneModule {
public:
    void OnPlatformEvents() override { AdMediation::Get().OnFrame(); }
};

ServiceSlot<IAdMediation, AdMediationStandIn>& Slot() {
    static ServiceSlot<IAdMediation, AdMediationStandIn> slot("AdMediation");
    return slot;
}

}  // namespace

const char* AdKindName(AdKind kind) {
    return kind == AdKind::Interstitial ? "Interstitial" : "Rewarded";
}

IAdMediation& AdMediation::Get() {
    return Slot().Get();
}

void AdMediation::Set(IAdMediation* service) {
    Slot().Install(service);
}

void AdMediation::AttachToScene() {
    if (Scene* scene = Scene::Active()) scene->GetModule<AdMediationFrame>();
}

}  // namespace engine
