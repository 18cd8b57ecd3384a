#pragma once
// The advert controller. It initialises the ad-mediation service and keeps one interstitial and one
// rewarded advert loaded, retrying failed loads with a growing delay. Interstitial offers pass a gate: a
// 70-second cool-down after start, after every closed interstitial and after every granted reward; the
// first offer through the gate goes to the rating prompt instead, and an advert is announced by a banner
// that counts down 3, 2, 1. Rewarded adverts grant their reward through the static rewardEvent. Stored
// "NoAds" switches interstitial offers off for good.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/ProcessState.h"
#include "engine/scene/Component.h"
#include "engine/services/ads/AdMediation.h"
#include "engine/ui/Button.h"

namespace game {

class Ads : public engine::Component {
public:
    Ads();

    static constexpr float kCoolDownSeconds = 70.0f;
    static constexpr const char* kNoAdsKey = "NoAds";

    // Callbacks run when a rewarded advert grants its reward; cleared when one closes or fails to show.
    static engine::ProcessStatic<engine::Event<>> rewardEvent;
    // Raised when the base-lock advert (ShowRewardBlock) grants its reward; the player's barrier listens.
    static engine::ProcessStatic<engine::Event<>> rewardBlockEvent;

    // Offers an interstitial: through the gate with the banner, or to the rating prompt.
    void ShowInterstitial();
    // Shows the interstitial at once: no gate, no banner.
    void ShowInterstitalWithoutBanner();
    // Shows a rewarded advert, if one is loaded, that doubles income for a while.
    void ShowReward();
    // Shows a rewarded advert, if one is loaded, whose reward locks the player's base (rewardBlockEvent).
    void ShowRewardBlock();
    static void NoAds();
    void ShowAdsMediation();
    void InitializeInterstitialAds();
    void InitializeRewardedAds();

    void Start() override;
    void OnDestroy() override;

    // What the run report shows, for the process.
    struct Counts {
        int interstitialsShown = 0;
        int rewardedShown = 0;
        int rewardsGranted = 0;
        int closed = 0;  // adverts of either kind closed after showing
    };
    static const Counts& counts() { return *_counts; }

    // The scene's advert controls; each press calls the matching operation.
    engine::Ref<engine::Button> doubleIncomeButton;
    engine::Ref<engine::Button> lockBaseButton;
    engine::Ref<engine::Button> noAdsButton;

    template <class R>
    static void Reflect(R& r) {
        r.Field("doubleIncomeButton", &Ads::doubleIncomeButton);
        r.Field("lockBaseButton", &Ads::lockBaseButton);
        r.Field("noAdsButton", &Ads::noAdsButton);
    }

private:
    std::vector<std::pair<engine::Ref<engine::Button>, engine::EventToken>> _buttonTokens;
    void WireButton(engine::Ref<engine::Button>& button, void (Ads::*action)());
    void NoAdsPressed();
    void LoadInterstitial();
    void LoadRewardedAd();
    void RetryLoad(int& attempt, void (Ads::*load)());
    engine::Routine DelayAds();
    engine::Routine StartShowingInterstitial();
    void ShowRewarded(std::function<void()> reward);
    bool IsRunning(engine::RoutineHandle handle) const;
    void SetBannerActive(bool active) const;
    engine::IAdMediation& Sdk() const { return engine::AdMediation::Get(); }
    template <typename... Args>
    void Listen(engine::Event<Args...>& event, void (Ads::*method)(Args...));

    // The service's callbacks.
    void OnInterstitialLoadedEvent(const std::string& adUnitId, const engine::AdInfo& adInfo);
    void OnInterstitialLoadFailedEvent(const std::string& adUnitId, const engine::AdInfo& adInfo,
                                       const engine::AdError& errorInfo);
    void OnInterstitialDisplayedEvent(const std::string& adUnitId, const engine::AdInfo& adInfo);
    void OnInterstitialClickedEvent(const std::string& adUnitId, const engine::AdInfo& adInfo);
    void OnInterstitialHiddenEvent(const std::string& adUnitId, const engine::AdInfo& adInfo);
    void OnInterstitialAdFailedToDisplayEvent(const std::string& adUnitId, const engine::AdInfo& adInfo,
                                              const engine::AdError& errorInfo);
    void OnRewardedAdLoadedEvent(const std::string& adUnitId, const engine::AdInfo& adInfo);
    void OnRewardedAdLoadFailedEvent(const std::string& adUnitId, const engine::AdInfo& adInfo,
                                     const engine::AdError& errorInfo);
    void OnRewardedAdDisplayedEvent(const std::string& adUnitId, const engine::AdInfo& adInfo);
    void OnRewardedAdClickedEvent(const std::string& adUnitId, const engine::AdInfo& adInfo);
    void OnRewardedAdRevenuePaidEvent(const std::string& adUnitId, const engine::AdInfo& adInfo);
    void OnRewardedAdHiddenEvent(const std::string& adUnitId, const engine::AdInfo& adInfo);
    void OnRewardedAdFailedToDisplayEvent(const std::string& adUnitId, const engine::AdInfo& adInfo,
                                          const engine::AdError& errorInfo);
    void OnRewardedAdReceivedRewardEvent(const std::string& adUnitId, const engine::AdReward& reward,
                                         const engine::AdInfo& adInfo);

    std::string adUnitId;
    std::string adRewardUnitId;
    int retryAttempt = 0;
    int retryAttemptReward = 0;
    engine::RoutineHandle interstitialDelay;
    engine::RoutineHandle prepareInterstitial;
    bool canInterstitialShow = true;
    static engine::ProcessStatic<bool> noAds;
    engine::Ref<engine::GameObject> interstitialBanner;
    bool first = true;

    std::function<void()> _incomeReward;  // made on first use, added again on every later offer
    std::vector<std::function<void()>> _unsubscribe;
    static engine::ProcessStatic<Counts> _counts;
};

}  // namespace game
