// The playground of the shipped scene asks for every move the character has: a walkable 30-degree ramp,
// ledges for a jump and for a jump with the air jump, ladders, a crouch-only passage, a 50-degree slope
// that is too steep.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "GameSession.h"
#include "engine/physics/Rigidbody.h"
#include "game/controller/PlayerStateMachine.h"
#include "game/controller/state_machine/StateTypeName.h"

using namespace engine;
using scenario::GameSession;

namespace {

// Each test gets a fixture, and so a session, of its own; the cases looped inside one test share
// that session, so each begins with a teleport.
class Course : public ::testing::Test {
protected:
    void SetUp() override { game.Start(); }
    void TearDown() override {
        // Read after the test body, so an error logged at any moment fails a test whose own
        // expectations held.
        for (const LogMessage& m : game.log.Messages()) EXPECT_NE(m.level, LogLevel::Error) << m.text;
    }

    // Moves the transform and the body together so that the two agree, drops the speed left from
    // the last case, then runs 0.3 s to let the player settle.
    void Teleport(const Vector3& p) {
        GameObject& player = game.Player();
        player.transform()->SetPosition(p);
        auto* body = player.GetComponent<Rigidbody>();
        body->SetPosition(p);
        body->SetVelocity(Vector3(0.0f));
        game.Run(0.3);
    }
    // Dereferencing inside typeid gives the class of the state actually running, not the pointer's
    // declared type.
    std::string State() {
        auto* machine = game.Player().GetComponent<game::PlayerStateMachine>();
        auto* state = machine->CurrentState();
        return state ? game::DemangledClassName(typeid(*state)) : "none";
    }
    float Y() { return game.PlayerPosition().y; }

    GameSession game;
};

TEST_F(Course, UpTheRampOntoTheDeckAndOffItsEdge) {
    Teleport({-14, 0, 12});
    game.WalkTo({-14, 0, 20}, 8);
    EXPECT_NEAR(Y(), 2.0f, 0.15f) << "the 30-degree ramp leads up to the deck";
    game.WalkTo({-14, 0, 25}, 4);
    // Time for the 2 m fall to end before the height is read.
    game.Run(1.0);
    EXPECT_NEAR(Y(), 0.0f, 0.1f) << "walked off the deck's far edge";
}

TEST_F(Course, AJumpReachesTheLowLedgeAndTheAirJumpTheHighOne) {
    struct Case {
        const char* wall;
        float x, top;
        bool airJump;
    } cases[] = {{"LowLedge", -4, 2.5f, false}, {"HighLedge", 2, 3.6f, true}};
    for (const Case& c : cases) {
        Teleport({c.x, 0, 15.6f});
        game.Stick({0, 1});
        game.Run(0.1);
        game.Click("MainCanvas/Controls/JumpButton");
        game.Run(0.45);
        if (c.airJump) game.Click("MainCanvas/Controls/JumpButton");
        // Polled frame by frame, since a grab can be over before a fixed wait ends; the stick
        // stays forward until the climb is done.
        bool grabbed = game.RunUntil([&] { return State() == "LedgeGrabState"; }, 1.5);
        EXPECT_TRUE(grabbed) << c.wall;
        game.Run(1.5);
        game.Stick({0, 0});
        game.Run(0.3);
        EXPECT_NEAR(Y(), c.top, 0.15f) << c.wall;
        EXPECT_EQ(State(), "WalkState") << c.wall;
    }
    // Without the air jump the high ledge stays out of reach.
    Teleport({2, 0, 15.6f});
    game.Stick({0, 1});
    game.Run(0.1);
    game.Click("MainCanvas/Controls/JumpButton");
    game.Run(2.0);
    game.Stick({0, 0});
    EXPECT_LT(Y(), 0.2f);
}

TEST_F(Course, LaddersLeadUpTheTowerAndTheHighLedge) {
    struct Case {
        const char* ladder;
        Vector3 start;
        Vector2 push;
        float top;
    } cases[] = {{"TowerLadder", {10, 0, 16}, {0, 1}, 4.0f},
                 {"LedgeLadder", {-1.5f, 0, 18.5f}, {1, 0}, 3.6f}};
    for (const Case& c : cases) {
        // Teleport runs the game for 0.3 s, and a stick still pushed would walk the player off the
        // start.
        game.Stick({0, 0});
        Teleport(c.start);
        game.Stick(c.push);
        EXPECT_TRUE(game.RunUntil([&] { return State() == "LadderState"; }, 3)) << c.ladder;
        // Leaving the ladder could also mean falling off it; the height checked below tells the
        // two apart.
        EXPECT_TRUE(game.RunUntil([&] { return State() != "LadderState"; }, 6))
            << c.ladder << " at " << game.PlayerPosition().x << ", " << Y() << ", "
            << game.PlayerPosition().z;
        // Out of the top of the volume, still pushing: over the edge and onto the platform.
        EXPECT_TRUE(game.RunUntil([&] { return State() == "WalkState"; }, 3)) << c.ladder;
        game.Stick({0, 0});
        game.Run(0.3);
        EXPECT_NEAR(Y(), c.top, 0.15f) << c.ladder << " ends on top";
    }
}

TEST_F(Course, TheLowPassageNeedsACrouch) {
    Teleport({20, 0, 14});
    game.WalkTo({20, 0, 22}, 4);
    EXPECT_LT(game.PlayerPosition().z, 17.5f) << "walked under the 1.4 m roof standing up";
    game.Click("MainCanvas/Controls/CrouchButton");
    // Goes on from where the standing walk was stopped, so one click has to keep the player
    // crouched the whole way.
    game.WalkTo({20, 0, 22}, 8);
    EXPECT_GT(game.PlayerPosition().z, 21.0f) << "a crouch gets through the passage";
}

TEST_F(Course, TheFiftyDegreeSlopeIsTooSteepToClimb) {
    Teleport({-24, 0, 14.5f});
    game.WalkTo({-24, 0, 21}, 5);
    // Judged only at the end, so a short scramble is allowed: at 50 degrees, 1 m up is about 0.84
    // m along the ground.
    EXPECT_LT(Y(), 1.0f);
}

}  // namespace
