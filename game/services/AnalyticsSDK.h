#pragma once
// The game's side of the analytics client and its crash reporter. At start it has the client check its
// dependencies; once they are available it keeps the client's application and switches the crash reporter
// on for uncaught exceptions. Events go to the client at once, whatever the check's state.
#include <memory>
#include <string>

#include "engine/core/ProcessState.h"
#include "engine/scene/Component.h"
#include "engine/services/ads/AdMediation.h"
#include "engine/services/analytics/AnalyticsClient.h"

namespace game {

class AnalyticsSDK : public engine::Component {
public:
    static constexpr const char* kImpressionEvent = "ad_impression";

    void Start() override;

    // Reports a closed advert as "ad_impression" with its revenue. adUnitId is not used: the record has it.
    static void CollectImpression(const std::string& adUnitId, const engine::AdInfo& adInfo);
    static void SendEvent(const std::string& eventName);

    // Events handed to the client in this process (the run report shows it).
    static int eventCount() { return *_eventCount; }
    // Set once the dependency check has found everything available.
    engine::AnalyticsApp App() const;

    template <class R>
    static void Reflect(R&) {}

private:
    // The check's continuation may run on a worker thread after this component is gone, so what it writes
    // lives in a shared slot rather than in the component.
    std::shared_ptr<engine::AnalyticsAppSlot> app = std::make_shared<engine::AnalyticsAppSlot>();

    static engine::ProcessStatic<int> _eventCount;
};

}  // namespace game
