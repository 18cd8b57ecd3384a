// Ground feel with the shipped speeds: a walking or running player keeps the ground up and down ramps up to
// the slope limit and over their crests, against a low rail and through a landing; a wall built of two
// boxes slides as one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ControllerWorld.h"
#include "game/controller/states/JumpState.h"
#include "game/controller/states/WalkState.h"

using namespace controllertest;
using engine::Vector2;
using engine::Vector3;
using nlohmann::json;

namespace {

constexpr float kPlatform = 1.5f;  // height of the deck the ramps lead up to
constexpr float kFootUp = 2.0f;    // z of the foot of the ramp up
constexpr float kDeck = 3.0f;      // length of the deck between the two crests
constexpr float kWidth = 4.0f;

struct RampCourse {
    float crestUp, crestDown, footDown;  // z of the first crest, the second crest, the far foot
};

RampCourse Course(float degrees) {
    float run = kPlatform / std::tan(degrees * engine::math::Deg2Rad);
    RampCourse c;
    c.crestUp = kFootUp + run;
    c.crestDown = c.crestUp + kDeck;
    c.footDown = c.crestDown + run;
    return c;
}

json Box(const std::string& name, Vector3 position, Vector3 size, float pitch = 0.0f) {
    json t = {{"position", {position.x, position.y, position.z}}};
    if (pitch != 0.0f) t["rotation"] = {pitch, 0, 0};
    return {{"name", name},
            {"transform", t},
            {"components", json::array({{{"type", "BoxCollider"}, {"size", {size.x, size.y, size.z}}}})}};
}

// Floor, a ramp up along +z to a deck 1.5 m high, the deck, and a ramp of the same slope down again. Each
// ramp is a thin box whose top face runs from a little under the floor exactly to the deck's edge.
SceneText RampScene(float degrees) {
    const float a = degrees * engine::math::Deg2Rad, length = kPlatform / std::sin(a);
    const float thick = 0.2f, under = 0.2f;  // the part of the top face below the floor
    const RampCourse c = Course(degrees);
    const Vector3 up(0, std::sin(a), std::cos(a)), upNormal(0, std::cos(a), -std::sin(a));
    const Vector3 down(0, -std::sin(a), std::cos(a)), downNormal(0, std::cos(a), std::sin(a));
    Vector3 upTop = Vector3(0, 0, kFootUp) + up * ((length - under) * 0.5f);
    Vector3 downTop = Vector3(0, kPlatform, c.crestDown) + down * ((length + under) * 0.5f);
    json objects = json::array({
        Box("Floor", {0, -0.5f, 30}, {40, 1, 80}),
        Box("RampUp", upTop - upNormal * (thick * 0.5f), {kWidth, thick, length + under}, -degrees),
        Box("Deck", {0, kPlatform * 0.5f, (c.crestUp + c.crestDown) * 0.5f}, {kWidth, kPlatform, kDeck}),
        Box("RampDown", downTop - downNormal * (thick * 0.5f), {kWidth, thick, length + under}, degrees),
    });
    return {"Ramp" + std::to_string(static_cast<int>(degrees)), json{{"objects", objects}}.dump()};
}

// Counts the tracker's verdict changes from the moment it is made.
struct FlagChanges {
    explicit FlagChanges(game::SurfaceTracker& tracker) {
        tracker.GroundFound.Subscribe([this] { ++count; });
        tracker.GroundMissed.Subscribe([this] { ++count; });
    }
    int count = 0;
};

TEST(GroundFeel, RampsUpToTheSlopeLimitAndOverTheirCrestsKeepTheGround) {
    const float angles[] = {15, 30, 40, 44, 45};
    for (float degrees : angles) {
        for (bool running : {false, true}) {
            SCOPED_TRACE(testing::Message() << degrees << " degrees, " << (running ? "running" : "walking"));
            const RampCourse c = Course(degrees);
            ControllerWorld w(RampScene(degrees), "shipped");
            w.SetCamera(0, 0);
            w.Step(3);
            if (running) w.Click("RunButton");
            FlagChanges changes(w.player().SurfaceTracker());
            // Away from the crests by more than the capsule's radius the feet are on the surface itself.
            float worstDeck = 0.0f, worstFloor = 0.0f;
            auto watch = [&] {
                Vector3 p = w.position();
                if (p.z > c.crestUp + 0.6f && p.z < c.crestDown - 0.6f)
                    worstDeck = std::max(worstDeck, std::fabs(p.y - kPlatform));
                if (p.z < kFootUp - 0.6f || p.z > c.footDown + 0.6f)
                    worstFloor = std::max(worstFloor, std::fabs(p.y));
            };
            // Over the course, then back.
            w.Stick({0, 1});
            bool across = w.StepUntil(
                [&] {
                    watch();
                    return w.position().z > c.footDown + 1.5f;
                },
                1500);
            w.Stick({0, -1});
            bool back = w.StepUntil(
                [&] {
                    watch();
                    return w.position().z < 0.5f;
                },
                1500);
            EXPECT_TRUE(across) << "stuck at z = " << w.position().z;
            EXPECT_TRUE(back) << "stuck at z = " << w.position().z;
            EXPECT_EQ(changes.count, 0);
            size_t notWalking = std::count_if(w.StateLog().begin(), w.StateLog().end(),
                                              [](const std::string& s) { return s != "WalkState"; });
            EXPECT_EQ(notWalking, 0u);
            EXPECT_LT(worstDeck, 0.01f) << "off the deck";
            EXPECT_LT(worstFloor, 0.01f) << "off the floor";
        }
    }
}

TEST(GroundFeel, RunningIntoTheConveyorRailKeepsTheGround) {
    // The conveyor's back rail: a bar from 0.35 to 0.75 m up along the belt's back edge (z 2.9 to 3.1),
    // run into from the floor behind it and from the belt's top, head-on and at 45 degrees.
    struct Case {
        const char* from;
        Vector3 start;
        Vector2 push;
        float stopZ;
    } cases[] = {
        {"the floor", {0, 0, 6}, {0, -1}, 3.1f + 0.5f},
        {"the floor", {0, 0, 6}, {0.7071f, -0.7071f}, 3.1f + 0.5f},
        {"the belt", {0, 0.35f, 1.8f}, {0, 1}, 2.9f - 0.5f},
        {"the belt", {0, 0.35f, 1.8f}, {0.7071f, 0.7071f}, 2.9f - 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << ", stick " << c.push.x << ", " << c.push.y);
        ControllerWorld w("Rail", "shipped");
        w.Place(c.start);
        w.SetCamera(0, 0);
        w.Step(3);
        w.Click("RunButton");
        FlagChanges changes(w.player().SurfaceTracker());
        w.Stick(c.push);
        w.Step(100);
        EXPECT_NEAR(w.position().z, c.stopZ, 0.02f) << "ran up against the rail";
        EXPECT_EQ(changes.count, 0);
        EXPECT_TRUE(w.Is<game::WalkState>()) << w.State();
        EXPECT_NEAR(w.position().y, c.start.y, 0.01f);
    }
}

TEST(GroundFeel, ALandingStandsOnTheFloorOnTheStepItLands) {
    struct Case {
        const char* scene;
        const char* variant;
        bool run, jump;
        float floor;
    } cases[] = {
        {"Floor", "defaults", false, true, 0.0f},  // a standing jump
        {"Floor", "shipped", true, true, 0.0f},    // a running jump
        {"Edge", "shipped", true, false, -30.0f},  // off the edge and 30 m down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scene << (c.jump ? " jump" : " drop"));
        ControllerWorld w(c.scene, c.variant);
        w.Place({0, 0, 3});
        w.SetCamera(0, 0);
        w.Step(3);
        if (c.run) {
            w.Click("RunButton");
            w.Stick({0, 1});
        }
        if (c.jump) w.Click("JumpButton");
        ASSERT_TRUE(w.StepUntil([&] { return !w.Is<game::WalkState>(); }, 200));
        float lowest = 1e9f;
        ASSERT_TRUE(w.StepUntil(
            [&] {
                lowest = std::min(lowest, w.position().y);
                return w.Is<game::WalkState>();
            },
            300));
        EXPECT_GT(lowest, c.floor - 0.01f) << "sank into the floor";
        EXPECT_NEAR(w.position().y, c.floor, 0.01f) << "on the landing step";
        w.Stick({0, 0});
        for (int i = 0; i < 25; ++i) {
            w.Step();
            ASSERT_NEAR(w.position().y, c.floor, 0.01f) << i + 1 << " steps after the landing";
        }
    }
}

TEST(GroundFeel, SlidingAlongAWallOfTwoBoxesKeepsItsSpeedThroughTheSeam) {
    // Two boxes side by side, their faces flush at z = 1, the seam at x = 0.
    for (bool running : {false, true}) {
        SCOPED_TRACE(running ? "running" : "walking");
        ControllerWorld w("Seam", "shipped");
        w.Place({-4, 0, 0.4f});
        w.SetCamera(0, 0);
        w.Step(3);
        if (running) w.Click("RunButton");
        w.Stick({0.7071f, 0.7071f});
        std::vector<float> before, through;
        float x = w.position().x;
        for (int i = 0; i < 300 && x < 3.0f; ++i) {
            w.Step();
            float speed = (w.position().x - x) / 0.02f;
            x = w.position().x;
            if (x > -3.0f && x < -1.0f) before.push_back(speed);
            if (x > -1.0f && x < 1.5f) through.push_back(speed);
        }
        ASSERT_FALSE(before.empty());
        ASSERT_FALSE(through.empty()) << "never reached the seam";
        float steady = before.back();
        EXPECT_NEAR(w.position().z, 0.5f, 0.01f) << "along the wall";
        EXPECT_GT(steady, 0.7f * w.player().CurrentSpeed * 0.99f) << "slides along it";
        EXPECT_GE(*std::min_element(through.begin(), through.end()), 0.98f * steady) << "steady " << steady;
    }
}

}  // namespace
