// Ladders: the fixture's volume stands in front of a 3 m platform, its forward axis (+z) into the ladder.
// The player stands in the volume, 0.03 m from the platform's face.
#include <gtest/gtest.h>

#include "ControllerWorld.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "game/controller/AnimatorFields.h"
#include "game/controller/Ladder.h"
#include "game/controller/LadderInteractionsHandler.h"
#include "game/controller/states/CrouchState.h"
#include "game/controller/states/FallState.h"
#include "game/controller/states/FallWithoutJumpState.h"
#include "game/controller/states/JumpState.h"
#include "game/controller/states/LadderState.h"
#include "game/controller/states/WalkState.h"

using namespace controllertest;
using engine::Vector2;
using engine::Vector3;

namespace {

const Vector3 kInTheVolume(0, 0, 0.45f);

engine::GameObject* AddBox(ControllerWorld& w, const char* name, Vector3 position, Vector3 size,
                           bool trigger) {
    engine::GameObject* go = w.scene().CreateGameObject(name);
    go->transform()->SetPosition(position);
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->size = size;
    box->isTrigger = trigger;
    return go;
}

// Stands in the volume and pushes into the ladder until climbing.
void StartClimbing(ControllerWorld& w) {
    w.Place(kInTheVolume);
    w.SetCamera(0, 0);
    w.Step(3);
    w.Stick({0, 1});
    w.Step(2);
    ASSERT_TRUE(w.Is<game::LadderState>());
}

TEST(Ladder, HandsOverOnlyWithAPushOfMoreThanATenthAndAHalfIntoTheLadder) {
    struct Case {
        Vector2 stick;
        bool climbs;
    } cases[] = {
        {{0, 1}, true},     {{0, 0.16f}, true},      {{0.5f, 0.5f}, true}, {{0, 0.15f}, false},
        {{0, 0.1f}, false}, {{1, 0}, false},         {{-1, 0}, false},     {{0, -1}, false},
        {{0, 0}, false},    {{0.99f, 0.14f}, false},
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << "stick " << c.stick.x << ", " << c.stick.y);
        ControllerWorld w("Ladder");
        w.Place(kInTheVolume);
        w.SetCamera(0, 0);
        w.Step(3);
        ASSERT_NE(w.player().LadderInteractionsHandler().EnteredLadder(), nullptr);
        w.Stick(c.stick);
        w.Step(10);
        EXPECT_EQ(w.Is<game::LadderState>(), c.climbs);
    }
}

TEST(Ladder, CrouchingAndJumpingStatesHandOverToo) {
    // Crouched: the capsule stands up again on the way out.
    {
        ControllerWorld w("Ladder");
        w.Place(kInTheVolume);
        w.SetCamera(0, 0);
        w.Step(3);
        w.Click("CrouchButton");
        w.Step(2);
        ASSERT_TRUE(w.Is<game::CrouchState>());
        w.Stick({0, 1});
        w.Step(2);
        EXPECT_TRUE(w.Is<game::LadderState>());
        EXPECT_FLOAT_EQ(w.player().Collider()->height, 2.0f);
    }
    // In the air: a jump in front of the ladder, then a push into it, grabs it at once.
    {
        ControllerWorld w("Ladder");
        w.Place(kInTheVolume);
        w.SetCamera(0, 0);
        w.Step(3);
        w.Click("JumpButton");
        w.Step(5);
        ASSERT_TRUE(w.Is<game::JumpState>());
        w.Stick({0, 1});
        w.Step(2);
        EXPECT_TRUE(w.Is<game::LadderState>());
        EXPECT_FALSE(w.body().useGravity);
        EXPECT_NEAR(w.velocity().y, 1.0f, 1e-4f);
    }
}

TEST(Ladder, TheHandOverFollowsTheCameraNotTheScreen) {
    ControllerWorld w("Ladder");
    w.Place(kInTheVolume);
    w.SetCamera(90, 20);  // looking along +x
    w.Step(3);
    w.Stick({-1, 0});  // left of that camera is +z, into the ladder
    w.Step(2);
    EXPECT_TRUE(w.Is<game::LadderState>());
}

TEST(Ladder, ClimbsUpDownAndHoldsStillFacingTheLadder) {
    ControllerWorld w("Ladder", "skins3");
    StartClimbing(w);
    engine::Animator* a = w.player().Animator();
    EXPECT_TRUE(a->GetBool(game::AnimatorFields::IsClimbing));
    EXPECT_FALSE(w.body().useGravity);
    EXPECT_NEAR(glm::dot(w.playerTransform().forward(), Vector3(0, 0, 1)), 1.0f, 1e-5f);
    float z = w.position().z;
    w.Step(25);
    EXPECT_NEAR(w.velocity().y, 1.0f, 1e-4f);  // ClimbingLadderSpeed at full stick
    EXPECT_NEAR(w.velocity().x, 0.0f, 1e-5f);
    EXPECT_NEAR(w.velocity().z, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(a->GetFloat(game::AnimatorFields::Velocity), 1.0f);
    float y = w.position().y;
    EXPECT_GT(y, 0.5f);
    EXPECT_NEAR(w.position().z, z, 1e-3f);  // no horizontal movement, no snapping
    // Half a push climbs at half the speed.
    w.Stick({0, 0.5f});
    w.Step(5);
    EXPECT_NEAR(w.velocity().y, 0.5f, 1e-4f);
    // Released: hangs still.
    w.Stick({0, 0});
    w.Step(2);
    y = w.position().y;
    w.Step(30);
    EXPECT_NEAR(w.position().y, y, 1e-4f);
    EXPECT_NEAR(engine::math::Magnitude(w.velocity()), 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(a->GetFloat(game::AnimatorFields::Velocity), 0.0f);
    EXPECT_TRUE(w.Is<game::LadderState>());
    // Any push that is not into the ladder climbs down: away, sideways.
    for (Vector2 stick : {Vector2(0, -1), Vector2(1, 0)}) {
        w.Stick(stick);
        w.Step(3);
        EXPECT_NEAR(w.velocity().y, -1.0f, 1e-4f);
        EXPECT_FLOAT_EQ(a->GetFloat(game::AnimatorFields::Velocity), -1.0f);
    }
    // Down onto the floor, which is not part of a ladder: walking again.
    w.Stick({0, -1});
    ASSERT_TRUE(w.StepUntil([&] { return !w.Is<game::LadderState>(); }, 200));
    EXPECT_TRUE(w.Is<game::WalkState>());
    EXPECT_FALSE(a->GetBool(game::AnimatorFields::IsClimbing));
    EXPECT_NEAR(w.position().y, 0.0f, 0.1f);
}

TEST(Ladder, StopsUnderACeilingAndGoesOnWhenItIsGone) {
    ControllerWorld w("Ladder");
    // 2.6 m up over the foot of the ladder: the climb must stop where the head is 0.15 below it.
    engine::GameObject* ceiling = AddBox(w, "Ceiling", {0, 2.7f, -0.5f}, {2, 0.2f, 2.8f}, false);
    StartClimbing(w);
    w.Step(150);
    EXPECT_TRUE(w.Is<game::LadderState>());
    EXPECT_NEAR(w.velocity().y, 0.0f, 1e-4f);
    // Stopped when the ray from 0.05 above the feet, capsule height + 0.1 long, reached the ceiling.
    EXPECT_NEAR(w.position().y, 2.6f - 2.15f, 0.03f);
    w.scene().Destroy(ceiling);
    w.Step(5);
    EXPECT_NEAR(w.velocity().y, 1.0f, 1e-4f);
}

TEST(Ladder, AtTheTopItLeavesTheLadderAndWalksOntoThePlatform) {
    ControllerWorld w("Ladder");
    StartClimbing(w);
    int exits = 0;
    w.player().LadderInteractionsHandler().LadderExited.Subscribe([&](engine::Collider*) { ++exits; });
    ASSERT_TRUE(w.StepUntil([&] { return exits > 0; }, 300));
    EXPECT_NEAR(w.position().y, 3.0f, 0.05f);  // out of the top of the volume
    w.Step();
    // The feet are beside the platform's top, not over it: the ground cast finds nothing yet.
    EXPECT_TRUE(w.Is<game::FallState>());
    // Holding the push, the player steps onto the platform and walks.
    ASSERT_TRUE(w.StepUntil([&] { return w.Is<game::WalkState>() && w.position().z > 1.2f; }, 100));
    w.Step(20);
    EXPECT_TRUE(w.Is<game::WalkState>());
    EXPECT_TRUE(w.player().SurfaceTracker().IsGrounded());
    EXPECT_NEAR(w.position().y, 3.05f, 0.1f);
    EXPECT_EQ(w.player().LadderInteractionsHandler().EnteredLadder(), nullptr);
}

TEST(Ladder, JumpingOffMidClimbFallsWithTheAirJumpLeft) {
    ControllerWorld w("Ladder");
    StartClimbing(w);
    w.Step(25);  // half a metre up (higher, falling past the platform's top would grab it as a ledge)
    // Let go of the stick first: a push into the ladder would hand straight back over to climbing.
    w.Stick({0, 0});
    w.Step();
    w.Click("JumpButton");
    EXPECT_NEAR(w.velocity().y, 0.0f, 1e-4f);  // not launched
    w.Step();
    EXPECT_TRUE(w.Is<game::FallState>());
    EXPECT_TRUE(w.body().useGravity);
    w.Step(3);
    EXPECT_LT(w.velocity().y, 0.0f);
    w.Click("JumpButton");  // the air jump
    EXPECT_GT(w.velocity().y, 4.0f);
    w.Step();
    EXPECT_TRUE(w.Is<game::FallWithoutJumpState>());
}

TEST(Ladder, OnTheGroundTheJumpButtonReturnsToWalking) {
    ControllerWorld w("Ladder");
    StartClimbing(w);
    w.Stick({0, -1});  // presses into the floor: stays on the ladder
    w.Step(20);
    EXPECT_TRUE(w.Is<game::LadderState>());
    EXPECT_TRUE(w.player().SurfaceTracker().IsGrounded());
    w.Click("JumpButton");
    w.Step();
    EXPECT_TRUE(w.Is<game::WalkState>());
}

TEST(Ladder, ClimbingDownOntoAStepThatIsPartOfALadderGoesOn) {
    ControllerWorld w("Ladder");
    engine::GameObject* step = AddBox(w, "Rung", {0, 0.25f, 0.45f}, {0.6f, 0.1f, 0.6f}, false);
    step->AddComponent<game::Ladder>();
    w.Place({0, 0.3f, 0.45f});  // standing on the rung
    w.SetCamera(0, 0);
    w.Step(3);
    w.Stick({0, 1});
    w.Step(30);  // up, off the rung
    ASSERT_TRUE(w.Is<game::LadderState>());
    ASSERT_FALSE(w.player().SurfaceTracker().IsGrounded());
    w.Stick({0, -1});
    ASSERT_TRUE(w.StepUntil([&] { return w.player().SurfaceTracker().IsGrounded(); }, 100));
    w.Step(5);
    EXPECT_TRUE(w.Is<game::LadderState>());
}

TEST(Ladder, AVolumeLeftWhileTheClimbIsPendingIsNotClimbed) {
    // The exit message arrives in the physics step that requested the climb, before the switch is
    // applied; on the ground and in the air the player must not be left hanging on no ladder.
    for (bool airborne : {false, true}) {
        SCOPED_TRACE(airborne ? "in the air" : "on the ground");
        ControllerWorld w("Ladder");
        w.Place(kInTheVolume);
        w.SetCamera(0, 0);
        w.Step(3);
        if (airborne) {
            w.Click("JumpButton");
            w.Step(5);
            ASSERT_TRUE(w.Is<game::JumpState>());
        }
        game::LadderInteractionsHandler& relay = w.player().LadderInteractionsHandler();
        engine::Collider* ladder = relay.EnteredLadder();
        ASSERT_NE(ladder, nullptr);
        w.Stick({0, 1});
        ASSERT_TRUE(w.StepUntil(
            [&] { return w.player().PendingState() == w.player().GetState<game::LadderState>(); }, 5));
        relay.OnLadderExited(ladder);
        w.Stick({0, 0});
        w.Step(3);
        EXPECT_FALSE(w.Is<game::LadderState>());
        EXPECT_EQ(w.Is<game::WalkState>(), !airborne);
        EXPECT_EQ(w.Is<game::FallState>(), airborne);
        EXPECT_EQ(w.body().useGravity, airborne);
    }
}

TEST(Ladder, ABotPassingTheVolumeChangesNothing) {
    ControllerWorld w("Ladder");
    w.Place({5, 0, 0});  // the player is elsewhere
    engine::GameObject* bot = w.scene().CreateGameObject("Bot");
    bot->transform()->SetPosition({-3, 0.1f, 0.4f});
    auto* body = bot->AddComponent<engine::Rigidbody>();
    body->useGravity = false;
    body->freezeRotation = true;
    auto* capsule = bot->AddComponent<engine::CapsuleCollider>();
    capsule->center = Vector3(0, 1, 0);
    int events = 0;
    w.Step();
    w.player().LadderInteractionsHandler().LadderEntered.Subscribe([&](engine::Collider*) { ++events; });
    w.player().LadderInteractionsHandler().LadderExited.Subscribe([&](engine::Collider*) { ++events; });
    for (int i = 0; i < 150; ++i) {
        body->SetVelocity({2, 0, 0});
        w.Step();
    }
    EXPECT_GT(bot->transform()->position().x, 2.0f);  // it went through
    EXPECT_EQ(events, 0);
    EXPECT_EQ(w.player().LadderInteractionsHandler().EnteredLadder(), nullptr);
    EXPECT_TRUE(w.Is<game::WalkState>());
}

TEST(LadderRelay, KeepsTheLastEnteredLadderAndForgetsItOnlyOnItsOwnExit) {
    ControllerWorld w("Floor");
    auto* a = AddBox(w, "A", {0, -20, 0}, {1, 1, 1}, true)->GetComponent<engine::BoxCollider>();
    auto* b = AddBox(w, "B", {0, -30, 0}, {1, 1, 1}, true)->GetComponent<engine::BoxCollider>();
    w.Step();
    game::LadderInteractionsHandler& relay = w.player().LadderInteractionsHandler();
    std::vector<std::string> events;
    relay.LadderEntered.Subscribe([&](engine::Collider* c) { events.push_back("enter " + c->name()); });
    relay.LadderExited.Subscribe([&](engine::Collider* c) { events.push_back("exit " + c->name()); });
    relay.OnLadderEntered(a);
    relay.OnLadderExited(a);
    EXPECT_EQ(relay.EnteredLadder(), nullptr);
    relay.OnLadderEntered(a);
    relay.OnLadderEntered(b);  // overlapping volumes: B replaces A without an exit
    relay.OnLadderExited(a);   // not the remembered one: ignored
    EXPECT_EQ(relay.EnteredLadder(), b);
    relay.OnLadderExited(b);
    EXPECT_EQ(relay.EnteredLadder(), nullptr);  // although still inside A
    std::vector<std::string> want = {"enter A", "exit A", "enter A", "enter B", "exit B"};
    EXPECT_EQ(events, want);
}

TEST(LadderRelay, OverlappingVolumesInTheWorld) {
    // A long ladder volume A with a short one B inside it; the player walks through both, across their
    // forward axes (so it never climbs). Leaving B forgets the ladder although the player is still in A.
    ControllerWorld w("Floor");
    // Turned to face +x, so their local x runs along the world's z.
    engine::GameObject* a = AddBox(w, "A", {0, 1.5f, 3}, {6, 3, 1}, true);
    a->AddComponent<game::Ladder>();
    engine::GameObject* b = AddBox(w, "B", {0, 1.5f, 2}, {1, 3, 1}, true);
    b->AddComponent<game::Ladder>();
    a->transform()->SetRotation(engine::math::Euler(0, 90, 0));  // forward +x
    b->transform()->SetRotation(engine::math::Euler(0, 90, 0));
    w.Place({0, 0, -1.5f});
    w.SetCamera(0, 0);
    w.Step(2);
    game::LadderInteractionsHandler& relay = w.player().LadderInteractionsHandler();
    auto* boxA = a->GetComponent<engine::BoxCollider>();
    auto* boxB = b->GetComponent<engine::BoxCollider>();
    std::vector<std::string> seen;
    auto note = [&] {
        engine::Collider* c = relay.EnteredLadder();
        std::string now = c == boxA ? "A" : c == boxB ? "B" : "-";
        if (seen.empty() || seen.back() != now) seen.push_back(now);
    };
    w.Stick({0, 1});
    for (int i = 0; i < 400 && w.position().z < 4.0f; ++i) {
        w.Step();
        note();
    }
    EXPECT_TRUE(w.Is<game::WalkState>());
    std::vector<std::string> want = {"-", "A", "B", "-"};
    EXPECT_EQ(seen, want);
}

}  // namespace
