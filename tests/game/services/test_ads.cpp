// The advert controller over the seeded ad-mediation stand-in: the interstitial gate and its cool-downs,
// the rating branch, the banner countdown, load retries, rewards and the mediation debugger.
#include <cmath>

#include "ServicesFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "game/economy/Save.h"
#include "game/services/Ads.h"
#include "game/services/AnalyticsSDK.h"
#include "game/services/CallRate.h"
#include "game/world/IdleObject.h"
#include "game/world/IncomeChanger.h"

using namespace services_test;
using engine::AdKind;
using game::Ads;

namespace {

class AdsTest : public ServicesTest {
protected:
    // The scene's advert controller with the rating prompt and the income boost beside it.
    Ads* StartGame() {
        NewScene();
        Add<game::CallRate>("CallRate");
        Add<game::IncomeChanger>("IncomeChanger");
        Ads* a = Add<Ads>("Ads");
        scene->Step(kFrame);
        return a;
    }
    int RatingRequests() { return engine::InAppReviewStandIn::Get().requests(); }
    bool AdvertStillOpenLongAfterItsLength() {
        Ads* a = StartGame();
        RunTo(70.2);
        EXPECT_TRUE(ads->IsReady(AdKind::Interstitial, ads->settings().interstitialAdUnitId));
        a->ShowInterstitial();  // the first offer past the gate goes to the rating prompt
        a->ShowInterstitial();
        EXPECT_TRUE(banner->activeSelf());
        RunTo(74.5);  // the banner's countdown, then the advert opens
        EXPECT_TRUE(ads->IsShowing());
        RunTo(90.0);
        return ads->IsShowing();
    }
    void Skip() {
        ASSERT_TRUE(ads->overlay());
        engine::Button* close = ads->overlay()->closeButton();
        ASSERT_TRUE(close && close->isActiveAndEnabled());
        close->Click();
    }
};

}  // namespace

TEST_F(AdsTest, GateRatingBannerCountdownAndCoolDown) {
    Ads* a = StartGame();
    double closed = -1;
    ads->interstitial.hidden.Subscribe([&](const std::string&, const engine::AdInfo&) { closed = Now(); });
    for (double t : {10.0, 40.5, 69.8}) {
        RunTo(t);
        a->ShowInterstitial();
        EXPECT_FALSE(banner->activeSelf()) << "at " << t;
    }
    // The prompt arms at 40 s, so an offer that slipped through the closed gate would have asked for it.
    EXPECT_EQ(RatingRequests(), 0);

    RunTo(70.2);
    ASSERT_TRUE(ads->IsReady(AdKind::Interstitial, ads->settings().interstitialAdUnitId));
    a->ShowInterstitial();
    EXPECT_FALSE(banner->activeSelf());
    EXPECT_EQ(RatingRequests(), 1);

    a->ShowInterstitial();
    EXPECT_TRUE(banner->activeSelf());
    a->ShowInterstitial();  // the gate is closed now
    EXPECT_EQ(RatingRequests(), 1);
    double t0 = Now();
    for (auto [at, label] : {std::pair{1.3, "3"}, {1.9, "2"}, {2.5, "1"}}) {
        RunTo(t0 + at);
        EXPECT_TRUE(banner->activeSelf());
        EXPECT_EQ(timer->text(), label) << "at +" << at;
        EXPECT_FALSE(ads->IsShowing());
    }
    RunTo(t0 + 3.1);
    EXPECT_FALSE(banner->activeSelf());
    EXPECT_EQ(ads->showingKind(), AdKind::Interstitial);

    // Headless, the advert closes itself after its five seconds; then a fresh cool-down holds the gate.
    RunTo(t0 + 8.3);
    EXPECT_FALSE(ads->IsShowing());
    ASSERT_GT(closed, t0 + 7.7);
    RunTo(closed + 10);
    ASSERT_TRUE(ads->IsReady(AdKind::Interstitial, ads->settings().interstitialAdUnitId));
    a->ShowInterstitial();
    EXPECT_FALSE(banner->activeSelf());
    RunTo(closed + 69.5);
    a->ShowInterstitial();
    EXPECT_FALSE(banner->activeSelf());
    RunTo(closed + 70.5);
    a->ShowInterstitial();
    EXPECT_TRUE(banner->activeSelf());
    EXPECT_EQ(Ads::counts().interstitialsShown, 1);
}

TEST_F(AdsTest, NoAdsStoredNeverOpensTheBanner) {
    StartGame();
    Ads::NoAds();
    EXPECT_EQ(game::Save::GetInt("NoAds", 0), 1);

    // The next run finds the switch in the store.
    scene.reset();
    NewProcess();
    InstallServices();
    Ads* a = StartGame();
    for (double t : {70.5, 71.0, 140.0, 300.0}) {
        RunTo(t);
        a->ShowInterstitial();
        EXPECT_FALSE(banner->activeSelf()) << "at " << t;
        Run(4.0);
        EXPECT_FALSE(banner->activeSelf());
        EXPECT_FALSE(ads->IsShowing());
    }
    // Every call in the open gate went to the rating branch; the prompt starts only once.
    EXPECT_EQ(RatingRequests(), 1);
    // Rewarded adverts are not switched off.
    a->ShowReward();
    Run(kFrame);
    EXPECT_EQ(ads->showingKind(), AdKind::Rewarded);
}

TEST_F(AdsTest, FailedLoadsBackOffAndASuccessResetsTheSeries) {
    InstallServices(SeededAds(0.0));
    Ads* a = StartGame();
    const std::string ids[2] = {ads->settings().interstitialAdUnitId, ads->settings().rewardedAdUnitId};
    const AdKind kinds[2] = {AdKind::Interstitial, AdKind::Rewarded};
    std::vector<double> attemptsAt[2];
    auto attempts = [&](int k) {
        for (auto& u : ads->Units())
            if (u.kind == kinds[k] && u.adUnitId == ids[k]) return u.attempts;
        return 0;
    };
    auto runWatching = [&](double seconds) {
        double until = Now() + seconds;
        while (Now() < until) {
            scene->Step(kFrame);
            for (int k = 0; k < 2; ++k)
                while (static_cast<int>(attemptsAt[k].size()) < attempts(k)) attemptsAt[k].push_back(Now());
        }
    };
    runWatching(1.0);
    // Seven failures in a row; the eighth load is filled.
    while (attemptsAt[0].size() < 7 || attemptsAt[1].size() < 7) runWatching(1.0);
    ads->SetFillRate(1.0);
    runWatching(70.0);
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(attemptsAt[k].size(), 8u) << engine::AdKindName(kinds[k]);
        const double delays[] = {2, 4, 8, 16, 32, 64, 64};
        for (int i = 0; i < 7; ++i)
            // Each answer takes the half-second latency, then the retry waits its delay.
            EXPECT_NEAR(attemptsAt[k][i + 1] - attemptsAt[k][i], 0.5 + delays[i], 2 * kFrame)
                << engine::AdKindName(kinds[k]) << " retry " << i + 1;
        EXPECT_TRUE(ads->IsReady(kinds[k], ids[k]));
    }

    // After a shown advert the reload fails again: the series starts over at 2 seconds.
    ads->SetFillRate(0.0);
    a->ShowInterstitalWithoutBanner();
    runWatching(6.0);
    a->ShowReward();
    runWatching(30.0);
    for (int k = 0; k < 2; ++k) {
        ASSERT_GE(attemptsAt[k].size(), 10u) << engine::AdKindName(kinds[k]);
        EXPECT_NEAR(attemptsAt[k][9] - attemptsAt[k][8], 2.5, 2 * kFrame) << engine::AdKindName(kinds[k]);
    }
}

TEST_F(AdsTest, GrantedRewardDoublesIncomeAndRestartsTheCoolDown) {
    Ads* a = StartGame();
    double rewardedAt = -1;
    ads->rewarded.receivedReward.Subscribe(
        [&](const std::string&, const engine::AdReward&, const engine::AdInfo&) { rewardedAt = Now(); });
    RunTo(70.5);
    a->ShowInterstitial();  // the rating branch: the gate stays open
    ASSERT_EQ(RatingRequests(), 1);
    a->ShowReward();
    Run(kFrame);
    EXPECT_EQ(ads->showingKind(), AdKind::Rewarded);
    Run(14.0);
    EXPECT_EQ(game::IdleObject::Multiplier(), 1.0f);
    Run(1.5);
    ASSERT_GT(rewardedAt, 0.0);
    EXPECT_FALSE(ads->IsShowing());
    EXPECT_EQ(game::IdleObject::Multiplier(), 2.0f);
    // The gate closed at the reward although it was open.
    a->ShowInterstitial();
    EXPECT_FALSE(banner->activeSelf());
    EXPECT_EQ(game::Ads::rewardEvent->Count(), 0u);

    RunTo(rewardedAt + 59.5);
    EXPECT_EQ(game::IdleObject::Multiplier(), 2.0f);
    RunTo(rewardedAt + 60.5);
    EXPECT_EQ(game::IdleObject::Multiplier(), 1.0f);
    RunTo(rewardedAt + 69.5);
    a->ShowInterstitial();
    EXPECT_FALSE(banner->activeSelf());
    RunTo(rewardedAt + 70.5);
    a->ShowInterstitial();
    EXPECT_TRUE(banner->activeSelf());
    EXPECT_EQ(Ads::counts().rewardsGranted, 1);
}

TEST_F(AdsTest, ARewardReplacesTheRunningCoolDown) {
    Ads* a = StartGame();
    RunTo(2.0);
    a->ShowReward();
    RunTo(17.5);  // rewarded at about 17 s, inside the start-up cool-down
    ASSERT_EQ(game::IdleObject::Multiplier(), 2.0f);
    // The start-up cool-down would have opened the gate at 70 s; the reward's own holds it until 87 s.
    RunTo(70.5);
    a->ShowInterstitial();
    EXPECT_EQ(RatingRequests(), 0);
    RunTo(86.5);
    a->ShowInterstitial();
    EXPECT_EQ(RatingRequests(), 0);
    RunTo(87.5);
    a->ShowInterstitial();
    EXPECT_EQ(RatingRequests(), 1);
}

TEST_F(AdsTest, RewardedClosedBeforeItsRewardChangesNothing) {
    Ads* a = StartGame();
    RunTo(70.5);
    a->ShowInterstitial();
    a->ShowReward();
    Run(5.3);
    // The house advert sits above everything in its own canvas, counting down to the reward.
    ASSERT_TRUE(ads->overlay());
    auto* canvas = ads->overlay()->root()->GetComponent<engine::Canvas>();
    ASSERT_TRUE(canvas);
    EXPECT_GE(canvas->sortingOrder, 30000);
    EXPECT_EQ(ads->overlay()->countdownLabel()->text(), "Reward in 10");
    int blockRewards = 0;
    engine::EventToken block = Ads::rewardBlockEvent->Subscribe([&] { ++blockRewards; });
    Skip();
    Run(0.5);
    EXPECT_FALSE(ads->IsShowing());
    EXPECT_EQ(Ads::rewardEvent->Count(), 0u);
    Run(30.0);
    EXPECT_EQ(game::IdleObject::Multiplier(), 1.0f);
    EXPECT_EQ(Ads::counts().rewardsGranted, 0);
    // No cool-down began: the gate is still open.
    a->ShowInterstitial();
    EXPECT_TRUE(banner->activeSelf());
    EXPECT_EQ(blockRewards, 0);
    Ads::rewardBlockEvent->Unsubscribe(block);
}

TEST_F(AdsTest, TheBaseLockAdvertRaisesItsOwnReward) {
    Ads* a = StartGame();
    int blockRewards = 0;
    Ads::rewardBlockEvent->Subscribe([&] { ++blockRewards; });
    RunTo(2.0);
    a->ShowRewardBlock();
    Run(16.0);
    EXPECT_EQ(blockRewards, 1);
    // It is not the income advert.
    EXPECT_EQ(game::IdleObject::Multiplier(), 1.0f);
    // And its callback went with the closed advert: the income advert grants only its own reward.
    a->ShowReward();
    Run(16.0);
    EXPECT_EQ(blockRewards, 1);
    EXPECT_EQ(game::IdleObject::Multiplier(), 2.0f);
}

TEST_F(AdsTest, ShowRewardStopsARunningCountdownButNotAFinishedOne) {
    Ads* a = StartGame();
    RunTo(70.5);
    a->ShowInterstitial();
    a->ShowInterstitial();
    ASSERT_TRUE(banner->activeSelf());
    Run(1.5);
    a->ShowReward();
    Run(3.0);
    EXPECT_EQ(ads->showingKind(), AdKind::Rewarded);
    EXPECT_TRUE(ads->IsReady(AdKind::Interstitial, ads->settings().interstitialAdUnitId));
    Skip();
    Run(0.5);
    EXPECT_FALSE(banner->activeSelf());  // the closed advert took the banner down
    // The stopped countdown gave the gate back.
    a->ShowInterstitial();
    EXPECT_TRUE(banner->activeSelf());

    // This countdown runs to its advert; once that has closed, its cool-down holds the gate even through
    // a rewarded advert that is skipped.
    Run(3.2);
    ASSERT_EQ(ads->showingKind(), AdKind::Interstitial);
    Run(6.0);
    ASSERT_FALSE(ads->IsShowing());
    Run(1.0);
    a->ShowReward();
    Run(1.0);
    Skip();
    Run(1.0);
    a->ShowInterstitial();
    EXPECT_FALSE(banner->activeSelf());
}

TEST_F(AdsTest, ASecondCoolDownDoesNotHoldTheGateShut) {
    Ads* a = StartGame();
    RunTo(30.0);
    a->ShowInterstitalWithoutBanner();  // no gate: shown during the start-up cool-down
    Run(kFrame);
    EXPECT_EQ(ads->showingKind(), AdKind::Interstitial);
    RunTo(36.0);
    ASSERT_FALSE(ads->IsShowing());  // closed at about 35 s: a second cool-down until about 105 s
    RunTo(69.8);
    a->ShowInterstitial();
    EXPECT_EQ(RatingRequests(), 0);
    RunTo(70.3);  // the first cool-down ends and opens the gate
    a->ShowInterstitial();
    EXPECT_EQ(RatingRequests(), 1);
    a->ShowInterstitial();
    EXPECT_TRUE(banner->activeSelf());
}

TEST_F(AdsTest, MediationDebuggerListsBothUnits) {
    InstallServices(SeededAds(0.0));
    Ads* a = StartGame();
    RunTo(1.2);  // the first loads have failed
    a->ShowAdsMediation();
    ASSERT_TRUE(ads->IsDebuggerOpen());
    auto lines = ads->debugger()->unitLines();
    ASSERT_EQ(lines.size(), 2u);
    const std::string interstitial = lines[0]->text(), rewarded = lines[1]->text();
    for (const char* part : {"Interstitial", "failed", "attempts 1", "last error: No fill"})
        EXPECT_NE(interstitial.find(part), std::string::npos) << part << " in " << interstitial;
    EXPECT_NE(interstitial.find(ads->settings().interstitialAdUnitId), std::string::npos);
    EXPECT_NE(rewarded.find("Rewarded"), std::string::npos);
    EXPECT_NE(rewarded.find(ads->settings().rewardedAdUnitId), std::string::npos);
    // It follows the units as they change.
    ads->SetFillRate(1.0);
    RunTo(4.0);
    EXPECT_NE(ads->debugger()->unitLines()[0]->text().find("loaded  attempts 2"), std::string::npos)
        << ads->debugger()->unitLines()[0]->text();
    ads->debugger()->closeButton()->Click();
    EXPECT_FALSE(ads->IsDebuggerOpen());
}

TEST_F(AdsTest, CallbacksArriveFromTheFrame) {
    Ads* a = StartGame();
    RunTo(2.0);
    int failures = 0;
    ads->rewarded.displayFailed.Subscribe(
        [&](const std::string&, const engine::AdInfo&, const engine::AdError&) { ++failures; });
    a->ShowInterstitalWithoutBanner();
    a->ShowReward();  // another advert is being shown: this one fails to display
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(Ads::rewardEvent->Count(), 1u);
    scene->Step(kFrame);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(Ads::rewardEvent->Count(), 0u);
}

// In a window an interstitial waits for the player to close it; a replay playing there has nobody to.
TEST_F(AdsTest, InAWindowAnAdvertWaitsForThePlayer) {
    engine::Application::SetHeadless(false);
    EXPECT_TRUE(AdvertStillOpenLongAfterItsLength());
}

TEST_F(AdsTest, InAWindowPlayingAReplayAnAdvertClosesItself) {
    engine::Application::SetHeadless(false);
    engine::Application::SetReplaying(true);
    EXPECT_FALSE(AdvertStillOpenLongAfterItsLength());
}
