/*
 * Runs interstitial and rewarded adverts through a shared advert service. Start wires the buttons,
 * subscribes to the service's initialisation and begins a cool-down; once initialised, each kind
 * subscribes to its events and loads its first advert, and a close or a failed display loads the
 * next. canInterstitialShow is the gate for interstitials, closed and opened by the cool-down and
 * the countdown. A reward travels through the process-wide rewardEvent: an offer subscribes it,
 * the service's reward callback raises it, and the close or a failed display clears it.
 */
#include "game/services/Ads.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/services/ads/AdMediationSettings.h"
#include "engine/ui/Text.h"
#include "game/economy/Save.h"
#include "game/services/AnalyticsSDK.h"
#include "game/services/CallRate.h"
#include "game/world/IncomeChanger.h"
#include "game/world/WorldNotices.h"

namespace game {

using engine::AdKind;

engine::ProcessStatic<engine::Event<>> Ads::rewardEvent{engine::Event<>{}, "Ads.rewardEvent"};
engine::ProcessStatic<engine::Event<>> Ads::rewardBlockEvent{engine::Event<>{}, "Ads.rewardBlockEvent"};
engine::ProcessStatic<bool> Ads::noAds{false, "Ads.noAds"};
// Process-wide like the events above, so the totals run on across scene loads.
engine::ProcessStatic<Ads::Counts> Ads::_counts{Ads::Counts{}, "Ads.counts"};

Ads::Ads() {
    // The unit identifiers come with the build's advert settings.
    engine::AdMediationSettings settings = engine::AdMediationSettings::Load();
    adUnitId = settings.interstitialAdUnitId;
    adRewardUnitId = settings.rewardedAdUnitId;
}

// Subscribes a handler and queues the matching unsubscription for OnDestroy. The queued lambda
// holds the event by reference, so it first checks the service's lifetime token: once that has
// expired, the event must not be touched.
template <typename... Args>
void Ads::Listen(engine::Event<Args...>& event, void (Ads::*method)(Args...)) {
    engine::EventToken token = event.Subscribe(this, method);
    _unsubscribe.push_back([&event, token, alive = Sdk().lifetime()] {
        if (!alive.expired()) event.Unsubscribe(token);
    });
}

// A button not set in the scene is skipped. The token is stored with its button so that OnDestroy
// can remove exactly this subscription.
void Ads::WireButton(engine::Ref<engine::Button>& button, void (Ads::*action)()) {
    if (!button) return;
    engine::EventToken token = button->onClick.Subscribe([this, action] { (this->*action)(); });
    _buttonTokens.emplace_back(button, token);
}

void Ads::Start() {
    // The presence of the key decides, not its value.
    if (Save::IsExist(kNoAdsKey)) *noAds = true;
    WireButton(doubleIncomeButton, &Ads::ShowReward);
    WireButton(lockBaseButton, &Ads::ShowRewardBlock);
    WireButton(noAdsButton, &Ads::NoAdsPressed);

    engine::GameObject* canvas = scene()->Find("GameCanvas");
    engine::Transform* banner = canvas ? canvas->transform()->Find("InterstitialBanner") : nullptr;
    if (banner) {
        interstitialBanner = banner->gameObject();
    } else {
        engine::Log::Error(
            "Ads: the scene has no \"GameCanvas\" with a child \"InterstitialBanner\"; "
            "interstitials are shown without their banner");
    }

    // Subscribed before Initialize is called, so that a service which reports at once is still
    // heard.
    engine::EventToken token = Sdk().initialized.Subscribe([this](const engine::AdServiceConfiguration&) {
        InitializeInterstitialAds();
        InitializeRewardedAds();
    });
    _unsubscribe.push_back([&sdk = Sdk(), token, alive = Sdk().lifetime()] {
        if (!alive.expired()) sdk.initialized.Unsubscribe(token);
    });
    Sdk().Initialize();
    // The first interstitial also has to wait out a full cool-down, counted from here.
    interstitialDelay = StartRoutine(DelayAds());
}

void Ads::NoAdsPressed() {
    NoAds();
}

void Ads::OnDestroy() {
    for (auto& [button, token] : _buttonTokens)
        if (button) button->onClick.Unsubscribe(token);
    _buttonTokens.clear();
    // The service outlives the scene: nothing of this component may be called back once it is gone.
    for (auto& unsubscribe : _unsubscribe) unsubscribe();
    _unsubscribe.clear();
}

engine::Routine Ads::DelayAds() {
    canInterstitialShow = false;
    // Real seconds, so a stopped game clock does not lengthen the cool-down.
    co_await engine::WaitForSecondsRealtime(kCoolDownSeconds);
    canInterstitialShow = true;
}

void Ads::LoadInterstitial() {
    Sdk().Load(AdKind::Interstitial, adUnitId);
}

void Ads::LoadRewardedAd() {
    Sdk().Load(AdKind::Rewarded, adRewardUnitId);
}

void Ads::InitializeInterstitialAds() {
    auto& events = Sdk().Events(AdKind::Interstitial);
    Listen(events.loaded, &Ads::OnInterstitialLoadedEvent);
    Listen(events.loadFailed, &Ads::OnInterstitialLoadFailedEvent);
    Listen(events.displayed, &Ads::OnInterstitialDisplayedEvent);
    Listen(events.clicked, &Ads::OnInterstitialClickedEvent);
    Listen(events.hidden, &Ads::OnInterstitialHiddenEvent);
    Listen(events.displayFailed, &Ads::OnInterstitialAdFailedToDisplayEvent);
    LoadInterstitial();
}

void Ads::InitializeRewardedAds() {
    auto& events = Sdk().Events(AdKind::Rewarded);
    Listen(events.loaded, &Ads::OnRewardedAdLoadedEvent);
    Listen(events.loadFailed, &Ads::OnRewardedAdLoadFailedEvent);
    Listen(events.displayed, &Ads::OnRewardedAdDisplayedEvent);
    Listen(events.clicked, &Ads::OnRewardedAdClickedEvent);
    Listen(events.revenuePaid, &Ads::OnRewardedAdRevenuePaidEvent);
    Listen(events.hidden, &Ads::OnRewardedAdHiddenEvent);
    Listen(events.displayFailed, &Ads::OnRewardedAdFailedToDisplayEvent);
    Listen(events.receivedReward, &Ads::OnRewardedAdReceivedRewardEvent);
    LoadRewardedAd();
}

// Both kinds back off alike: 2, 4, 8 ... 64 seconds after each failure in a row.
void Ads::RetryLoad(int& attempt, void (Ads::*load)()) {
    // The counter belongs to one advert kind and its loaded callback sets it back to 0, so the
    // first failure after a success waits 2 seconds again.
    ++attempt;
    // The cap is on the shift: a seventh failure gives min(6, 7) = 6 and still waits 64 seconds.
    float delay = static_cast<float>(1 << std::min(6, attempt));
    Invoke([this, load] { (this->*load)(); }, delay);
}

// --- interstitial callbacks

void Ads::OnInterstitialLoadedEvent(const std::string&, const engine::AdInfo&) {
    retryAttempt = 0;
}

void Ads::OnInterstitialLoadFailedEvent(const std::string&, const engine::AdInfo&, const engine::AdError&) {
    RetryLoad(retryAttempt, &Ads::LoadInterstitial);
}

void Ads::OnInterstitialDisplayedEvent(const std::string&, const engine::AdInfo&) {
    ++_counts->interstitialsShown;
}

void Ads::OnInterstitialClickedEvent(const std::string&, const engine::AdInfo&) {}

void Ads::OnInterstitialHiddenEvent(const std::string& unitId, const engine::AdInfo& adInfo) {
    ++_counts->closed;
    SetBannerActive(false);
    LoadInterstitial();
    // A cool-down that may still run is left alone: the older one opens the gate first.
    interstitialDelay = StartRoutine(DelayAds());
    AnalyticsSDK::CollectImpression(unitId, adInfo);
}

void Ads::OnInterstitialAdFailedToDisplayEvent(const std::string&, const engine::AdInfo&,
                                               const engine::AdError&) {
    // No cool-down starts here: the countdown opened the gate before the show, so a later offer
    // can try again once this load is done.
    LoadInterstitial();
}

// --- rewarded callbacks

void Ads::OnRewardedAdLoadedEvent(const std::string&, const engine::AdInfo&) {
    retryAttemptReward = 0;
}

void Ads::OnRewardedAdLoadFailedEvent(const std::string&, const engine::AdInfo&, const engine::AdError&) {
    RetryLoad(retryAttemptReward, &Ads::LoadRewardedAd);
}

void Ads::OnRewardedAdDisplayedEvent(const std::string&, const engine::AdInfo&) {
    ++_counts->rewardedShown;
}

void Ads::OnRewardedAdClickedEvent(const std::string&, const engine::AdInfo&) {}

void Ads::OnRewardedAdRevenuePaidEvent(const std::string&, const engine::AdInfo&) {}

void Ads::OnRewardedAdHiddenEvent(const std::string& unitId, const engine::AdInfo& adInfo) {
    ++_counts->closed;
    SetBannerActive(false);
    LoadRewardedAd();
    // rewardEvent outlives this advert and this scene. A reward left subscribed, as when the
    // advert is closed early, would be paid out along with the next one.
    rewardEvent->Clear();
    AnalyticsSDK::CollectImpression(unitId, adInfo);
}

void Ads::OnRewardedAdFailedToDisplayEvent(const std::string&, const engine::AdInfo&,
                                           const engine::AdError&) {
    // The offer is over either way: the next advert is loaded and its reward is not kept.
    LoadRewardedAd();
    rewardEvent->Clear();
}

void Ads::OnRewardedAdReceivedRewardEvent(const std::string&, const engine::AdReward&,
                                          const engine::AdInfo&) {
    ++_counts->rewardsGranted;
    rewardEvent->Raise();
    // Unlike after an interstitial, the cool-down held here is stopped before a new one starts.
    // One begun 20 seconds ago would otherwise open the gate 20 seconds too early.
    if (IsRunning(interstitialDelay)) StopRoutine(interstitialDelay);
    interstitialDelay = StartRoutine(DelayAds());
}

// --- offers

void Ads::ShowInterstitial() {
    // All four must hold: adverts not switched off, the gate open, an advert loaded, and first
    // already cleared by an earlier call.
    if (!*noAds && canInterstitialShow && Sdk().IsReady(AdKind::Interstitial, adUnitId) && !first) {
        // Closed before the countdown starts, so that another call during it cannot start a second
        // one.
        canInterstitialShow = false;
        SetBannerActive(true);
        // The countdown leads from the banner to the advert and opens the gate again.
        prepareInterstitial = StartRoutine(StartShowingInterstitial());
        return;
    }
    // Reached with an open gate when no interstitial can run: first is still set, adverts are
    // switched off or none is loaded. The call goes to CallRate instead and clears first, so a
    // later one may show an advert. With the gate closed nothing happens.
    if (canInterstitialShow) {
        first = false;
        CallRate::Rate();
    }
}

engine::Routine Ads::StartShowingInterstitial() {
    co_await engine::WaitForSecondsRealtime(1.0f);
    SetBannerActive(true);
    for (int t = 3; t >= 1; --t) {
        // Looked up on every step, because the banner may go during a wait. Without a banner or
        // label the countdown still takes its full time and leads to the advert.
        engine::GameObject* banner = interstitialBanner.Get();
        engine::Transform* timer = banner ? banner->transform()->Find("Timer") : nullptr;
        if (engine::Text* label = timer ? timer->gameObject()->GetComponent<engine::Text>() : nullptr)
            label->SetText(std::to_string(t));
        co_await engine::WaitForSecondsRealtime(0.6f);
    }
    SetBannerActive(false);
    // Opened before the show; the cool-down that starts when the advert closes shuts it again.
    canInterstitialShow = true;
    prepareInterstitial = {};
    Sdk().Show(AdKind::Interstitial, adUnitId);
}

// Goes straight to the service: the gate, noAds and readiness, which ShowInterstitial checks, are
// not consulted here.
void Ads::ShowInterstitalWithoutBanner() {
    Sdk().Show(AdKind::Interstitial, adUnitId);
}

void Ads::ShowReward() {
    // Doubling the income is only the default; a reward already held in _incomeReward is used as
    // it stands.
    if (!_incomeReward) _incomeReward = [] { IncomeChanger::ChangeIncome(2.0f); };
    ShowRewarded(_incomeReward);
}

void Ads::ShowRewardBlock() {
    // The lambda captures nothing of this component and just raises the static event; what the
    // reward does is up to that event's subscribers.
    ShowRewarded([] { rewardBlockEvent->Raise(); });
}

void Ads::ShowRewarded(std::function<void()> reward) {
    if (!Sdk().IsReady(AdKind::Rewarded, adRewardUnitId)) {
        // A press that does nothing must say why: the first advert takes a moment to load.
        ShowNotice(*scene(), "AdvertNotReady");
        return;
    }
    // Only a countdown still running is stopped; a finished one must not reopen a closed gate.
    if (IsRunning(prepareInterstitial)) {
        // A stopped countdown never reaches its own last steps, so its handle and the gate are
        // reset here. The banner it put up is taken down when the rewarded advert closes.
        StopRoutine(prepareInterstitial);
        prepareInterstitial = {};
        canInterstitialShow = true;
    }
    // Subscribed before the show, so that the reward is in place when the service's callback
    // raises the event.
    rewardEvent->Subscribe(std::move(reward));
    Sdk().Show(AdKind::Rewarded, adRewardUnitId);
}

void Ads::NoAds() {
    *noAds = true;
    // The static takes effect at once, the key on later runs, when Start finds it. Only
    // ShowInterstitial looks at the flag, so rewarded offers go on as before.
    Save::SaveInt(kNoAdsKey, 1);
}

void Ads::ShowAdsMediation() {
    Sdk().ShowMediationDebugger();
}

// An empty handle, or a component without a scene, counts as not running.
bool Ads::IsRunning(engine::RoutineHandle handle) const {
    return handle && scene() && scene()->Routines().IsRunning(handle);
}

void Ads::SetBannerActive(bool active) const {
    // Does nothing when Start found no banner or the banner has gone since.
    if (engine::GameObject* banner = interstitialBanner.Get()) banner->SetActive(active);
}

}  // namespace game
