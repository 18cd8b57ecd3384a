#include "engine/services/analytics/AnalyticsClient.h"

#include <memory>

#include "engine/core/ProcessState.h"
#include "engine/scene/Scene.h"
#include "engine/services/analytics/AnalyticsStandIn.h"

namespace engine {
namespace {

constexpr std::pair<AnalyticsDependencyStatus, const char*> kStatusNames[] = {
    {AnalyticsDependencyStatus::Available, "available"},
    {AnalyticsDependencyStatus::Missing, "missing"},
    {AnalyticsDependencyStatus::Outdated, "outdated"},
    {AnalyticsDependencyStatus::Disabled, "disabled"},
    {AnalyticsDependencyStatus::NoPermission, "no-permission"},
    {AnalyticsDependencyStatus::Failed, "failed"}};

class AnalyticsFrame final : public SceneModule {
public:
    void OnPlatformEvents() override { Analytics::Client().OnFrame(); }
};

struct Clients {
    std::unique_ptr<AnalyticsStandIn> standIn;
    IAnalyticsClient* installed = nullptr;
};

Clients& State() {
    static Clients clients;
    static bool registered = false;
    if (!registered) {
        registered = true;
        ProcessState::Register("Analytics", [] { State().standIn.reset(); });
    }
    return clients;
}

}  // namespace

const char* AnalyticsDependencyStatusName(AnalyticsDependencyStatus status) {
    for (auto& [s, name] : kStatusNames)
        if (s == status) return name;
    return "unknown";
}

bool AnalyticsDependencyStatusFromName(const std::string& name, AnalyticsDependencyStatus& out) {
    for (auto& [s, n] : kStatusNames)
        if (name == n) {
            out = s;
            return true;
        }
    return false;
}

IAnalyticsClient& Analytics::Client() {
    Clients& c = State();
    if (c.installed) return *c.installed;
    if (!c.standIn) c.standIn = std::make_unique<AnalyticsStandIn>();
    return *c.standIn;
}

void Analytics::SetClient(IAnalyticsClient* client) {
    State().installed = client;
}

void Analytics::AttachToScene() {
    if (Scene* scene = Scene::Active()) scene->GetModule<AnalyticsFrame>();
}

}  // namespace engine
