// The HUD's motion on a small scene: the wallet's pulse and shake, a notice sliding in and away, a world
// label fading rather than popping.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/assets/SceneLoader.h"
#include "engine/core/Screen.h"
#include "engine/platform/PreferencesStore.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/GameModule.h"
#include "game/economy/CoinsManager.h"
#include "game/ui/NoticeSlide.h"
#include "game/ui/WorldLabel.h"
#include "game/world/WorldNotices.h"
#include "support/TestSupport.h"

using namespace engine;
using namespace game;

namespace {

// The frame counts in the tests are chosen against this step: 60 frames make one second, 6 make
// 0.1 s.
constexpr double kFrame = 1.0 / 60.0;

// The tests' timings and distances come from here: the money notice hides after 2.5 s, slides in
// for 0.35 s and out for 0.3 s, and the label hides nearer than 2 units. NotSaved has no
// HideTimer, so it stays until it is told to hide. Objects are found by their paths, so renaming
// one breaks the lookups.
const char* kScene = R"({"objects": [
  {"name": "Camera", "tag": "MainCamera", "transform": {"position": [0, 2, -10]},
   "components": [{"type": "Camera"}]},
  {"name": "Plate", "transform": {"position": [0, 2, 0], "scale": [0.01, 0.01, 0.01]}, "components": [
     {"type": "Canvas", "renderMode": "WorldSpace"}, {"type": "RectTransform", "sizeDelta": [300, 80]},
     {"type": "WorldLabel", "hideNearer": 2.0, "fadeIn": {"curve": "inOutSine", "seconds": 0.25},
      "fadeOut": {"curve": "inOutSine", "seconds": 0.2}}],
   "children": [{"name": "Title", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
      "anchorMax": [1, 1], "sizeDelta": [0, 0]}, {"type": "Text", "text": "Quib"}]}]},
  {"name": "MainCanvas", "components": [{"type": "Canvas"}], "children": [
     {"name": "Coins", "components": [{"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1],
        "pivot": [0, 1], "anchoredPosition": [12, -12], "sizeDelta": [370, 78]}]}]},
  {"name": "GameCanvas", "components": [{"type": "Canvas", "sortingOrder": 5}], "children": [
     {"name": "NotEnouthMoney", "active": false, "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 0.72], "anchorMax": [0.5, 0.72], "sizeDelta": [600, 96]},
        {"type": "HideTimer", "time": 2.5},
        {"type": "NoticeSlide", "slideIn": {"curve": "outBack", "seconds": 0.35},
         "slideOut": {"curve": "inOutSine", "seconds": 0.3}}]},
     {"name": "NotSaved", "active": false, "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 0.82], "anchorMax": [0.5, 0.82], "sizeDelta": [600, 96]},
        {"type": "NoticeSlide", "slideOut": {"curve": "inOutSine", "seconds": 0.3}}]},
     {"name": "Feedback", "components": [{"type": "Feedback", "wallet": {"ref": "MainCanvas/Coins"},
        "gainPulse": 0.2, "spendPulse": 0.08, "pulse": {"curve": "outElastic", "seconds": 0.6},
        "refusedShake": 16, "shake": {"curve": "outElastic", "seconds": 0.5}}]}]}
]})";

// Loads the scene afresh for each test and steps it by hand. The fixture owns the scene; wallet
// only points into it and lasts as long as it does.
class UiMotionTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ResetEngineClock();
        RegisterGame();
        Prefs::Close();  // a fresh in-memory store
        Screen::SetSize(1280, 720);
        std::string error;
        scene = SceneLoader::LoadText(kScene, "scenes/Motion.json", &error);
        ASSERT_TRUE(scene) << error;
        Scene::SetActive(scene.get());
        wallet = scene->FindByPath("MainCanvas/Coins")->GetComponent<RectTransform>();
        // Lets the components start and settle, so that the first motion a test sees is one it
        // caused.
        Frames(2);
    }
    // Runs before the scene member is destroyed, so the active scene never points to a dead
    // object.
    void TearDown() override { Scene::SetActive(nullptr); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene->Step(kFrame);
    }
    // The largest wallet scale over the next n frames.
    float PeakScale(int n) {
        // Starting below any real scale lets the result show a wallet that stayed at or under 1.
        // Each pass steps before it samples, so the scale at the moment of the call is not
        // counted.
        float most = 0.0f;
        for (int i = 0; i < n; ++i) {
            Frames(1);
            most = std::max(most, wallet->motionScale);
        }
        return most;
    }
    std::unique_ptr<Scene> scene;
    RectTransform* wallet = nullptr;
};

TEST_F(UiMotionTest, WalletPulsesOnAChangeMoreForAGainAndShakesOnARefusal) {
    EXPECT_FLOAT_EQ(wallet->motionScale, 1.0f);
    CoinsManager::AddCoins(50);
    // One second covers the 0.6 s pulse, so the scale is back at rest before the next change.
    const float gain = PeakScale(60);
    EXPECT_FLOAT_EQ(wallet->motionScale, 1.0f) << "settled after the pulse";
    CoinsManager::SpendCoins(20);
    const float cost = PeakScale(60);
    EXPECT_GT(cost, 1.03f);
    // The pulses are set to 0.2 and 0.08, a ratio of 2.5. Asking for more than 2 leaves room for a
    // peak that falls between two frames.
    EXPECT_GT(gain - 1.0f, 2.0f * (cost - 1.0f));
    Frames(30);
    EXPECT_FLOAT_EQ(wallet->motionScale, 1.0f) << "nothing changed, nothing moves";

    const Rect laidOut = wallet->GetCanvasRect();
    // Showing this notice is what counts as a refusal and starts the wallet's shake.
    ShowNotice(*scene, "NotEnouthMoney");
    float left = 0.0f, right = 0.0f;
    for (int i = 0; i < 40; ++i) {
        Frames(1);
        left = std::min(left, wallet->motionOffset.x);
        right = std::max(right, wallet->motionOffset.x);
    }
    EXPECT_GT(right, 5.0f);
    // The curve swings past its rest position and dies down, so the swing back is smaller and gets
    // the looser limit.
    EXPECT_LT(left, -1.0f) << "a shake goes both ways";
    // The shake is an offset on top of the layout, so the laid-out rectangle must not change while
    // it runs.
    EXPECT_EQ(wallet->GetCanvasRect(), laidOut);
    // Together with the loop this makes 50 frames, or 0.83 s, past the 0.5 s shake.
    Frames(10);
    EXPECT_EQ(wallet->motionOffset, Vector2(0.0f));
}

TEST_F(UiMotionTest, NoticeSlidesInFromBeyondTheTopAndAwayBeforeItHides) {
    GameObject* notice = scene->FindByPath("GameCanvas/NotEnouthMoney");
    auto* rt = notice->GetComponent<RectTransform>();
    auto* slide = notice->GetComponent<NoticeSlide>();
    const Rect screen = RectTransform::CanvasRectOf(*scene->FindByPath("GameCanvas"));
    ShowNotice(*scene, "NotEnouthMoney");
    const Rect laidOut = rt->GetCanvasRect();
    // Checked before any frame: the starting offset must be in place as soon as the notice is
    // shown, or it would flash at its resting position. With y growing upwards, its bottom edge
    // must be at or above the screen's top.
    EXPECT_GE(laidOut.y + rt->motionOffset.y, screen.y + screen.height) << "starts wholly off the top";
    Frames(1);
    EXPECT_GT(rt->motionOffset.y, 0.0f);
    Frames(24);  // past the 0.35 s slide in
    EXPECT_EQ(slide->Offset(), Vector2(0.0f));
    EXPECT_EQ(rt->motionOffset, Vector2(0.0f));
    // 1 + 24 + 113 = 138 frames, or 2.3 s. The slide out takes the last 0.3 s before the timer's
    // 2.5 s, so it began at 2.2 s and is a third of the way through.
    Frames(113);  // 2.3 s: leaving
    EXPECT_TRUE(notice->activeSelf());
    EXPECT_GT(rt->motionOffset.y, 0.0f);
    EXPECT_EQ(rt->GetCanvasRect(), laidOut) << "the layout never moves";
    Frames(25);  // 2.72 s: hidden by its timer
    EXPECT_FALSE(notice->activeSelf());

    ShowNotice(*scene, "NotEnouthMoney");  // shown again, it slides in again
    EXPECT_GT(rt->motionOffset.y, 0.0f);
}

TEST_F(UiMotionTest, ANoticeWithoutATimerSlidesAwayWhenHiddenAndComesBackIfShownMeanwhile) {
    GameObject* notice = scene->FindByPath("GameCanvas/NotSaved");
    auto* rt = notice->GetComponent<RectTransform>();
    ShowNotice(*scene, "NotSaved");
    // The scene gives this notice no slideIn of its own, so a full second is allowed for it to
    // come to rest.
    Frames(60);
    ASSERT_EQ(rt->motionOffset, Vector2(0.0f));
    HideNotice(*scene, "NotSaved");
    EXPECT_TRUE(notice->activeSelf()) << "it slides rather than vanishing";
    // 0.15 s, half of the slide out; the 12 frames that follow bring it to 0.35 s.
    Frames(9);
    EXPECT_GT(rt->motionOffset.y, 0.0f);
    Frames(12);  // past the 0.3 s slide
    EXPECT_FALSE(notice->activeSelf());

    ShowNotice(*scene, "NotSaved");
    Frames(60);
    HideNotice(*scene, "NotSaved");
    // Only 0.1 s into the 0.3 s slide, so the notice is still active when it is shown again.
    Frames(6);
    ShowNotice(*scene, "NotSaved");  // saving failed again halfway out
    // Long enough for the interrupted slide to have ended: had the hide not been cancelled, the
    // notice would be inactive by now.
    Frames(60);
    EXPECT_TRUE(notice->activeSelf());
    EXPECT_EQ(rt->motionOffset, Vector2(0.0f));
}

TEST_F(UiMotionTest, WorldLabelFadesOutAndInRatherThanPopping) {
    auto* label = scene->FindByPath("Plate")->GetComponent<WorldLabel>();
    auto* canvas = label->GetComponent<Canvas>();
    auto* rt = label->GetComponent<RectTransform>();
    Transform* camera = scene->FindByPath("Camera")->transform();
    ASSERT_TRUE(label->Shown());
    EXPECT_FLOAT_EQ(rt->motionAlpha, 1.0f);

    camera->SetPosition(Vector3(0, 2, -1));  // nearer than it shows
    // 0.1 s, half of the 0.2 s fade out. Shown turns false as soon as the label should go, while
    // the canvas stays enabled until the fade is done; the wide limits on alpha only ask for
    // something in between.
    Frames(6);
    EXPECT_FALSE(label->Shown());
    EXPECT_TRUE(canvas->enabled()) << "still fading";
    EXPECT_GT(rt->motionAlpha, 0.05f);
    EXPECT_LT(rt->motionAlpha, 0.95f);
    Frames(10);
    EXPECT_FALSE(canvas->enabled()) << "gone once faded";

    camera->SetPosition(Vector3(0, 2, -10));
    // 0.083 s of the 0.25 s fade in. The canvas has to be enabled from the start of the fade, or
    // nothing would be seen of it.
    Frames(5);
    EXPECT_TRUE(label->Shown());
    EXPECT_TRUE(canvas->enabled());
    EXPECT_GT(rt->motionAlpha, 0.05f);
    EXPECT_LT(rt->motionAlpha, 0.95f);
    Frames(20);
    EXPECT_FLOAT_EQ(rt->motionAlpha, 1.0f);
}

}  // namespace
