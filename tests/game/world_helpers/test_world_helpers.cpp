// Bots, bot names, the tutorial line, look-at labels, notice auto-hide and the hold button.
#include <gtest/gtest.h>

#include <set>

#include "engine/animation/Animator.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/platform/PreferencesStore.h"
#include "engine/scene/Scene.h"
#include "engine/ui/LineRenderer.h"
#include "engine/ui/Text.h"
#include "game/GameModule.h"
#include "game/economy/Save.h"
#include "game/world/Bots.h"
#include "game/world/BotsNames.h"
#include "game/world/BuyObject.h"
#include "game/world/HideTimer.h"
#include "game/world/HoldButton.h"
#include "game/world/LookAt.h"
#include "game/world/TutorialLine.h"
#include "support/TestSupport.h"

using namespace engine;
using namespace game;

namespace {

// Every test gets a new scene, an empty store and the same random seed, and moves time forward
// only through Frames. The scene owns the objects, so pointers to them end with the test.
class WorldHelpersTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ResetEngineClock();
        RegisterGame();
        // Without this, the last game time saved by one tutorial test would hide the line in the
        // other.
        Prefs::Close();  // a fresh in-memory store
        Random::InitState(7);
        scene = std::make_unique<Scene>();
        Scene::SetActive(scene.get());
    }
    void TearDown() override {
        scene.reset();
        // The time scale is global and outlives the scene; left at 0 by the arrival test, it would
        // keep later bots from walking.
        Time::SetTimeScale(1.0f);
    }
    void Frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) scene->Step(dt);
    }
    // The way points are filled in after the component is added but before any frame runs, so the
    // bot has them when it first moves. They are separate objects, not children, and so do not
    // travel with the bot. An empty list is allowed and leads to the warning case.
    Bots* MakeBot(const Vector3& at, std::vector<Vector3> waypoints) {
        auto* go = scene->CreateGameObject("Bot");
        go->transform()->SetPosition(at);
        go->AddComponent<Animator>();
        auto* bot = go->AddComponent<Bots>();
        for (auto& p : waypoints) {
            auto* wp = scene->CreateGameObject("Point");
            wp->transform()->SetPosition(p);
            bot->points.emplace_back(wp);
        }
        return bot;
    }
    // The animator parameter serves as the bot's visible state: 1 while walking, 0 while pausing.
    float Velocity(Bots* b) { return b->GetComponent<Animator>()->GetFloat("Velocity"); }
    std::unique_ptr<Scene> scene;
};

}  // namespace

TEST_F(WorldHelpersTest, BotArrivalIsASquaredDistanceBelowOneTenth) {
    Time::SetTimeScale(0.0f);  // no walking: only the arrival rule decides
    // The squares are 0.3 * 0.3 = 0.09 and 0.32 * 0.32 = 0.1024, one on each side of 0.1. Compared
    // as a plain distance, neither bot would have arrived.
    Bots* near = MakeBot({0.3f, 0, 0}, {{0, 0, 0}});
    Bots* far = MakeBot({0.32f, 0, 0}, {{0, 0, 0}});
    Frames(2);
    EXPECT_TRUE(near->wait);
    EXPECT_EQ(Velocity(near), 0.0f);
    EXPECT_FALSE(far->wait);
    EXPECT_EQ(Velocity(far), 1.0f);
}

TEST_F(WorldHelpersTest, BotWalksPausesOneToFourSecondsAndPausesAgainOnItsOwnPoint) {
    Bots* bot = MakeBot({0, 0, 0}, {{6, 0, 0}});
    Frames(30);  // half a second at 3 m/s
    // Half a second at 3 m/s is 1.5 m, and the tolerance of 0.06 covers one frame's step of 0.05
    // m.
    EXPECT_NEAR(bot->transform()->position().x, 1.5f, 0.06f);
    EXPECT_NEAR(bot->transform()->forward().x, 1.0f, 1e-4f);
    EXPECT_EQ(Velocity(bot), 1.0f);
    std::set<int> pauses;
    int frame = 0, pauseStart = -1;
    bool wasWaiting = false;
    // The only way point is drawn again and again: the bot pauses, resumes for a frame, pauses again.
    while (frame < 60 * 200 && pauses.size() < 4) {
        Frames(1);
        ++frame;
        // Only the change into waiting sets the start, so a pause is measured from its first
        // waiting frame to the first walking one.
        if (bot->wait && !wasWaiting) pauseStart = frame;
        if (!bot->wait && wasWaiting) {
            double seconds = (frame - pauseStart) / 60.0;
            pauses.insert(static_cast<int>(std::lround(seconds)));
            // Pauses are whole seconds, but they can only be seen to end on a frame, hence the
            // margin of one and a half frames.
            EXPECT_NEAR(seconds, std::lround(seconds), 1.5 / 60.0);
            EXPECT_EQ(Velocity(bot), 1.0f);
        }
        if (bot->wait) {
            EXPECT_EQ(Velocity(bot), 0.0f);
        }
        wasWaiting = bot->wait;
    }
    // The set drops repeats, so the loop goes on until four different lengths have turned up or
    // 200 s have passed. A length outside one to four would break the equality.
    EXPECT_EQ(pauses, (std::set<int>{1, 2, 3, 4}));
}

TEST_F(WorldHelpersTest, BotWithoutWayPointsStandsStillWithOneWarning) {
    // Capturing starts before the bot exists, so a warning given at any point of its life is
    // counted. Ten frames with one warning show that it is not repeated per frame.
    LogCapture cap;
    Bots* bot = MakeBot({1, 0, 0}, {});
    Frames(10);
    EXPECT_EQ(bot->transform()->position().x, 1.0f);
    EXPECT_EQ(cap.Count(LogLevel::Warning, "no way points"), 1);
}

TEST_F(WorldHelpersTest, BotNamesFromAList) {
    // Covers both line endings, a blank line and a trailing break: no carriage return stays on a
    // name and no empty name appears.
    EXPECT_EQ(BotsNames::Names("Ann\r\nBob\r\n\r\nCyd\n"), (std::vector<std::string>{"Ann", "Bob", "Cyd"}));
    EXPECT_EQ(BotsNames::Names(""), std::vector<std::string>{});
    EXPECT_EQ(BotsNames::Names("\n\r\n"), std::vector<std::string>{});
    EXPECT_EQ(BotsNames::Names("Solo"), std::vector<std::string>{"Solo"});

    // Makes a new label showing "Bot", runs one frame and returns its text, so an unchanged "Bot"
    // means that no name was put in.
    auto label = [&](const std::string& list) {
        auto* go = scene->CreateGameObject("Name");
        go->AddComponent<Text>()->SetText("Bot");
        auto* names = go->AddComponent<BotsNames>();
        names->asset.text = list;
        names->asset.path = "test.txt";
        Frames(1);
        return go->GetComponent<Text>()->text();
    };
    std::set<std::string> seen;
    // Forty draws are plenty to meet both names, and a blank entry or a name with a leftover
    // carriage return would add a third member to the set.
    for (int i = 0; i < 40; ++i) seen.insert(label("Ann\r\nBob\r\n"));
    EXPECT_EQ(seen, (std::set<std::string>{"Ann", "Bob"}));
    LogCapture cap;
    // A list of blank lines offers no name, so the text stays as it was. The capture begins after
    // the forty draws and counts this label's warning alone.
    EXPECT_EQ(label("\r\n\n"), "Bot");
    EXPECT_EQ(cap.Count(LogLevel::Warning), 1);
}

namespace {
// Starters are told apart from other buyable units by their object name, so the name passed here
// decides whether the tutorial line may pick the unit.
BuyObject* MakeStarter(Scene& s, const std::string& name, const Vector3& at) {
    auto* go = s.CreateGameObject(name);
    go->transform()->SetPosition(at);
    return go->AddComponent<BuyObject>();
}
}  // namespace

TEST_F(WorldHelpersTest, TutorialLineFollowsTheNearerStarterAndNeverOneTooFar) {
    auto* start = scene->CreateGameObject("Start");
    auto* end = scene->CreateGameObject("End");
    end->transform()->SetPosition({0, 0, 5});
    auto* lineGo = scene->CreateGameObject("TutorialLine");
    lineGo->AddComponent<LineRenderer>();
    auto* line = lineGo->AddComponent<TutorialLine>();
    line->targetPoint0 = start->transform();
    line->targetPoint1 = end->transform();
    auto* farAway = MakeStarter(*scene, "Tobini Melonini", {1000, 0, 0});
    auto* other = MakeStarter(*scene, "Other Unit", {1, 0, 0});
    Frames(1);
    // The target is still the End point it was given, so finding no suitable unit leaves the
    // target alone instead of clearing it.
    EXPECT_EQ(line->targetPoint1.Get(), end->transform());  // 1000 away is never taken, others never
    auto* a = MakeStarter(*scene, "Tobini Melonini", {4, 0, 0});
    auto* b = MakeStarter(*scene, "Tobini Melonini", {-6, 0, 0});
    Frames(1);
    EXPECT_EQ(line->targetPoint1.Get(), a->transform());
    // The distances from the origin are now 8 and 6 where they were 4 and 6, so the choice has to
    // move to the other unit. This shows that it is made anew and not kept after the first find.
    a->transform()->SetPosition({8, 0, 0});
    Frames(1);
    EXPECT_EQ(line->targetPoint1.Get(), b->transform());
    EXPECT_NEAR(lineGo->GetComponent<LineRenderer>()->GetPosition(1).x, -6.0f, 1e-5f);
    (void)farAway;
    (void)other;
}

TEST_F(WorldHelpersTest, TutorialLineNeverShowsOnceTheGameWasLeft) {
    // Saved before the component exists, because one frame later the line must already be hidden.
    Save::SaveString(Save::kLastGameTime, "2026-01-01 10:00:00");
    auto* lineGo = scene->CreateGameObject("TutorialLine");
    lineGo->AddComponent<LineRenderer>();
    lineGo->AddComponent<TutorialLine>();
    Frames(1);
    EXPECT_FALSE(lineGo->activeSelf());
}

TEST_F(WorldHelpersTest, LookAtOnlyYKeepsTheLabelUpright) {
    auto* cam = scene->CreateGameObject("Cam");
    // The camera is as far above the label as behind it, so looking straight at it would tilt the
    // label by 45 degrees.
    cam->transform()->SetPosition({0, 10, -10});
    auto* parent = scene->CreateGameObject("Unit");
    parent->transform()->SetRotation(math::Euler(0, 30, 0));
    auto* label = scene->CreateGameObject("Label", parent->transform());
    auto* look = label->AddComponent<LookAt>();
    look->target = cam->transform();
    look->onlyY = true;
    look->toDefPosition = true;
    Frames(1);
    Vector3 up = label->transform()->up();
    EXPECT_NEAR(up.y, 1.0f, 1e-5f);  // upright although the camera is above
    Vector3 f = label->transform()->forward();
    // The camera's height is left out, so only the direction along the ground, here (0, 0, -1), is
    // compared.
    Vector3 toCam = math::Normalized(Vector3(0, 0, -10) - Vector3(0));
    EXPECT_NEAR(glm::dot(Vector3(f.x, 0, f.z), toCam), 1.0f, 1e-4f);
    // With toDefPosition set, switching the component off puts back the label's original rotation,
    // which follows the parent's 30 degree turn.
    look->SetEnabled(false);
    EXPECT_NEAR(math::Angle(label->transform()->rotation(), parent->transform()->rotation()), 0.0f, 1e-3f);
}

TEST_F(WorldHelpersTest, HideTimerCountsFromTheFirstShow) {
    auto* notice = scene->CreateGameObject("FullHangar");
    notice->SetActive(false);
    // Added while the notice is hidden, so the count begins with the first show and not here.
    notice->AddComponent<HideTimer>();
    notice->SetActive(true);
    Frames(120);
    notice->SetActive(true);  // shown again while shown: the count goes on
    // That makes 179 frames, just under 3 s, and two more make 181, just over. Had the second show
    // restarted the count, the notice would stay until about frame 300.
    Frames(59);
    EXPECT_TRUE(notice->activeSelf());
    Frames(2);
    EXPECT_FALSE(notice->activeSelf());
    notice->SetActive(true);  // a new show starts a new count
    // A new count stands at 2.5 s here and at about 3.2 s after the next 40 frames.
    Frames(150);
    EXPECT_TRUE(notice->activeSelf());
    Frames(40);
    EXPECT_FALSE(notice->activeSelf());
}

TEST_F(WorldHelpersTest, HoldButtonRaisesHeldOnceAndReleased) {
    auto* hb = scene->CreateGameObject("Hold")->AddComponent<HoldButton>();
    int held = 0, released = 0;
    hb->Held.Subscribe([&] { ++held; });
    hb->Released.Subscribe([&] { ++released; });
    PointerEventData press;
    press.pointerId = 3;
    hb->OnPointerDown(press);
    Frames(59);
    EXPECT_EQ(held, 0);
    // The press now totals 119 frames without a release, yet the event has come only once, so it
    // does not repeat while the button stays down.
    Frames(60);
    EXPECT_EQ(held, 1);
    hb->OnPointerUp(press);
    EXPECT_EQ(released, 1);
    hb->OnPointerDown(press);
    Frames(20);
    hb->OnPointerUp(press);
    // If the count went on after the release it would reach 80 frames here. Released comes for a
    // short press as well, whether or not Held was raised.
    Frames(60);
    EXPECT_EQ(held, 1);  // released before the hold time
    EXPECT_EQ(released, 2);
}
