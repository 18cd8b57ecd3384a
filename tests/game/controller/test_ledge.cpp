// Ledges: a standing jump beside the 2 m wall grabs its top and climbs onto it on the fixed path; a wall
// under a low ceiling, a wall that goes on upwards and a trigger-only "wall" are not ledges.
#include <gtest/gtest.h>

#include "ControllerWorld.h"
#include "game/controller/AnimatorFields.h"
#include "game/controller/states/FallState.h"
#include "game/controller/states/JumpState.h"
#include "game/controller/states/LedgeGrabState.h"
#include "game/controller/states/WalkState.h"

using namespace controllertest;
using engine::Vector3;

namespace {

// The wall's face is at z = 1 and its top at y = 2; the player stands 0.1 m from the face.
const Vector3 kBesideTheWall(0, 0, 0.4f);
// The top 0.8 m ahead, lifted 0.1.
const Vector3 kLedgePoint(0, 2.1f, 1.2f);

void ExpectNear(const Vector3& a, const Vector3& b, float tolerance, const char* what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

TEST(Ledge, AJumpBesideTheWallGrabsItAndClimbsOntoTheTopInOneSecond) {
    ControllerWorld w("Wall", "skins3");
    w.Place(kBesideTheWall);
    w.SetCamera(0, 0);
    w.Step(3);
    w.Click("JumpButton");
    Vector3 start(0.0f);
    for (int i = 0; i < 10 && !w.Is<game::LedgeGrabState>(); ++i) {
        start = w.position();
        w.Step();
    }
    ASSERT_TRUE(w.Is<game::LedgeGrabState>());
    EXPECT_EQ(w.StateLog()[w.StateLog().size() - 2], "JumpState");
    EXPECT_FALSE(w.body().useGravity);
    EXPECT_EQ(w.player().Animator()->currentState(), "Climb");
    // Input is ignored during the climb.
    w.Stick({1, 0});
    w.Click("JumpButton");
    w.Click("CrouchButton");
    // The entry frame's late update is the climb's first 0.02 s: after n more frames, n + 1 of them.
    w.Step(19);  // 0.4 s: half way along the first phase
    ExpectNear(w.position(), start + (kLedgePoint - start) * 0.5f, 1e-3f, "at 0.4 s");
    w.Step(19);  // 0.78 s
    ExpectNear(w.position(), start + (kLedgePoint - start) * (0.78f / 0.8f), 1e-3f, "at 0.78 s");
    w.Step(2);  // 0.82 s: on the ledge point, then holding still
    ExpectNear(w.position(), kLedgePoint, 1e-4f, "at 0.82 s");
    w.Step(8);  // 0.98 s
    EXPECT_TRUE(w.Is<game::LedgeGrabState>());
    ExpectNear(w.position(), kLedgePoint, 1e-4f, "at 0.98 s");
    w.Stick({0, 0});
    // 1 s is complete at the 50th late frame (or the 51st, as float time adds up); the next step walks,
    // and walking stands on the top itself, not on the ledge point a tenth above it.
    ASSERT_TRUE(w.StepUntil([&] { return w.Is<game::WalkState>(); }, 3)) << w.State();
    EXPECT_FALSE(w.body().useGravity);  // the walking state turns it off again
    const Vector3 onTop = kLedgePoint - Vector3(0, 0.1f, 0);
    ExpectNear(w.position(), onTop, 0.01f, "on the first walking step");
    w.Step(25);
    ExpectNear(w.position(), onTop, 1e-3f, "standing on top");
    EXPECT_TRUE(w.player().SurfaceTracker().IsGrounded());
}

TEST(Ledge, WithNoGroundAtTheEndOfTheClimbItFallsWithTheAirJumpLeft) {
    ControllerWorld w("Wall", "skins3");
    w.Place(kBesideTheWall);
    w.SetCamera(0, 0);
    w.Step(3);
    w.Click("JumpButton");
    ASSERT_TRUE(w.StepUntil([&] { return w.Is<game::LedgeGrabState>(); }, 10));
    w.Step(10);
    w.scene().Destroy(&w.Find("Wall"));  // the ledge is gone before the climb ends
    w.Step(30);
    ASSERT_TRUE(w.StepUntil([&] { return !w.Is<game::LedgeGrabState>(); }, 20));
    EXPECT_TRUE(w.Is<game::FallState>());
    EXPECT_TRUE(w.body().useGravity);
    EXPECT_FALSE(w.player().Animator()->GetBool(game::AnimatorFields::IsGrounded));
    w.Click("JumpButton");
    EXPECT_GT(w.velocity().y, 4.0f);
}

TEST(Ledge, NoGrabUnderALowCeilingWhenTheWallGoesOnOrOnATriggerOnlyLedge) {
    for (const char* scene : {"WallUnderCeiling", "TallWall", "TriggerLedge"}) {
        SCOPED_TRACE(scene);
        ControllerWorld w(scene);
        w.Place(kBesideTheWall);
        w.SetCamera(0, 0);
        w.Step(3);
        w.Click("JumpButton");
        w.Step();
        ASSERT_TRUE(w.Is<game::JumpState>());
        ASSERT_TRUE(w.StepUntil([&] { return w.Is<game::WalkState>(); }, 100));
        for (const std::string& s : w.StateLog()) EXPECT_NE(s, "LedgeGrabState");
        EXPECT_NEAR(w.position().y, 0.0f, 0.05f);
    }
}

TEST(Ledge, CheckLedgeGrabLeavesTheZeroPointWhenThereIsNone) {
    ControllerWorld w("Floor");
    w.Step(2);
    Vector3 point(5, 5, 5);
    EXPECT_FALSE(w.player().CheckLedgeGrab(point));
    EXPECT_EQ(point, Vector3(0.0f));
}

struct SlowFrames {
    double frame;    // wall-clock length of each frame
    float perFrame;  // climb time each late frame adds (frames are cut to 1/3 s)
};

TEST(Ledge, AtALowFrameRateTheClimbFollowsTheClockNotTheFrames) {
    const SlowFrames cases[] = {{0.5, 1.0f / 3.0f}, {0.25, 0.25f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "frames of " << c.frame << " s");
        ControllerWorld w("Wall");
        w.Place(kBesideTheWall);
        w.SetCamera(0, 0);
        w.Step(3);
        w.Click("JumpButton");
        w.scene().Step(0.02);  // the jump's first step: the ledge is found there
        ASSERT_TRUE(w.Is<game::JumpState>());
        Vector3 start = w.position();
        float t = 0.0f;
        for (int frame = 0; frame < 8 && t < 1.0f; ++frame) {
            w.scene().Step(c.frame);
            t += c.perFrame;
            if (t < 1.0f - 1e-4f) {
                ASSERT_TRUE(w.Is<game::LedgeGrabState>());
                float a = std::min(t / 0.8f, 1.0f);
                ExpectNear(w.position(), start + (kLedgePoint - start) * a, 1e-3f, "during the climb");
            }
        }
        // The frame that completes the climb puts the character on the ledge point and requests walking.
        ExpectNear(w.position(), kLedgePoint, 1e-4f, "at the end");
        w.scene().Step(0.02);
        EXPECT_TRUE(w.Is<game::WalkState>()) << w.State();
    }
}

}  // namespace
