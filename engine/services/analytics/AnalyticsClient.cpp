/*
 * Gives the game one access point to the installed analytics client and passes the active scene's
 * frame calls on to it.
 */
#include "engine/services/analytics/AnalyticsClient.h"

#include <memory>

#include "engine/core/ServiceSlot.h"
#include "engine/scene/Scene.h"
#include "engine/services/analytics/AnalyticsStandIn.h"

namespace engine {
namespace {

// One table serves both directions; a status without a row here is named "unknown" and cannot be
// read back.
constexpr std::pair<AnalyticsDependencyStatus, const char*> kStatusNames[] = {
    {AnalyticsDependencyStatus::Available, "available"},
    {AnalyticsDependencyStatus::Missing, "missing"},
    {AnalyticsDependencyStatus::Outdated, "outdated"},
    {AnalyticsDependencyStatus::Disabled, "disabled"},
    {AnalyticsDependencyStatus::NoPermission, "no-permission"},
    {AnalyticsDependencyStatus::Failed, "failed"}};

class AnalyticsFrame final : public SceneModule {
public:
    // Looks the client up on each call, so one installed later is served without attaching again.
    void OnPlatformEvents() override { Analytics::Client().OnFrame(); }
};

ServiceSlot<IAnalyticsClient, AnalyticsStandIn>& Slot() {
    static ServiceSlot<IAnalyticsClient, AnalyticsStandIn> slot("Analytics");
    return slot;
}

}  // namespace

const char* AnalyticsDependencyStatusName(AnalyticsDependencyStatus status) {
    for (auto& [s, name] : kStatusNames)
        if (s == status) return name;
    return "unknown";
}

// Leaves out untouched when the name is unknown.
bool AnalyticsDependencyStatusFromName(const std::string& name, AnalyticsDependencyStatus& out) {
    for (auto& [s, n] : kStatusNames)
        if (name == n) {
            out = s;
            return true;
        }
    return false;
}

IAnalyticsClient& Analytics::Client() {
    return Slot().Get();
}

void Analytics::SetClient(IAnalyticsClient* client) {
    Slot().Install(client);
}

void Analytics::AttachToScene() {
    // Without an active scene nothing is attached, so a later call has to do it.
    if (Scene* scene = Scene::Active()) scene->GetModule<AnalyticsFrame>();
}

}  // namespace engine
