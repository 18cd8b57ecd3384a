// Jumping, falling and coyote time with the tuning defaults (and the variant with the two coyote delays
// swapped), through the real physics step.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ControllerWorld.h"
#include "engine/core/Time.h"
#include "game/controller/states/CoyoteState.h"
#include "game/controller/states/FallState.h"
#include "game/controller/states/FallWithoutJumpState.h"
#include "game/controller/states/JumpState.h"
#include "game/controller/states/WalkState.h"

using namespace controllertest;
using engine::Time;
using engine::Vector3;

namespace {

constexpr float kG = 9.81f;
constexpr float kStep = 0.02f;

TEST(Jumping, AStandingJumpPeaksAtJumpHeight) {
    ControllerWorld w("Floor");
    w.Step(3);
    w.Click("JumpButton");
    // The launch happens at the click; the switch at the next step.
    EXPECT_TRUE(w.Is<game::WalkState>());
    EXPECT_GT(w.velocity().y, 4.4f);
    float apex = 0.0f;
    for (int i = 0; i < 60 && !(i > 5 && w.Is<game::WalkState>()); ++i) {
        w.Step();
        apex = std::max(apex, w.position().y);
    }
    EXPECT_NEAR(apex, 1.0f, 0.03f);  // within 3 %
    EXPECT_TRUE(w.Is<game::WalkState>());
    EXPECT_NEAR(w.position().y, 0.0f, 0.05f);
}

TEST(Jumping, FromTheApexOnTheFallAcceleratesAtGravityTimesTheModifier) {
    ControllerWorld w("Floor");
    w.Step(3);
    w.Click("JumpButton");
    float previous = w.velocity().y;
    int falling = 0;
    for (int i = 0; i < 60; ++i) {
        w.Step();
        // Up to the last step in the air: the floor's contact and the landing come after.
        if (!w.Is<game::JumpState>() || (previous < 0.0f && w.position().y < 0.2f)) break;
        float vy = w.velocity().y;
        if (previous > 0.0f) {
            // Rising: plain gravity, so the jump reaches its height.
            EXPECT_NEAR(vy - previous, -kG * kStep, 1e-3f) << "step " << i;
        } else {
            EXPECT_NEAR(vy - previous, -kG * 1.1f * kStep, 1e-3f) << "step " << i;
            ++falling;
        }
        previous = vy;
    }
    EXPECT_GT(falling, 10);
}

TEST(Jumping, OneGroundJumpPlusOneAirJumpAndAThirdPressIsIgnored) {
    ControllerWorld w("Floor");
    w.Step(3);
    w.Click("JumpButton");
    w.Step(15);
    ASSERT_TRUE(w.Is<game::JumpState>());
    float before = w.velocity().y;
    w.Click("JumpButton");  // the air jump
    EXPECT_GT(w.velocity().y, before + 2.0f);
    w.Step();
    EXPECT_TRUE(w.Is<game::FallWithoutJumpState>());
    w.Step(10);
    before = w.velocity().y;
    w.Click("JumpButton");  // ignored
    EXPECT_FLOAT_EQ(w.velocity().y, before);
    w.Step();
    EXPECT_TRUE(w.Is<game::FallWithoutJumpState>());
    EXPECT_LT(w.velocity().y, before);
    ASSERT_TRUE(w.StepUntil([&] { return w.Is<game::WalkState>(); }, 200));
    // The budget is back after landing.
    w.Step();
    w.Click("JumpButton");
    w.Step();
    EXPECT_TRUE(w.Is<game::JumpState>());
}

TEST(Jumping, TheHeadroomRayDropsAJumpUnderALowCeiling) {
    ControllerWorld w("LowCeiling");
    w.Place({10, 0, 0});  // under the ceiling 2.3 m up: less than the capsule height + 0.55
    w.SetCamera(0, 0);
    w.Step(3);
    w.Click("JumpButton");
    EXPECT_NEAR(w.velocity().y, 0.0f, 1e-4f);
    w.Step(5);
    EXPECT_TRUE(w.Is<game::WalkState>());
    EXPECT_NEAR(w.position().y, 0.0f, 1e-3f);
    // Out from under it, the same press jumps.
    w.Stick({1, 0});
    ASSERT_TRUE(w.StepUntil([&] { return w.position().x > 13.6f; }, 300));
    w.Stick({0, 0});
    w.Click("JumpButton");
    w.Step();
    EXPECT_TRUE(w.Is<game::JumpState>());
}

// Walks off the edge (floor ends at z = 5) at walking speed and stops at the first step in coyote time.
// Returns the fixed-step clock of that step.
float WalkOffTheEdge(ControllerWorld& w) {
    w.Place({0, 0, 4.5f});
    w.SetCamera(0, 0);
    w.Step(2);
    w.Stick({0, 1});
    EXPECT_TRUE(w.StepUntil([&] { return w.Is<game::CoyoteState>(); }, 200));
    return Time::fixedTime();
}

struct Frame {
    double elapsed;  // since coyote entry, at this frame's physics step
    std::string state;
    float y, vy;
};

// Counted in steps: the float clock's rounding (0.3000002 for 15 steps at a few seconds in) must not
// decide which step is the first past a delay.
std::vector<Frame> RunCoyote(ControllerWorld& w, int frames) {
    std::vector<Frame> out;
    for (int i = 0; i < frames; ++i) {
        w.Step();
        out.push_back({(i + 1) * static_cast<double>(Time::fixedDeltaTime()), w.State(), w.position().y,
                       w.velocity().y});
    }
    return out;
}

// Checks a coyote timeline: hover while elapsed <= hover, FallState one step after elapsed first exceeds
// the larger delay.
void ExpectTimeline(const std::vector<Frame>& frames, float y0, double hover, double duration) {
    int firstPast = -1, firstFall = -1;
    for (size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        if (f.state == "CoyoteState" && f.elapsed <= hover) {
            EXPECT_FLOAT_EQ(f.vy, 0.0f) << "hovering at " << f.elapsed;
            EXPECT_NEAR(f.y, y0, 1e-5f) << "hovering at " << f.elapsed;
        }
        if (f.state == "CoyoteState" && f.elapsed > hover) {
            EXPECT_LT(f.vy, 0.0f) << "falling at " << f.elapsed;
        }
        if (firstPast < 0 && f.elapsed > duration) firstPast = static_cast<int>(i);
        if (firstFall < 0 && f.state == "FallState") firstFall = static_cast<int>(i);
    }
    ASSERT_GE(firstPast, 0);
    EXPECT_EQ(firstFall, firstPast + 1);
    for (int i = 0; i < firstFall; ++i) {
        EXPECT_EQ(frames[static_cast<size_t>(i)].state, "CoyoteState");
    }
}

TEST(Coyote, HoversForTheFallDelayAndFallsAfterTheJumpDelay) {
    // Entered at a run of clock readings: for some of them 15 steps read as 0.3000002 s on a float clock.
    for (int idle = 0; idle < 40; ++idle) {
        SCOPED_TRACE(testing::Message() << idle << " steps before");
        ControllerWorld w("Edge");
        w.Step(idle);
        WalkOffTheEdge(w);
        // Slope following rounds the edge a little before the ground is lost.
        float y0 = w.position().y;
        EXPECT_NEAR(y0, 0.0f, 0.2f);
        EXPECT_FALSE(w.body().useGravity);
        auto frames = RunCoyote(w, 25);
        ExpectTimeline(frames, y0, 0.15f, 0.3f);
    }
}

TEST(Coyote, WithTheDelaysSwappedItHoversLongerAndAcceptsJumpsForLess) {
    ControllerWorld w("Edge", "swapped");  // CoyoteJumpDelay 0.15, CoyoteFallDelay 0.3
    WalkOffTheEdge(w);
    float y0 = w.position().y;
    auto frames = RunCoyote(w, 25);
    ExpectTimeline(frames, y0, 0.3f, 0.3f);
}

struct PressCase {
    const char* variant;
    int framesAfterEntry;  // the press comes after this many frames in coyote time
    bool accepted;
};

TEST(Coyote, AJumpIsAcceptedOnlyWithinTheJumpDelay) {
    const PressCase cases[] = {
        {"defaults", 0, true}, {"defaults", 7, true}, {"defaults", 14, true}, {"defaults", 16, false},
        {"swapped", 7, true},  {"swapped", 8, false}, {"swapped", 12, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.variant << " after " << c.framesAfterEntry << " frames");
        ControllerWorld w("Edge", c.variant);
        float entry = WalkOffTheEdge(w);
        w.Step(c.framesAfterEntry);
        ASSERT_TRUE(w.Is<game::CoyoteState>());
        float elapsed = Time::time() - entry;
        w.Click("JumpButton");
        w.Step();
        if (c.accepted) {
            EXPECT_LT(elapsed, w.player().Config().CoyoteJumpDelay());
            EXPECT_TRUE(w.Is<game::JumpState>());
            EXPECT_GT(w.velocity().y, 4.0f);
        } else {
            EXPECT_GE(elapsed, w.player().Config().CoyoteJumpDelay());
            EXPECT_FALSE(w.Is<game::JumpState>());
            EXPECT_LE(w.velocity().y, 0.0f);
        }
    }
}

TEST(Coyote, AfterCoyoteTimeOneAirJumpRemains) {
    ControllerWorld w("Edge");
    WalkOffTheEdge(w);
    ASSERT_TRUE(w.StepUntil([&] { return w.Is<game::FallState>(); }, 30));
    w.Click("JumpButton");
    EXPECT_GT(w.velocity().y, 4.0f);
    w.Step();
    EXPECT_TRUE(w.Is<game::FallWithoutJumpState>());
    w.Step(5);
    float vy = w.velocity().y;
    w.Click("JumpButton");
    EXPECT_FLOAT_EQ(w.velocity().y, vy);
}

TEST(Coyote, ACoyoteJumpLeavesTheAirJump) {
    ControllerWorld w("Edge");
    WalkOffTheEdge(w);
    w.Step(3);
    w.Click("JumpButton");
    w.Step();
    ASSERT_TRUE(w.Is<game::JumpState>());
    w.Step(10);
    w.Click("JumpButton");
    w.Step();
    EXPECT_TRUE(w.Is<game::FallWithoutJumpState>());
}

}  // namespace
