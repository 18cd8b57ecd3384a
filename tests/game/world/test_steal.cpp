// Stealing from other bases, delivery into our base, and both barrier modes.
#include <gtest/gtest.h>

#include "WorldFixture.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/SilentAudioBackend.h"
#include "engine/core/Random.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Text.h"
#include "game/GameModule.h"
#include "game/economy/Save.h"
#include "game/services/Ads.h"
#include "game/world/Barrier.h"
#include "game/world/Base.h"
#include "game/world/SpawnStealObject.h"
#include "game/world/StealObject.h"

using namespace engine;
using namespace game;
using worldtest::WorldTest;

namespace {

// Another base at x = -20 with two stealable units (unit 1 and unit 2) standing in the open.
void AddEnemyBase(Json& scene) {
    // Both labels carry a Text, since the pick-up test reads Canvas/Info, and the sound sits in a
    // child named StealSound because the play count is looked up by that name. Renaming any of
    // these children breaks those lookups.
    auto unit = [](const char* name, int number, float x) {
        return Json{{"name", name},
                    {"layer", "Interact"},
                    {"transform", {{"position", {x, 0, 0}}}},
                    {"components",
                     {{{"type", "StealObject"}, {"unitNumber", number}},
                      {{"type", "BoxCollider"}, {"size", {1, 1, 1}}, {"center", {0, 0.5, 0}}}}},
                    {"children",
                     {{{"name", "Canvas"},
                       {"children",
                        {{{"name", "Name"}, {"components", {{{"type", "Text"}}}}},
                         {{"name", "Info"}, {"components", {{{"type", "Text"}}}}}}}},
                      {{"name", "StealSound"},
                       {"components", {{{"type", "AudioSource"}, {"clip", {{"frequency", 660}}}}}}}}}};
    };
    // The unit numbers are 1 and 2, not 0, so the delivery test can tell from the saved Place_
    // values which unit landed on which place.
    scene["objects"].push_back({{"name", "EnemyBase"},
                                {"transform", {{"position", {-20, 0, 0}}}},
                                {"children", {unit("Loot A", 1, 0), unit("Loot B", 2, 3)}}});
}

// Nothing is cached here: each helper searches the current scene again, so they work only after
// Start has loaded it with AddEnemyBase.
class StealTest : public WorldTest {
protected:
    GameObject* Loot(const char* name) { return S().FindByPath(std::string("EnemyBase/") + name); }
    // Matches by object name rather than by path, so a unit is still found after a pick-up has
    // moved it out of EnemyBase. Returns null when no StealObject has that name.
    StealObject* LootObj(const char* name) {
        for (auto* s : S().FindObjectsOfType<StealObject>())
            if (s->name() == name) return s;
        return nullptr;
    }
    // Carried units hang under this transform, so its child count is the number of units the
    // player holds.
    Transform* DragPoint() { return S().FindByPath("Player/DragPoint")->transform(); }
};

}  // namespace

// The order matters: the label is read before the pick-up hides the canvas, and the player is
// turned before it so that upright in the world differs from merely unrotated under the parent.
TEST_F(StealTest, StolenUnitHangsUnderDragPointUprightWithoutColliderOrLabels) {
    Start(AddEnemyBase);
    StealObject* a = LootObj("Loot A");
    ASSERT_NE(a, nullptr);
    // The first 15 characters are the 14 of the colour tag plus the dollar sign, which leaves the
    // amount itself out of the comparison.
    EXPECT_EQ(a->transform()->Find("Canvas/Info")->gameObject()->GetComponent<Text>()->text().substr(0, 15),
              "<color=yellow>$");
    // With the player left at zero yaw, a unit that just took over its parent's rotation would
    // also look upright and the check below would prove nothing.
    S().FindByPath("Player")->transform()->SetRotation(math::Euler(0, 90, 0));
    a->Interact();
    EXPECT_EQ(a->transform()->parent(), DragPoint());
    EXPECT_NEAR(glm::length(a->transform()->localPosition()), 0.0f, 1e-5f);
    // The scalar part comes first, so this is the identity rotation. Under a player at yaw 90 the
    // unit must therefore hold a local yaw of -90.
    EXPECT_NEAR(math::Angle(a->transform()->rotation(), Quaternion(1, 0, 0, 0)), 0.0f, 1e-3f);
    EXPECT_FALSE(a->GetComponent<Collider>()->enabled());
    EXPECT_FALSE(a->transform()->Find("Canvas")->gameObject()->activeSelf());
    EXPECT_EQ(Plays("StealSound"), 1);
    // It turns with the player afterwards.
    S().FindByPath("Player")->transform()->SetRotation(math::Euler(0, 0, 0));
    // The local yaw of -90 from the pick-up stays, so with the player back at 0 the unit faces 0 -
    // 90 = -90 in the world.
    EXPECT_NEAR(math::Angle(a->transform()->rotation(), math::Euler(0, -90, 0)), 0.0f, 1e-2f);
}

// A delivery happens on entering the trigger volume, not while standing in it, so the player has
// to leave and come back for the second unit.
TEST_F(StealTest, TwoStolenUnitsAreDeliveredOnePerEntry) {
    Start(AddEnemyBase);
    LootObj("Loot A")->Interact();
    LootObj("Loot B")->Interact();
    ASSERT_EQ(DragPoint()->childCount(), 2);
    MovePlayerTo({20, 0, 0});  // into our base's trigger volume
    Run(0.1);
    // The key holds the unit number, here 1 for Loot A. The default of -1 keeps a missing key
    // apart from a stored unit 0.
    EXPECT_EQ(Save::GetInt("Place_0", -1), 1);
    EXPECT_FALSE(Save::IsExist("Place_1"));
    EXPECT_EQ(DragPoint()->childCount(), 1);
    ASSERT_NE(UnitOn(0), nullptr);
    // Steps out of the volume and runs some frames there, so the exit is noticed and the next move
    // counts as a new entry.
    MovePlayerTo({0, 0, -10});
    Run(0.1);
    MovePlayerTo({20, 0, 0});
    Run(0.1);
    EXPECT_EQ(Save::GetInt("Place_1", -1), 2);
    EXPECT_EQ(DragPoint()->childCount(), 0);
    EXPECT_NE(UnitOn(1), nullptr);
}

// Covers both ways of meeting a full base: trying to take another unit, and arriving with one
// taken earlier. Loot A has to be picked up before the base fills, because afterwards Interact
// would refuse it as it does Loot B.
TEST_F(StealTest, FullBaseRefusesThePickUpAndKeepsACarriedUnit) {
    Start([](Json& s) { AddEnemyBase(s); });
    LootObj("Loot A")->Interact();                     // picked up while a place was free
    for (int i = 0; i < 3; ++i) OurBase().AddUnit(0);  // then the base fills up
    StealObject* b = LootObj("Loot B");
    // Remembered before the attempt, so the test can show that a refused unit stays under its old
    // parent with its collider still on.
    Transform* spot = b->transform()->parent();
    b->Interact();
    EXPECT_TRUE(Shown("GameCanvas/FullHangar"));
    EXPECT_EQ(b->transform()->parent(), spot);
    EXPECT_TRUE(b->GetComponent<Collider>()->enabled());
    // The notice from the refused pick-up is hidden by hand; otherwise the last check would pass
    // on that leftover without the delivery showing anything.
    S().FindByPath("GameCanvas/FullHangar")->SetActive(false);
    MovePlayerTo({20, 0, 0});
    Run(0.1);
    // Delivered into a full base: not lost, still carried, and the notice says why.
    EXPECT_EQ(DragPoint()->childCount(), 1);
    EXPECT_TRUE(Shown("GameCanvas/FullHangar"));
}

// With 2000 runs at 0.6 the share has a standard deviation of about 0.011, so the tolerance of
// 0.03 is a little under three of them. About 1200 runs show a unit, which gives each child's
// third a deviation of about 0.014 against 0.05. The fixed seed makes the outcome repeatable.
TEST(SpawnStealObjectTest, ShowsOneUnitInSixRunsOutOfTen) {
    testsupport::ResetEngineClock();
    RegisterGame();
    Random::InitState(1234);
    int shown = 0, bad = 0;
    int perChild[3] = {};
    const int runs = 2000;
    for (int i = 0; i < runs; ++i) {
        Scene scene;
        Scene::SetActive(&scene);
        auto* spot = scene.CreateGameObject("Spot");
        // The spot stays inactive until its three hidden children and the component are in place,
        // so the component first becomes active with a complete set to choose from.
        spot->SetActive(false);
        for (int c = 0; c < 3; ++c) scene.CreateGameObject("Unit", spot->transform())->SetActive(false);
        spot->AddComponent<SpawnStealObject>();
        spot->SetActive(true);
        scene.Step(1.0 / 60.0);
        int active = 0;
        for (int c = 0; c < 3; ++c)
            if (spot->transform()->GetChild(c)->gameObject()->activeSelf()) {
                ++active;
                ++perChild[c];
            }
        // Runs that show no unit count in neither total; they are the expected four in ten.
        shown += active == 1;
        bad += active > 1;
    }
    // The last scene was a local of the loop body and is gone by now, so the active scene is
    // cleared before another test can ask for it.
    Scene::SetActive(nullptr);
    EXPECT_EQ(bad, 0);
    EXPECT_NEAR(shown / double(runs), 0.6, 0.03);
    // Divided by the runs that showed a unit, not by all runs, so an even choice among three
    // children comes to one third each.
    for (int c : perChild) EXPECT_NEAR(c / double(shown), 1.0 / 3.0, 0.05);
}

// ------------------------------------------------------------------ barriers

namespace {

// Builds a bare scene instead of the world fixture, and the tests report entering and leaving by
// calling the barrier's trigger handlers themselves. The scene owns every object, so the raw
// pointers below are valid only until it is reset.
class BarrierTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ResetEngineClock();
        RegisterGame();
        Random::InitState(99);
        scene = std::make_unique<Scene>();
        Scene::SetActive(scene.get());
        player = scene->CreateGameObject("Player");
        player->SetTag("Player");
        // There is no floor in this scene, so gravity would keep moving the player while the locks
        // run for minutes.
        player->AddComponent<Rigidbody>()->useGravity = false;
        playerCollider = player->AddComponent<CapsuleCollider>();
        // The barrier looks for the carried unit under this child of the player, so a test hands
        // the player a unit by creating it here.
        drag = scene->CreateGameObject("DragPoint", player->transform());
    }
    // Also runs after a test that has already reset the scene; a second reset of an empty pointer
    // does nothing.
    void TearDown() override { scene.reset(); }
    // Passing false gives the own-base mode, which locks when the player steps in, and true the
    // cycling mode, which locks by itself. The object is switched on only after its children, mode
    // and grid are set, so the barrier wakes up fully configured.
    Barrier* Make(bool random) {
        auto* go = scene->CreateGameObject("Barrier");
        go->SetActive(false);
        go->transform()->SetPosition({50, 0, 0});
        for (const char* s : {"Block", "ErrorBlock"})
            scene->CreateGameObject(s, go->transform())->AddComponent<AudioSource>()->clip.clip =
                std::make_shared<AudioClip>(s, AudioClipDesc{});
        auto* depart = scene->CreateGameObject("DepartPoint", go->transform());
        // The barrier stands at x = 50, so a player thrown out lands at x = 50, z = -8, which the
        // throw-out test checks.
        depart->transform()->SetLocalPosition({0, 0, -8});
        auto* wall = scene->CreateGameObject("Wall", go->transform());
        wall->SetActive(false);
        auto* guardGo = scene->CreateGameObject("Guard", go->transform());
        guardGo->transform()->SetLocalPosition({6, 0, 0});  // off the player's path
        guard = guardGo->AddComponent<CapsuleCollider>();
        auto* b = go->AddComponent<Barrier>();
        b->random = random;
        // The wall starts hidden, so a test that finds it active knows that the lock switched it
        // on.
        b->grid.emplace_back(wall);
        go->SetActive(true);
        return b;
    }
    void Seconds(double s) {
        // Rounding instead of cutting off keeps a product that falls just under a whole number
        // from losing a frame: 59.8 s gives 598 steps. Times finer than 0.1 s cannot be expressed.
        int n = static_cast<int>(std::lround(s * 10));
        for (int i = 0; i < n; ++i) scene->Step(0.1);
    }
    int Played(Barrier* b, const char* child) {
        return Audio::silent().PlayCount(
            b->transform()->Find(child)->gameObject()->GetComponent<AudioSource>());
    }
    std::unique_ptr<Scene> scene;
    GameObject* player = nullptr;
    GameObject* drag = nullptr;
    CapsuleCollider* playerCollider = nullptr;
    CapsuleCollider* guard = nullptr;
};

}  // namespace

// The first check comes at 0.1 s, the refused entry at 20.1 s and the opening at 60.1 s. Had the
// entry restarted the lock, the barrier would stay shut until about 80 s.
TEST_F(BarrierTest, OwnBaseLocksFirstMinuteThenOnStepIn) {
    Barrier* b = Make(false);
    Seconds(0.1);
    EXPECT_TRUE(b->isBlock);
    Seconds(20);
    b->OnTriggerEnter(*playerCollider);  // while locked: error sound, no extension
    EXPECT_EQ(Played(b, "ErrorBlock"), 1);
    EXPECT_EQ(Played(b, "Block"), 0);
    Seconds(40);
    EXPECT_FALSE(b->isBlock);
    EXPECT_FALSE(b->grid[0]->activeSelf());
    b->OnTriggerEnter(*playerCollider);  // open: lock sound, locked for 60 s
    EXPECT_EQ(Played(b, "Block"), 1);
    EXPECT_TRUE(b->isBlock);
    EXPECT_TRUE(b->grid[0]->activeSelf());
    // The two checks fall at 59.8 s and 60.2 s after the entry, which pins the end of the lock to
    // 60 s with two frames to spare on either side.
    Seconds(59.8);
    EXPECT_TRUE(b->isBlock);
    Seconds(0.4);
    EXPECT_FALSE(b->isBlock);
    EXPECT_TRUE(guard->enabled());  // own-base mode leaves capsules alone
    // Other objects stepping in are not the player.
    auto* other = scene->CreateGameObject("Bot")->AddComponent<CapsuleCollider>();
    b->OnTriggerEnter(*other);
    EXPECT_FALSE(b->isBlock);
}

TEST_F(BarrierTest, RewardBlockLocksForTenMinutesAndOverlappingRunsEachOpen) {
    Barrier* b = Make(false);
    // Waits out the 60 s lock every own-base barrier starts with, so the reward begins from an
    // open one.
    Seconds(61);
    b->RewardBlock();  // open → 600 s
    Seconds(599.8);
    EXPECT_TRUE(b->isBlock);
    Seconds(0.4);
    EXPECT_FALSE(b->isBlock);
    // The reward changes the duration only for its own run; a later step-in must get the normal 60
    // s again.
    EXPECT_EQ(b->duration, 60.0f);

    // Counted from this entry, the reward starts at 20 s and ends at 620 s. The barrier opens at
    // 60 s when the first run ends, is locked again at 580.2 s, and would stay so until 640.2 s,
    // but is found locked at 619.8 s and open at 620.2 s.
    b->OnTriggerEnter(*playerCollider);  // a 60 s lock...
    Seconds(20);
    b->RewardBlock();  // ...and 20 s in, a 600 s one
    Seconds(39.8);
    EXPECT_TRUE(b->isBlock);
    Seconds(0.4);
    EXPECT_FALSE(b->isBlock);  // the first run's end opens it
    Seconds(520);
    b->OnTriggerEnter(*playerCollider);  // a lock that would last until 20 s after the reward run ends
    Seconds(39.6);
    EXPECT_TRUE(b->isBlock);
    Seconds(0.4);  // 600 s after RewardBlock: that run opens it, cutting the player's lock short
    EXPECT_FALSE(b->isBlock);
}

TEST_F(BarrierTest, TheLockBaseAdvertsRewardLocksOnlyTheOwnBase) {
    Barrier* own = Make(false);
    Barrier* other = Make(true);
    Seconds(61);
    ASSERT_FALSE(own->isBlock);
    // A cycling barrier may be open or locked at this moment, so its state is noted instead of
    // assumed and only has to stay the same.
    bool otherWasLocked = other->isBlock;
    Ads::rewardBlockEvent->Raise();  // what a watched "lock base" advert grants
    EXPECT_TRUE(own->isBlock);
    EXPECT_EQ(own->duration, Barrier::kRewardSeconds);
    EXPECT_EQ(other->isBlock, otherWasLocked);
    scene.reset();  // a destroyed barrier no longer listens
    // There is nothing to expect here: a handler still subscribed would run on a destroyed
    // barrier, so getting through the call is the check.
    Ads::rewardBlockEvent->Raise();
}

TEST_F(BarrierTest, CyclingLocksWithShortOpenWindowsAndSwitchesCapsules) {
    Barrier* b = Make(true);
    std::vector<double> openWindows;
    double t = 0, openedAt = -1;
    // Starts as locked on purpose. With false, the first locked frame would look like the end of a
    // window opened at -1, and 0.1 - (-1) = 1.1 s would pass as a one-second window.
    bool was = true;
    for (int i = 0; i < 4 * 630; ++i) {  // four cycles and a bit, in 0.1 s frames
        scene->Step(0.1);
        t += 0.1;
        if (b->isBlock) {
            EXPECT_FALSE(guard->enabled());
            EXPECT_TRUE(playerCollider->enabled());  // the player's capsule is not in its hierarchy
        } else {
            EXPECT_TRUE(guard->enabled());
        }
        if (!b->isBlock && was) openedAt = t;
        // A window runs from the first open frame to the first locked one, so it is known only to
        // about a frame.
        if (b->isBlock && !was) openWindows.push_back(t - openedAt);
        was = b->isBlock;
    }
    ASSERT_GE(openWindows.size(), 3u);
    bool sawOne = false, sawTwo = false;
    for (double w : openWindows) {
        // A tolerance of 0.15 s allows one 0.1 s frame of error and still keeps the two lengths
        // well apart.
        EXPECT_TRUE(std::fabs(w - 1.0) < 0.15 || std::fabs(w - 2.0) < 0.15) << w;
        sawOne |= std::fabs(w - 1.0) < 0.15;
        sawTwo |= std::fabs(w - 2.0) < 0.15;
    }
    EXPECT_TRUE(sawOne && sawTwo);
}

TEST_F(BarrierTest, CyclingLockThrowsThePlayerOutAndDestroysTheCarriedUnit) {
    Barrier* b = Make(true);
    // Up to 70 s, longer than the first 60 s lock. The limit keeps a barrier that never opens from
    // hanging the test; the later checks then fail instead.
    auto wait_open = [&] {
        for (int i = 0; i < 700 && b->isBlock; ++i) scene->Step(0.1);
    };
    // Up to 5 s, more than the longest open window of 2 s.
    auto wait_locked = [&] {
        for (int i = 0; i < 50 && !b->isBlock; ++i) scene->Step(0.1);
    };
    // Inside with a unit: moved to DepartPoint, the unit destroyed.
    wait_open();
    // A Ref turns false once its object is destroyed, which a raw pointer could not tell.
    Ref<GameObject> loot(scene->CreateGameObject("Loot", drag->transform()));
    // The player's body is still at the origin, so finding it at x = 50 later can only come from
    // the throw-out.
    b->OnTriggerEnter(*playerCollider);
    wait_locked();
    scene->Step(0.1);
    EXPECT_FALSE(loot);
    EXPECT_NEAR(player->GetComponent<Rigidbody>()->position().z, -8.0f, 1e-4f);
    EXPECT_NEAR(player->GetComponent<Rigidbody>()->position().x, 50.0f, 1e-4f);
    // Inside with nothing: only moved.
    player->GetComponent<Rigidbody>()->SetPosition({50, 0, 0});
    // No exit has been reported since the first throw, so the barrier still counts the player as
    // inside and throws them out again.
    wait_open();
    wait_locked();
    scene->Step(0.1);
    EXPECT_NEAR(player->GetComponent<Rigidbody>()->position().z, -8.0f, 1e-4f);
    // Left before the lock: keeps the unit.
    b->OnTriggerExit(*playerCollider);
    wait_open();
    Ref<GameObject> kept(scene->CreateGameObject("Kept", drag->transform()));
    // Put back at the origin so that a wrong throw-out would show as x = 50.
    player->GetComponent<Rigidbody>()->SetPosition({0, 0, 0});
    wait_locked();
    scene->Step(0.1);
    EXPECT_TRUE(kept);
    EXPECT_NEAR(player->GetComponent<Rigidbody>()->position().x, 0.0f, 1e-4f);
}

TEST_F(BarrierTest, UnitsShownDuringTheFirstLockAreLockedToo) {
    // The spots show their units after the barrier's first lock began; those must not be selectable.
    Barrier* b = Make(true);
    std::vector<CapsuleCollider*> units;
    // At six shows in ten, eight spots all staying empty has a chance of about 0.4^8, or 0.0007.
    for (int s = 0; s < 8; ++s) {
        auto* spot = scene->CreateGameObject("Spot" + std::to_string(s), b->transform());
        spot->AddComponent<SpawnStealObject>();
        for (int u = 0; u < 2; ++u) {
            auto* unit = scene->CreateGameObject("Unit", spot->transform());
            unit->SetActive(false);
            // Colliders of hidden units are collected too, since which ones get shown is decided
            // only in the first frame; the checks skip those still inactive.
            units.push_back(unit->AddComponent<CapsuleCollider>());
        }
    }
    Seconds(0.1);
    ASSERT_TRUE(b->isBlock);
    int shown = 0;
    for (CapsuleCollider* c : units) {
        if (!c->gameObject()->activeInHierarchy()) continue;
        ++shown;
        EXPECT_FALSE(c->enabled()) << "a unit shown under the lock can be taken";
    }
    ASSERT_GT(shown, 0) << "no spot showed a unit; pick another seed";
    // This makes 60.1 s in all, which falls inside the open window, as that lasts at least one
    // second.
    Seconds(60);  // the lock ends: they open with the rest
    ASSERT_FALSE(b->isBlock);
    for (CapsuleCollider* c : units) {
        if (c->gameObject()->activeInHierarchy()) {
            EXPECT_TRUE(c->enabled());
        }
    }
}
