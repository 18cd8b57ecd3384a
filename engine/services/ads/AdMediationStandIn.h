#pragma once
// The ad-mediation service we ship until a vendor SDK replaces it. It behaves like one: initialising and
// loading take a simulated latency, a load is filled with the configured chance, each filled advert
// carries the revenue it will earn, and a shown advert is a full-screen house advert over the game with a
// countdown and a close button. A rewarded advert grants its reward once watched to the end, before it
// reports closing. Headless, a shown advert closes itself after its watch time. Every event is queued and
// raised from OnFrame, on the main thread. Draws come from its own seeded source, so a seed replays.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/scene/Object.h"
#include "engine/services/ads/AdMediation.h"
#include "engine/services/ads/AdMediationSettings.h"

namespace engine {

class AdMediationOverlay;
class AdMediationDebugger;

class AdMediationStandIn final : public IAdMediation {
public:
    enum class UnitState { NotLoaded, Loading, Loaded, Failed, Showing };
    static const char* UnitStateName(UnitState state);

    // Error codes of the stand-in's failure events.
    static constexpr int kNoFill = 204;
    static constexpr int kNotInitialized = -5;
    static constexpr int kInvalidAdUnit = -6;
    static constexpr int kNotReady = -24;
    static constexpr int kAlreadyShowing = -23;

    struct UnitStatus {
        AdKind kind = AdKind::Interstitial;
        std::string adUnitId;
        UnitState state = UnitState::NotLoaded;
        int attempts = 0;  // loads asked for
        std::string lastError;
    };

    explicit AdMediationStandIn(AdMediationSettings settings = AdMediationSettings::Load());
    ~AdMediationStandIn() override;

    void Initialize() override;
    bool IsInitialized() const override { return _init == Init::Done; }
    void Load(AdKind kind, const std::string& adUnitId) override;
    bool IsReady(AdKind kind, const std::string& adUnitId) const override;
    void Show(AdKind kind, const std::string& adUnitId, const std::string& placement = "",
              const std::string& customData = "") override;
    void ShowMediationDebugger() override;
    std::string PlatformName() const override { return _settings.platformName; }
    void OnFrame() override;

    // --- what the overlay's controls do, and what tests and the debugger read
    const AdMediationSettings& settings() const { return _settings; }
    void SetFillRate(double fillRate);
    bool IsShowing() const { return _showing.has_value(); }
    std::optional<AdKind> showingKind() const;
    // The close button: ends the advert on screen. A rewarded advert closed before the end earns nothing.
    void CloseAdvert();
    bool IsDebuggerOpen() const;
    void CloseDebugger();
    // The units the game uses (from the settings) first, then any other unit asked for.
    std::vector<UnitStatus> Units() const;
    const AdMediationOverlay* overlay() const;
    const AdMediationDebugger* debugger() const { return _debugger.get(); }
    size_t pendingEvents() const { return _queue.size(); }

private:
    enum class Init { None, Pending, Done };
    struct Unit {
        UnitStatus status;
        AdInfo info;  // of the loaded advert
    };
    struct Showing {
        AdKind kind;
        std::string adUnitId;
        AdInfo info;
        double startedAt = 0.0;
        bool rewardGranted = false;
        bool closable = false;
        std::unique_ptr<AdMediationOverlay> overlay;
    };
    struct Pending {
        double due;
        uint64_t order;
        std::function<void()> raise;
    };

    Unit& UnitFor(AdKind kind, const std::string& adUnitId);
    const Unit* FindUnit(AdKind kind, const std::string& adUnitId) const;
    void Queue(double delay, std::function<void()> raise);
    double Now() const;
    double Latency();
    void UpdateShowing(double now);
    void DeliverDue(double now);

    AdMediationSettings _settings;
    RandomSource _random;
    Init _init = Init::None;
    std::map<std::pair<AdKind, std::string>, Unit> _units;
    std::vector<Pending> _queue;
    uint64_t _nextOrder = 0;
    int _impressions = 0;
    std::optional<Showing> _showing;
    std::unique_ptr<AdMediationDebugger> _debugger;
};

}  // namespace engine
