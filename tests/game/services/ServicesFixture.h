/*
 * Builds the surroundings the service tests run in and drives them frame by frame. SetUp resets
 * the global state, opens the stores and installs the advert and analytics clients; a test then
 * calls NewScene, adds components and moves time on with Run or RunTo, both of which need that
 * scene. The clients are owned here while the engine is given plain pointers, so TearDown unhooks
 * them before freeing them. A later launch over the same folder is staged by dropping the scene
 * and calling NewProcess and InstallServices again.
 */
#pragma once
// A fresh process for every test: engine clock at 0, a temporary data folder with its preferences store,
// and the outside services replaced by seeded stand-ins the test can reach.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/ProcessState.h"
#include "engine/core/Screen.h"
#include "engine/platform/Application.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/PreferencesStore.h"
#include "engine/scene/Scene.h"
#include "engine/services/ads/AdMediationOverlay.h"
#include "engine/services/ads/AdMediationStandIn.h"
#include "engine/services/analytics/AnalyticsStandIn.h"
#include "engine/services/review/InAppReviewStandIn.h"
#include "engine/ui/Text.h"
#include "game/GameModule.h"
#include "support/TestSupport.h"

namespace services_test {

constexpr double kFrame = 1.0 / 60.0;

inline engine::AdMediationSettings SeededAds(double fillRate = 1.0) {
    engine::AdMediationSettings s;
    s.fillRate = fillRate;
    // Both ends are equal, so an answer takes half a second whatever the seed draws.
    s.latencySeconds = {0.5, 0.5};
    s.interstitialSeconds = 5.0;
    s.rewardedWatchSeconds = 15.0;
    s.seed = 7;
    return s;
}

class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ResetEngineClock();
        game::RegisterGame();
        NewProcess();
        ASSERT_TRUE(engine::DataFolder::Set(dir.path()));
        ASSERT_TRUE(engine::Prefs::Open(dir.path()));
        InstallServices();
    }
    void TearDown() override {
        scene.reset();
        engine::AdMediation::Set(nullptr);
        engine::Analytics::SetClient(nullptr);
        // Work still queued has to end before the client is freed and the preferences are closed.
        if (analytics) analytics->WaitIdle();
        ads.reset();
        analytics.reset();
        engine::Prefs::Close();
        NewProcess();
    }
    static void NewProcess() {
        engine::ProcessState::ResetAll();
        engine::Application::ResetForNewProcess();
        engine::Screen::ResetForNewProcess();
        engine::Application::SetHeadless(true);
    }
    // A second call replaces both clients, and handlers subscribed on the old ones go with them,
    // so call it before building the scene.
    void InstallServices(engine::AdMediationSettings settings = SeededAds()) {
        ads = std::make_unique<engine::AdMediationStandIn>(settings);
        engine::AdMediation::Set(ads.get());
        analytics = std::make_unique<engine::AnalyticsStandIn>(engine::AnalyticsStandInSettings{});
        engine::Analytics::SetClient(analytics.get());
    }

    // The game scene's advert corner: the banner under "GameCanvas" with its "Timer" label.
    engine::Scene& NewScene() {
        scene = std::make_unique<engine::Scene>("Game");
        engine::Scene::SetActive(scene.get());
        engine::GameObject* canvas = scene->CreateGameObject("GameCanvas");
        banner = scene->CreateGameObject("InterstitialBanner", canvas->transform());
        timer = scene->CreateGameObject("Timer", banner->transform())->AddComponent<engine::Text>();
        banner->SetActive(false);
        return *scene;
    }
    template <typename T>
    T* Add(const std::string& name) {
        return scene->CreateGameObject(name)->AddComponent<T>();
    }
    // Runs frames of 1/60 s until the real clock has moved on by `seconds`.
    void Run(double seconds) {
        // The nanosecond taken off keeps rounding in the summed 1/60 steps from costing an extra
        // frame.
        double until = scene->lastRealtime() + seconds - 1e-9;
        while (scene->lastRealtime() < until) scene->Step(kFrame);
    }
    // Runs until the clock reads `t` seconds since the scene's first frame.
    void RunTo(double t) { Run(t - scene->lastRealtime()); }
    double Now() const { return scene->lastRealtime(); }

    // A missing file gives an empty list; a line that is not JSON throws and fails the test.
    std::vector<nlohmann::json> AnalyticsLines() const {
        std::vector<nlohmann::json> out;
        std::ifstream in(dir.File("analytics.jsonl"));
        std::string line;
        while (std::getline(in, line))
            if (!line.empty()) out.push_back(nlohmann::json::parse(line));
        return out;
    }

    testsupport::TempDir dir;
    std::unique_ptr<engine::AdMediationStandIn> ads;
    std::unique_ptr<engine::AnalyticsStandIn> analytics;
    std::unique_ptr<engine::Scene> scene;
    // Both belong to the scene: null until NewScene, and valid only as long as that scene lives.
    engine::GameObject* banner = nullptr;
    engine::Text* timer = nullptr;
};

}  // namespace services_test
