// Crouching: the capsule, the highlight, the stand-up headroom test under the 1.5 m ceiling, the jump
// button standing the character up, and the capsule restored on every way out.
#include <gtest/gtest.h>

#include "ControllerWorld.h"
#include "game/controller/AnimatorFields.h"
#include "game/controller/ButtonHighlighter.h"
#include "game/controller/states/CoyoteState.h"
#include "game/controller/states/CrouchState.h"
#include "game/controller/states/WalkState.h"

using namespace controllertest;
using engine::Vector3;

namespace {

game::ButtonHighlighter& CrouchHighlight(ControllerWorld& w) {
    return *w.Find("GameCanvas/CrouchButton").GetComponent<game::ButtonHighlighter>();
}

TEST(Crouch, TheCapsuleIsShortWhileCrouchedAndStandingHeightAfter) {
    ControllerWorld w("Floor");
    // Whatever centre the scene gave the capsule, standing up leaves it at half the height.
    w.Find("Player").GetComponent<engine::CapsuleCollider>()->center = Vector3(0, 1.1f, 0);
    w.Step(2);
    float feet = w.position().y;
    w.Click("CrouchButton");
    EXPECT_TRUE(w.Is<game::WalkState>());  // requested; applied at the next step
    w.Step();
    ASSERT_TRUE(w.Is<game::CrouchState>());
    EXPECT_FLOAT_EQ(w.player().Collider()->height, 1.0f);
    EXPECT_EQ(w.player().Collider()->center, Vector3(0, 0.5f, 0));
    EXPECT_TRUE(CrouchHighlight(w).IsShown());
    EXPECT_FLOAT_EQ(w.player().CurrentSpeed, 0.5f);
    w.Step(20);
    EXPECT_NEAR(w.position().y, feet, 1e-3f);  // the feet stay where they were
    w.Click("CrouchButton");
    w.Step();
    ASSERT_TRUE(w.Is<game::WalkState>());
    EXPECT_FLOAT_EQ(w.player().Collider()->height, 2.0f);
    EXPECT_EQ(w.player().Collider()->center, Vector3(0, 1.0f, 0));
    EXPECT_FALSE(CrouchHighlight(w).IsShown());
    w.Step(20);
    EXPECT_NEAR(w.position().y, feet, 1e-3f);
}

TEST(Crouch, StandingUpIsRefusedUnderTheLowCeilingAndForcedByTheJumpButton) {
    ControllerWorld w("LowCeiling");  // a ceiling 1.5 m up over x, z in [-3, 3]
    w.Place({0, 0, -4});
    w.SetCamera(0, 0);
    w.Step(2);
    w.Click("CrouchButton");
    w.Step();
    ASSERT_TRUE(w.Is<game::CrouchState>());
    w.Stick({0, 1});
    ASSERT_TRUE(w.StepUntil([&] { return w.position().z > -1.0f; }, 400));  // under the ceiling, crouched
    EXPECT_TRUE(w.Is<game::CrouchState>());
    w.Stick({0, 0});
    w.Click("CrouchButton");
    w.Step(3);
    EXPECT_TRUE(w.Is<game::CrouchState>());
    EXPECT_FLOAT_EQ(w.player().Collider()->height, 1.0f);
    EXPECT_TRUE(CrouchHighlight(w).IsShown());
    // The jump button stands it up regardless, and does not jump.
    w.Click("JumpButton");
    EXPECT_NEAR(w.velocity().y, 0.0f, 1e-4f);
    w.Step();
    EXPECT_TRUE(w.Is<game::WalkState>());
    EXPECT_FLOAT_EQ(w.player().Collider()->height, 2.0f);
    EXPECT_EQ(w.player().Collider()->center, Vector3(0, 1.0f, 0));
    EXPECT_FALSE(CrouchHighlight(w).IsShown());
}

TEST(Crouch, WalkingOffAnEdgeCrouchedRestoresTheCapsuleAndHidesTheHighlight) {
    ControllerWorld w("Edge", "skins3");
    w.Place({0, 0, 4.0f});
    w.SetCamera(0, 0);
    w.Step(2);
    w.Click("CrouchButton");
    w.Step();
    ASSERT_TRUE(w.Is<game::CrouchState>());
    engine::Animator* a = w.player().Animator();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->GetBool(game::AnimatorFields::IsCrouching));
    w.Stick({0, 1});
    ASSERT_TRUE(w.StepUntil([&] { return !w.Is<game::CrouchState>(); }, 600));
    EXPECT_TRUE(w.Is<game::CoyoteState>());
    EXPECT_FLOAT_EQ(w.player().Collider()->height, 2.0f);
    EXPECT_EQ(w.player().Collider()->center, Vector3(0, 1.0f, 0));
    EXPECT_FALSE(CrouchHighlight(w).IsShown());
    EXPECT_FALSE(a->GetBool(game::AnimatorFields::IsCrouching));
    EXPECT_TRUE(a->GetBool(game::AnimatorFields::IsGrounded));  // coyote time keeps the grounded look
}

}  // namespace
