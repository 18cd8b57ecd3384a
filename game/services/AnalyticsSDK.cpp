#include "game/services/AnalyticsSDK.h"

#include "engine/core/Log.h"
#include "engine/services/analytics/CrashReporter.h"

namespace game {

engine::ProcessStatic<int> AnalyticsSDK::_eventCount{0, "AnalyticsSDK.eventCount"};

void AnalyticsSDK::Start() {
    // The continuation runs on the client's worker: it touches only the client (which waits for its worker
    // before it goes), the log, the crash reporter and the slot. Both services are looked up here, on the
    // main thread.
    engine::IAnalyticsClient& client = engine::Analytics::Client();
    engine::ICrashReporter& reporter = engine::CrashReporter::Get();
    client.CheckDependencies([slot = app, &client, &reporter](engine::AnalyticsDependencyStatus status) {
        if (status != engine::AnalyticsDependencyStatus::Available) {
            engine::Log::Error(std::string("Could not resolve all analytics client dependencies: ") +
                               engine::AnalyticsDependencyStatusName(status));
            return;
        }
        slot->Set(client.DefaultApp());
        reporter.SetReportUncaughtExceptions(true);
    });
}

engine::AnalyticsApp AnalyticsSDK::App() const {
    return app->Get();
}

void AnalyticsSDK::CollectImpression(const std::string&, const engine::AdInfo& adInfo) {
    using engine::AnalyticsParameter;
    std::vector<AnalyticsParameter> parameters{
        AnalyticsParameter::String("ad_platform", engine::AdMediation::Get().PlatformName()),
        AnalyticsParameter::String("ad_source", adInfo.networkName),
        AnalyticsParameter::String("ad_unit_name", adInfo.adUnitIdentifier),
        AnalyticsParameter::String("ad_format", adInfo.placement),
        AnalyticsParameter::String("currency", "USD"),
        AnalyticsParameter::Double("value", adInfo.revenue),
    };
    ++*_eventCount;
    engine::Analytics::Client().LogEvent(kImpressionEvent, parameters);
}

void AnalyticsSDK::SendEvent(const std::string& eventName) {
    ++*_eventCount;
    engine::Analytics::Client().LogEvent(eventName);
}

}  // namespace game
