// Walking on the fixture floor and ramps with the tuning defaults: camera-relative ground speed, slope
// following, instant facing, the run toggle, and the ground tracker's verdicts and edge-triggered events.
#include <gtest/gtest.h>

#include <cmath>

#include "ControllerWorld.h"
#include "game/GameModule.h"
#include "game/controller/AnimatorFields.h"
#include "game/controller/InputPlayer.h"
#include "game/controller/states/CoyoteState.h"
#include "game/controller/states/CrouchState.h"
#include "game/controller/states/JumpState.h"
#include "game/controller/states/WalkState.h"
#include "support/TestSupport.h"

using namespace controllertest;
using engine::Vector2;
using engine::Vector3;

namespace {

float Horizontal(const Vector3& v) {
    return std::sqrt(v.x * v.x + v.z * v.z);
}

TEST(Walking, TheFirstStepEntersWalkingOnTheGroundWithGravityOff) {
    ControllerWorld w("Floor");
    int found = 0, missed = 0;
    w.Step();  // the player starts during the first frame, then its first physics step runs
    w.player().SurfaceTracker().GroundFound.Subscribe([&] { ++found; });
    w.player().SurfaceTracker().GroundMissed.Subscribe([&] { ++missed; });
    EXPECT_TRUE(w.Is<game::WalkState>());
    EXPECT_TRUE(w.player().SurfaceTracker().IsGrounded());
    EXPECT_FALSE(w.body().useGravity);
    w.Step(50);
    EXPECT_EQ(found, 0);  // raised once, at the first cast; nothing while standing
    EXPECT_EQ(missed, 0);
    EXPECT_NEAR(w.position().y, 0.0f, 1e-3f);
}

struct CameraCase {
    float yaw, pitch;
    Vector2 stick;
};

TEST(Walking, GroundSpeedIsCurrentSpeedAtAnyCameraPitchAndFacingTurnsAtOnce) {
    const CameraCase cases[] = {
        {0, 0, {0, 1}},     {0, 60, {0, 1}},        {0, -30, {0, 1}},   {45, 60, {0, 1}},
        {-120, 30, {1, 0}}, {90, 80, {0.6f, 0.8f}}, {0, 60, {0, 0.5f}}, {200, 10, {-0.6f, -0.8f}},
    };
    for (const auto& c : cases) {
        ControllerWorld w("Floor");
        w.SetCamera(c.yaw, c.pitch);
        w.Step(2);
        w.Stick(c.stick);
        w.Step();
        Vector3 v = w.velocity();
        float speed = w.player().CurrentSpeed * engine::math::Magnitude(c.stick);
        SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << " pitch " << c.pitch);
        EXPECT_FLOAT_EQ(w.player().CurrentSpeed, 1.0f);  // WalkSpeed
        EXPECT_NEAR(Horizontal(v), speed, 1e-4f);
        EXPECT_NEAR(v.y, 0.0f, 1e-4f);
        // Along the camera's flattened axes.
        float yaw = c.yaw * engine::math::Deg2Rad;
        Vector3 right(std::cos(yaw), 0, -std::sin(yaw)), forward(std::sin(yaw), 0, std::cos(yaw));
        Vector3 want = (right * c.stick.x + forward * c.stick.y) * w.player().CurrentSpeed;
        EXPECT_NEAR(v.x, want.x, 1e-4f);
        EXPECT_NEAR(v.z, want.z, 1e-4f);
        // Facing: instantly along the motion, upright.
        Vector3 f = w.playerTransform().forward();
        EXPECT_NEAR(glm::dot(f, glm::normalize(want)), 1.0f, 1e-5f);
        EXPECT_NEAR(f.y, 0.0f, 1e-5f);
    }
}

TEST(Walking, ACameraLookingStraightDownGivesNoForwardMotionAndKeepsTheFacing) {
    ControllerWorld w("Floor");
    w.Place({0, 0, 0}, 30);
    w.SetCamera(0, 90);
    w.Step(2);
    w.Stick({0, 1});
    w.Step(3);
    EXPECT_NEAR(Horizontal(w.velocity()), 0.0f, 1e-5f);
    EXPECT_NEAR(w.playerTransform().eulerAngles().y, 30.0f, 1e-3f);
}

TEST(Walking, UpThe30DegreeRampTheVelocityHasTheFullSpeedAlongTheSlope) {
    ControllerWorld w("Ramp30");
    // On the ramp, 4 m up its surface, resting on it.
    w.Place({0, 2.0f + 0.08f, 2.0f + 4.0f * std::cos(30 * engine::math::Deg2Rad)});
    w.SetCamera(0, 0);
    w.Step(3);
    ASSERT_TRUE(w.Is<game::WalkState>());
    ASSERT_TRUE(w.player().SurfaceTracker().IsGrounded());
    EXPECT_NEAR(w.player().SurfaceTracker().GetSurfaceNormal().y, std::cos(30 * engine::math::Deg2Rad),
                1e-3f);
    w.Stick({0, 1});
    float y0 = w.position().y, z0 = w.position().z;
    for (int i = 0; i < 25; ++i) {
        w.Step();
        Vector3 v = w.velocity();
        ASSERT_NEAR(engine::math::Magnitude(v), 1.0f, 1e-3f) << "step " << i;
        ASSERT_NEAR(v.y, 0.5f, 1e-3f) << "step " << i;              // sin 30°
        ASSERT_NEAR(w.playerTransform().forward().y, 0.0f, 1e-5f);  // the facing stays horizontal
    }
    // Half a metre up: it really climbed, half a metre up for each horizontal 0.866.
    EXPECT_NEAR(w.position().y - y0, 0.25f, 0.02f);
    EXPECT_NEAR(w.position().z - z0, 0.433f, 0.02f);
    // And down the ramp at the same speed.
    w.Stick({0, -1});
    w.Step(3);
    EXPECT_NEAR(engine::math::Magnitude(w.velocity()), 1.0f, 1e-3f);
    EXPECT_NEAR(w.velocity().y, -0.5f, 1e-3f);
}

TEST(Walking, WalkingOntoThe50DegreeRampRaisesGroundMissedWhileTouchingIt) {
    ControllerWorld w("Ramp50");
    w.SetCamera(0, 0);
    w.Step(2);
    int missed = 0;
    engine::RaycastHit lastHit;
    w.player().SurfaceTracker().GroundMissed.Subscribe([&] {
        ++missed;
        lastHit = w.player().SurfaceTracker().Hit();
    });
    w.Stick({0, 1});
    ASSERT_TRUE(w.StepUntil([&] { return missed > 0; }, 200));
    EXPECT_EQ(missed, 1);
    // The sphere touched the slope: a hit, on the ramp, too steep.
    ASSERT_NE(lastHit.collider, nullptr);
    EXPECT_EQ(lastHit.collider->gameObject()->name(), "Ramp");
    EXPECT_NEAR(std::acos(lastHit.normal.y) * engine::math::Rad2Deg, 50.0f, 0.5f);
    w.Step();
    EXPECT_TRUE(w.Is<game::CoyoteState>());
}

TEST(Walking, GroundUpToATenthBelowTheFeetCounts) {
    struct Case {
        float height;
        bool grounded;
    } cases[] = {{0.0f, true}, {0.05f, true}, {0.09f, true}, {0.2f, false}, {0.5f, false}};
    for (auto c : cases) {
        ControllerWorld w("Floor");
        w.Place({0, c.height, 0});
        w.Step(3);
        EXPECT_EQ(w.player().SurfaceTracker().IsGrounded(), c.grounded) << c.height;
        // Placed in the air the player still walks, with gravity off: scenes place it on the ground. Ground
        // within the band holds the feet: they come down onto it.
        EXPECT_TRUE(w.Is<game::WalkState>());
        EXPECT_NEAR(w.position().y, c.grounded ? 0.0f : c.height, 1e-3f);
    }
}

TEST(Walking, PressedAgainstAFenceAndAtRestThePlayerStillStandsOnTheFloor) {
    // The ground cast runs down the fence's side, touching its top edge on the way: that is no ground.
    ControllerWorld w("Fence");
    w.Place({-5, 0, 0});
    w.SetCamera(0, 20);
    w.Stick({-1, 0});
    w.Step(200);
    EXPECT_NEAR(w.position().x, -7.2f + 0.5f, 0.01f) << "walked up against the fence";
    w.Stick({0, 0});
    w.Step(25);
    EXPECT_TRUE(w.Is<game::WalkState>()) << w.State();
    EXPECT_TRUE(w.player().SurfaceTracker().IsGrounded());
    EXPECT_NEAR(w.position().y, 0.0f, 1e-3f);
}

TEST(Walking, TheTrackerChangeRuleRaisesOnlyOnAChange) {
    ControllerWorld w("Floor");
    w.Step();
    game::SurfaceTracker& t = w.player().SurfaceTracker();
    int found = 0, missed = 0;
    t.GroundFound.Subscribe([&] { ++found; });
    t.GroundMissed.Subscribe([&] { ++missed; });
    t.SetIsGrounded(true);
    EXPECT_EQ(found + missed, 0);
    t.SetIsGrounded(false);
    t.SetIsGrounded(false);
    EXPECT_EQ(missed, 1);
    t.SetIsGrounded(true);
    EXPECT_EQ(found, 1);
}

TEST(RunToggle, ChangesTheSpeedAtOnceWhileWalkingAndInTheAir) {
    ControllerWorld w("Floor");
    w.SetCamera(0, 0);
    w.Step(2);
    w.Stick({0, 1});
    w.Step();
    EXPECT_NEAR(Horizontal(w.velocity()), 1.0f, 1e-4f);
    w.Click("RunButton");
    EXPECT_FLOAT_EQ(w.player().CurrentSpeed, 2.0f);  // at the click, no state change
    w.Step();
    EXPECT_NEAR(Horizontal(w.velocity()), 2.0f, 1e-4f);
    EXPECT_TRUE(w.Is<game::WalkState>());
    w.Click("RunButton");
    w.Step();
    EXPECT_NEAR(Horizontal(w.velocity()), 1.0f, 1e-4f);
    // In the air.
    w.Click("JumpButton");
    w.Step(3);
    ASSERT_TRUE(w.Is<game::JumpState>());
    w.Click("RunButton");
    w.Step();
    EXPECT_NEAR(Horizontal(w.velocity()), 2.0f, 1e-4f);
    EXPECT_TRUE(w.Is<game::JumpState>());
    // Landing walks on at the run speed: the flag is read at every entry.
    ASSERT_TRUE(w.StepUntil([&] { return w.Is<game::WalkState>(); }, 100));
    w.Step();
    EXPECT_NEAR(Horizontal(w.velocity()), 2.0f, 1e-4f);
}

TEST(RunToggle, WhileCrouchedOnlyTheFlagChangesAndStandingUpUsesIt) {
    ControllerWorld w("Floor");
    w.SetCamera(0, 0);
    w.Step(2);
    w.Stick({0, 1});
    w.Click("CrouchButton");
    w.Step(2);
    ASSERT_TRUE(w.Is<game::CrouchState>());
    EXPECT_NEAR(Horizontal(w.velocity()), 0.5f, 1e-4f);
    w.Click("RunButton");
    w.Step();
    EXPECT_NEAR(Horizontal(w.velocity()), 0.5f, 1e-4f);
    EXPECT_TRUE(w.player().Input().IsRunning());
    w.Click("RunButton");
    w.Click("RunButton");
    w.Step();
    EXPECT_NEAR(Horizontal(w.velocity()), 0.5f, 1e-4f);
    w.Click("CrouchButton");  // stand up: walking starts at the run speed the flag now selects
    w.Step(2);
    ASSERT_TRUE(w.Is<game::WalkState>());
    EXPECT_NEAR(Horizontal(w.velocity()), 2.0f, 1e-4f);
}

TEST(VelocityParameter, FullStickGivesHalfWalkingOneRunningAQuarterCrouched) {
    ControllerWorld w("Floor", "skins3");
    w.Step(2);
    engine::Animator* a = w.player().Animator();
    ASSERT_NE(a, nullptr);
    w.Stick({0, 1});
    w.Step();
    EXPECT_FLOAT_EQ(a->GetFloat(game::AnimatorFields::Velocity), 0.5f);
    EXPECT_TRUE(a->GetBool(game::AnimatorFields::IsGrounded));
    w.Click("RunButton");
    w.Step();
    EXPECT_FLOAT_EQ(a->GetFloat(game::AnimatorFields::Velocity), 1.0f);
    w.Click("CrouchButton");
    w.Step(2);
    EXPECT_FLOAT_EQ(a->GetFloat(game::AnimatorFields::Velocity), 0.25f);
    EXPECT_TRUE(a->GetBool(game::AnimatorFields::IsCrouching));
    w.Stick({0, 0.5f});
    w.Step();
    EXPECT_FLOAT_EQ(a->GetFloat(game::AnimatorFields::Velocity), 0.125f);
}

}  // namespace

namespace {

TEST(PlayerSetup, APlayerWithoutItsBodyCapsuleOrCameraIsSwitchedOffWithAnError) {
    testsupport::ResetEngineClock();
    game::RegisterGame();
    engine::Scene scene("bare");
    engine::Scene::SetActive(&scene);
    engine::LogCapture cap;
    auto* player = scene.CreateGameObject("Lonely")->AddComponent<game::PlayerStateMachine>();
    for (int i = 0; i < 5; ++i) scene.Step(0.02);
    EXPECT_EQ(cap.Count(engine::LogLevel::Error, "PlayerStateMachine on \"Lonely\" needs a Rigidbody"), 1);
    EXPECT_FALSE(player->enabled());
    EXPECT_FALSE(player->IsReady());
    EXPECT_EQ(player->CurrentState(), nullptr);
    player->SetEnabled(true);  // switched back on by hand: still nothing runs, nothing breaks
    for (int i = 0; i < 5; ++i) scene.Step(0.02);
    EXPECT_EQ(player->CurrentState(), nullptr);
    scene.Teardown();
    engine::Scene::SetActive(nullptr);
}

}  // namespace
