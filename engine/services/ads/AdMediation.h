#pragma once
// The ad-mediation service the game talks to: it initialises once, loads interstitial and rewarded adverts
// per ad unit, shows them and reports what happened through the events below. Every event is raised on the
// main thread, from the frame. The shipped implementation is the stand-in (AdMediationStandIn.h); a vendor
// SDK goes behind the same interface.
#include <memory>
#include <string>

#include "engine/core/Event.h"

namespace engine {

enum class AdKind { Interstitial, Rewarded };

const char* AdKindName(AdKind kind);

// What the service knows about one advert.
struct AdInfo {
    std::string adUnitIdentifier;
    AdKind kind = AdKind::Interstitial;
    std::string networkName;       // the network that filled the request
    std::string networkPlacement;  // the network's own name for the slot
    std::string placement;         // the placement the game passed to Show ("" when none)
    std::string creativeIdentifier;
    double revenue = 0.0;  // what the impression earned, in US dollars
};

struct AdError {
    int code = 0;
    std::string message;
};

struct AdReward {
    std::string label;
    int amount = 0;
};

// The service's configuration as reported when initialisation completes.
struct AdServiceConfiguration {
    bool isSuccessfullyInitialized = false;
    std::string countryCode;
};

// The events of one advert kind. Each passes the ad unit identifier first.
struct AdKindEvents {
    Event<const std::string&, const AdInfo&> loaded;
    Event<const std::string&, const AdInfo&, const AdError&> loadFailed;
    Event<const std::string&, const AdInfo&> displayed;
    Event<const std::string&, const AdInfo&> clicked;
    Event<const std::string&, const AdInfo&> revenuePaid;
    // The advert was closed.
    Event<const std::string&, const AdInfo&> hidden;
    Event<const std::string&, const AdInfo&, const AdError&> displayFailed;
    // Rewarded adverts only; raised before `hidden` when the advert was watched to the end.
    Event<const std::string&, const AdReward&, const AdInfo&> receivedReward;
};

class IAdMediation {
public:
    virtual ~IAdMediation() = default;

    virtual void Initialize() = 0;
    virtual bool IsInitialized() const = 0;
    Event<const AdServiceConfiguration&> initialized;

    virtual void Load(AdKind kind, const std::string& adUnitId) = 0;
    virtual bool IsReady(AdKind kind, const std::string& adUnitId) const = 0;
    virtual void Show(AdKind kind, const std::string& adUnitId, const std::string& placement = "",
                      const std::string& customData = "") = 0;
    // The service's test screen: ad units, their state, attempts and last error.
    virtual void ShowMediationDebugger() = 0;

    // The name the service reports itself under in impression data.
    virtual std::string PlatformName() const = 0;

    // Called by the engine once per frame on the main thread; queued events are raised from here.
    virtual void OnFrame() {}

    AdKindEvents& Events(AdKind kind) { return kind == AdKind::Interstitial ? interstitial : rewarded; }
    AdKindEvents interstitial;
    AdKindEvents rewarded;

    // Expires when the service goes: a listener that outlives it must not unsubscribe from a dead event.
    std::weak_ptr<const void> lifetime() const { return _lifetime; }

private:
    std::shared_ptr<const void> _lifetime = std::make_shared<char>(0);
};

class AdMediation {
public:
    // The installed service; the stand-in unless another was installed.
    static IAdMediation& Get();
    // nullptr = back to the shipped stand-in. The caller keeps ownership.
    static void Set(IAdMediation* service);
    // Makes sure the scene calls OnFrame of the installed service every frame.
    static void AttachToScene();
};

}  // namespace engine
