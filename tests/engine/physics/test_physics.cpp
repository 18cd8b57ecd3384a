// Physics: queries on a fixture world (distances, normals, masks, trigger rules), trigger messages, the
// velocity-driven player capsule, run-time collider changes, scenes from JSON.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/assets/SceneLoader.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/runtime/EngineModule.h"
#include "engine/scene/Scene.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

constexpr float kDeg = math::Deg2Rad;

class TriggerLog : public Component {
public:
    int enters = 0, exits = 0;
    std::vector<std::string> events;  // "+Other" on enter, "-Other" on exit
    void OnTriggerEnter(Collider& other) override {
        ++enters;
        events.push_back("+" + other.name());
    }
    void OnTriggerExit(Collider& other) override {
        ++exits;
        events.push_back("-" + other.name());
    }
};

// Sets the body's velocity every physics step, as the player's movement states do.
class Mover : public Component {
public:
    Vector3 velocity{0.0f};
    void FixedUpdate() override { GetComponent<Rigidbody>()->SetVelocity(velocity); }
};

void ExpectVec(const Vector3& actual, const Vector3& expected, float tol, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tol) << what;
    EXPECT_NEAR(actual.y, expected.y, tol) << what;
    EXPECT_NEAR(actual.z, expected.z, tol) << what;
}

struct ClockReset {
    ClockReset() { testsupport::ResetEngineClock(); }
};

class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest() {
        Scene::SetActive(&scene);
        scene.SetLayerName(8, "Player");
        scene.SetLayerName(9, "Props");
    }
    ~PhysicsTest() override {
        Physics::gravity = Vector3(0, -9.81f, 0);
        Physics::queriesHitTriggers = true;
        Scene::SetActive(nullptr);
    }

    GameObject* Box(const std::string& name, const Vector3& centre, const Vector3& size,
                    const Vector3& euler = Vector3(0.0f), int layer = 0, bool trigger = false) {
        GameObject* go = scene.CreateGameObject(name);
        go->SetLayer(layer);
        go->transform()->SetPositionAndRotation(centre, math::Euler(euler));
        auto* box = go->AddComponent<BoxCollider>();
        box->size = size;
        box->isTrigger = trigger;
        return go;
    }

    // Floor (top at y 0), a 0.2 m wall, 30° and 50° ramps, a 2 m block, a low ceiling, a trigger volume,
    // a ball and a post, and boxes on the "Props" and "Ignore Raycast" layers.
    void BuildFixtureWorld() {
        Box("Floor", {0, -0.5f, 0}, {60, 1, 60});
        Box("Wall", {5, 1.5f, 0}, {0.2f, 3, 10});
        Box("Backstop", {9, 1, 0}, {0.5f, 2, 2});
        ramp30 = Box("Ramp30", {-10, 2, 10}, {4, 0.2f, 4}, {0, 0, 30});
        ramp50 = Box("Ramp50", {-10, 2, -10}, {4, 0.2f, 4}, {0, 0, 50});
        Box("Block", {10, 1, 10}, {2, 2, 2});
        Box("Ceiling", {10, 1.9f, -10}, {3, 0.2f, 3});
        Box("Zone", {0, 1, -15}, {2, 2, 2}, Vector3(0.0f), 0, true);
        Box("Crate", {-3, 0.5f, -18}, {1, 1, 1}, Vector3(0.0f), 9);
        Box("Ghost", {3, 0.5f, -18}, {1, 1, 1}, Vector3(0.0f), 2);
        GameObject* ball = scene.CreateGameObject("Ball");
        ball->transform()->SetPosition({-5, 1, 0});
        ball->AddComponent<SphereCollider>()->radius = 0.5f;
        GameObject* post = scene.CreateGameObject("Post");
        post->transform()->SetPosition({-5, 1, 3});
        auto* cap = post->AddComponent<CapsuleCollider>();
        cap->radius = 0.4f;
        cap->height = 1.6f;
    }

    // The player's body: capsule of height 2 and radius 0.5 with its feet at the pivot, rotation frozen, no
    // friction, gravity off (the grounded states), moved by setting its velocity every step.
    GameObject* Player(const Vector3& feet, const std::string& name = "Player") {
        GameObject* go = scene.CreateGameObject(name);
        go->SetLayer(8);
        go->transform()->SetPosition(feet);
        auto* rb = go->AddComponent<Rigidbody>();
        rb->freezeRotation = true;
        rb->useGravity = false;
        auto* cap = go->AddComponent<CapsuleCollider>();
        cap->center = Vector3(0, 1, 0);
        cap->friction = 0;
        go->AddComponent<Mover>();
        return go;
    }

    GameObject* Ball(const std::string& name, const Vector3& at, float radius, bool gravity = true) {
        GameObject* go = scene.CreateGameObject(name);
        go->transform()->SetPosition(at);
        go->AddComponent<Rigidbody>()->useGravity = gravity;
        go->AddComponent<SphereCollider>()->radius = radius;
        return go;
    }

    void Steps(int n) {
        for (int i = 0; i < n; ++i) scene.Step(0.02);
    }

    ClockReset clock;
    Scene scene;
    GameObject* ramp30 = nullptr;
    GameObject* ramp50 = nullptr;
};

// ------------------------------------------------------------------------------------------ casts

struct CastCase {
    const char* what;
    float radius;  // 0: a ray
    Vector3 origin, direction;
    float maxDistance;
    const char* hitName;  // nullptr: no hit
    float distance;
    Vector3 normal;
};

TEST_F(PhysicsTest, RayAndSphereCastsReportExactDistancesAndNormals) {
    BuildFixtureWorld();
    const float c30 = std::cos(30 * kDeg), s30 = std::sin(30 * kDeg);
    const float c50 = std::cos(50 * kDeg), s50 = std::sin(50 * kDeg);
    const Vector3 up30(-s30, c30, 0), up50(-s50, c50, 0);
    const float inf = Physics::Infinity;
    // Where a level ray at 0.2 m above the 30° ramp's centre meets its top face.
    const float levelRamp = 10 + (0.2f * c30 - 0.1f) / s30;
    const Vector3 ballNormal(-0.4f, std::sqrt(0.2f) / 0.5f, 0.2f);
    const Vector3 postSide(-std::sqrt(0.15f) / 0.4f, 0, 0.25f), postTop(0, std::sqrt(0.12f) / 0.4f, 0.5f);
    const Vector3 edgeNormal(-std::sqrt(0.05f) / 0.3f, 0.2f / 0.3f, 0);
    const float edgeHit = 2 - std::sqrt(0.05f);
    const Vector3 ballSphere(-0.25f, std::sqrt(0.59f) / 0.8f, 0.125f);
    const Vector3 down(0, -1, 0), east(1, 0, 0);
    const CastCase cases[] = {
        {"ray down onto the floor", 0, {1, 5, 1}, down, inf, "Floor", 5, {0, 1, 0}},
        {"ray into the wall", 0, {0, 1, 0}, east, inf, "Wall", 4.9f, {-1, 0, 0}},
        {"ray into the wall's back", 0, {8, 1, 2}, {-2, 0, 0}, inf, "Wall", 2.9f, {1, 0, 0}},
        {"ray down onto the 30° ramp", 0, {-10, 10, 10}, down, inf, "Ramp30", 8 - 0.1f / c30, up30},
        {"ray down onto the 50° ramp", 0, {-10, 10, -10}, down, inf, "Ramp50", 8 - 0.1f / c50, up50},
        {"level ray up the 30° ramp", 0, {-20, 2.2f, 10}, east, inf, "Ramp30", levelRamp, up30},
        {"ray onto the block's top", 0, {10, 5, 10}, down, inf, "Block", 3, {0, 1, 0}},
        {"ray onto the ball", 0, {-5.2f, 5, 0.1f}, down, inf, "Ball", 4 - std::sqrt(0.2f), ballNormal},
        {"ray onto the post's side", 0, {-8, 1, 3.1f}, east, inf, "Post", 3 - std::sqrt(0.15f), postSide},
        {"ray onto the post's top", 0, {-5, 5, 3.2f}, down, inf, "Post", 3.6f - std::sqrt(0.12f), postTop},
        {"ray into open sky", 0, {0, 5, 0}, {0, 1, 0}, inf, nullptr, 0, {}},
        {"ray stopping short of the floor", 0, {1, 5, 1}, down, 4.99f, nullptr, 0, {}},
        {"ray from inside the block", 0, {10, 1, 10}, east, inf, nullptr, 0, {}},
        {"sphere down onto the floor", 0.3f, {1, 5, 1}, {0, -3, 0}, inf, "Floor", 4.7f, {0, 1, 0}},
        {"sphere into the wall", 0.3f, {0, 1, 0}, east, inf, "Wall", 4.6f, {-1, 0, 0}},
        {"sphere onto the block's edge", 0.3f, {7, 2.2f, 10}, east, inf, "Block", edgeHit, edgeNormal},
        {"sphere down onto the 30° ramp", 0.3f, {-10, 10, 10}, down, inf, "Ramp30", 8 - 0.4f / c30, up30},
        {"sphere onto the ball", 0.3f, {-5.2f, 5, 0.1f}, down, inf, "Ball", 4 - std::sqrt(0.59f), ballSphere},
        {"sphere stopping short of the floor", 0.3f, {1, 5, 1}, down, 4.69f, nullptr, 0, {}},
    };
    for (const CastCase& c : cases) {
        RaycastHit hit;
        bool found = c.radius > 0 ? Physics::SphereCast(c.origin, c.radius, c.direction, hit, c.maxDistance)
                                  : Physics::Raycast(c.origin, c.direction, hit, c.maxDistance);
        ASSERT_EQ(found, c.hitName != nullptr) << c.what;
        if (c.radius == 0) {
            EXPECT_EQ(Physics::Raycast(c.origin, c.direction, c.maxDistance), found) << c.what;
        }
        if (!found) {
            EXPECT_EQ(hit.collider, nullptr) << c.what;
            continue;
        }
        EXPECT_EQ(hit.collider->name(), c.hitName) << c.what;
        EXPECT_EQ(hit.transform(), hit.collider->transform()) << c.what;
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f) << c.what;
        ExpectVec(hit.normal, c.normal, 1e-3f, c.what);
        // The point lies on the collider's surface where the cast stopped.
        Vector3 centre = c.origin + math::Normalized(c.direction) * hit.distance;
        ExpectVec(hit.point, centre - hit.normal * c.radius, 1e-4f, c.what);
    }
}

TEST_F(PhysicsTest, SphereCastSkipsCollidersItStartsIn) {
    BuildFixtureWorld();
    RaycastHit hit;
    // Overlapping the floor at the start: the floor is not reported, though a ray from there hits it.
    EXPECT_FALSE(Physics::SphereCast({1, 0.2f, 1}, 0.3f, {0, -1, 0}, hit, 5));
    EXPECT_TRUE(Physics::Raycast({1, 0.2f, 1}, {0, -1, 0}, hit, 5));
    // Starting inside the wall, the cast goes on to what lies behind it.
    ASSERT_TRUE(Physics::SphereCast({5, 1, 0}, 0.3f, {1, 0, 0}, hit, 10));
    EXPECT_EQ(hit.collider->name(), "Backstop");
    EXPECT_NEAR(hit.distance, 8.75f - 0.3f - 5, 1e-4f);
    // Just clear of the floor at the start, it is hit at once.
    ASSERT_TRUE(Physics::SphereCast({1, 0.31f, 1}, 0.3f, {0, -1, 0}, hit, 5));
    EXPECT_EQ(hit.collider->name(), "Floor");
    EXPECT_NEAR(hit.distance, 0.01f, 1e-4f);
}

TEST_F(PhysicsTest, ASphereSweptAlongASurfaceItOnlyTouchesGoesOnPastIt) {
    // A body resting against the side of something, cast downwards with its own radius, brushes that
    // side's top edge (or a round collider's flank) without moving into it: the cast goes on to the floor.
    // Moving into the edge by a centimetre, it is stopped there.
    BuildFixtureWorld();
    struct Case {
        const char* what;
        Vector3 origin;
        const char* collider;
        float distance;
    } cases[] = {
        {"beside the block's face", {9 - 0.3f, 3, 10}, "Floor", 2.7f},
        // Pressed a hair into it, as a pushing body is: still a brush, not a landing on the block's top.
        {"a hair into the block's face", {9 - 0.3f + 2e-6f, 3, 10}, "Floor", 2.7f},
        {"beside the ball", {-5 + 0.8f, 3, 0}, "Floor", 2.7f},
        {"beside the post", {-5 + 0.7f, 3, 3}, "Floor", 2.7f},
        // Stopped where the sphere meets the edge 0.29 m to its side: sqrt(0.3^2 - 0.29^2) above it.
        {"a centimetre into the block's edge", {9 - 0.29f, 3, 10}, "Block", 3 - 2 - 0.0768f},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        ASSERT_TRUE(Physics::SphereCast(c.origin, 0.3f, {0, -1, 0}, hit, 5)) << c.what;
        EXPECT_EQ(hit.collider->name(), c.collider) << c.what;
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << c.what;
    }
}

TEST_F(PhysicsTest, LayerMasksExcludeLayersByBitAndByName) {
    BuildFixtureWorld();
    GameObject* dummy = Player({2, 0, 0}, "Dummy");  // on "Player", in front of the wall
    Steps(1);
    EXPECT_EQ(LayerMask::NameToLayer("Player"), 8);
    EXPECT_EQ(LayerMask::NameToLayer("Nowhere"), -1);
    EXPECT_EQ(LayerMask::LayerToName(9), "Props");
    EXPECT_EQ(LayerMask::GetMask({"Player", "Nowhere", "Props"}), (1 << 8) | (1 << 9));

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject(), dummy);
    EXPECT_NEAR(hit.distance, 1.5f, 1e-4f);
    EXPECT_EQ(hit.rigidbody(), dummy->GetComponent<Rigidbody>());
    const int notPlayer = ~LayerMask::GetMask({"Player"});
    ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {1, 0, 0}, hit, Physics::Infinity, notPlayer));
    EXPECT_EQ(hit.collider->name(), "Wall");
    EXPECT_EQ(hit.rigidbody(), nullptr);

    // "Ignore Raycast" is left out of the default mask only.
    EXPECT_FALSE(Physics::Raycast({3, 5, -18}, {0, -1, 0}, hit, 4.4f));
    ASSERT_TRUE(Physics::Raycast({3, 5, -18}, {0, -1, 0}, hit, 4.4f, LayerMask::AllLayers));
    EXPECT_EQ(hit.collider->name(), "Ghost");

    // An excluded layer is never answered, whatever the query.
    const int noProps = ~LayerMask::GetMask({"Props"});
    const Vector3 crate(-3, 0.5f, -18);
    EXPECT_TRUE(Physics::Raycast(crate + Vector3(0, 5, 0), {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider->name(), "Crate");
    EXPECT_TRUE(Physics::Raycast(crate + Vector3(0, 5, 0), {0, -1, 0}, hit, Physics::Infinity, noProps));
    EXPECT_EQ(hit.collider->name(), "Floor");
    EXPECT_FALSE(Physics::SphereCast(crate + Vector3(-3, 0, 0), 0.2f, {1, 0, 0}, hit, 6, noProps));
    EXPECT_FALSE(Physics::CheckSphere(crate, 0.2f, noProps));
    EXPECT_FALSE(Physics::CheckCapsule(crate, crate + Vector3(0, 0.2f, 0), 0.3f, noProps));
    EXPECT_TRUE(Physics::OverlapSphere(crate, 0.2f, noProps).empty());
    EXPECT_EQ(Physics::OverlapSphere(crate, 0.2f).size(), 1u);
}

struct TriggerRuleCase {
    QueryTriggerInteraction rule;
    bool global;
    bool seesTrigger;
};

TEST_F(PhysicsTest, EachQueryFollowsItsTriggerRule) {
    BuildFixtureWorld();
    const Vector3 zone(0, 1, -15);
    const TriggerRuleCase cases[] = {
        {QueryTriggerInteraction::UseGlobal, true, true}, {QueryTriggerInteraction::UseGlobal, false, false},
        {QueryTriggerInteraction::Ignore, true, false},   {QueryTriggerInteraction::Ignore, false, false},
        {QueryTriggerInteraction::Collide, true, true},   {QueryTriggerInteraction::Collide, false, true},
    };
    const int all = LayerMask::AllLayers;
    for (const auto& c : cases) {
        Physics::queriesHitTriggers = c.global;
        std::string what =
            "rule " + std::to_string(static_cast<int>(c.rule)) + " global " + std::to_string(c.global);
        RaycastHit hit;
        ASSERT_TRUE(
            Physics::Raycast(zone + Vector3(0, 4, 0), {0, -1, 0}, hit, Physics::Infinity, all, c.rule));
        EXPECT_EQ(hit.collider->name(), c.seesTrigger ? "Zone" : "Floor") << what;
        EXPECT_NEAR(hit.distance, c.seesTrigger ? 3.0f : 5.0f, 1e-4f) << what;
        ASSERT_TRUE(Physics::SphereCast(zone + Vector3(0, 4, 0), 0.25f, {0, -1, 0}, hit, Physics::Infinity,
                                        all, c.rule));
        EXPECT_EQ(hit.collider->name(), c.seesTrigger ? "Zone" : "Floor") << what;
        EXPECT_EQ(Physics::CheckSphere(zone, 0.2f, all, c.rule), c.seesTrigger) << what;
        EXPECT_EQ(Physics::CheckCapsule(zone, zone + Vector3(0, 0.3f, 0), 0.2f, all, c.rule), c.seesTrigger)
            << what;
        EXPECT_EQ(Physics::OverlapSphere(zone, 0.2f, all, c.rule).size(), c.seesTrigger ? 1u : 0u) << what;
    }
}

struct OverlapCase {
    const char* what;
    Vector3 a, b;
    float radius;
    bool touches;
};

TEST_F(PhysicsTest, CheckCapsuleFindsTheCeilingAndNotOpenSpace) {
    BuildFixtureWorld();
    // The ledge test's standing-room capsule: height 2, radius 0.5 × 0.95, from just above the ground.
    const float r = 0.475f;
    const Vector3 underCeiling(10, 0.55f, -10), open(0, 0.55f, 20);
    const Vector3 rampUp = ramp50->transform()->up(), rampAlong = ramp50->transform()->right();
    const Vector3 rampTop = ramp50->transform()->position() + rampUp * 0.1f;
    const OverlapCase cases[] = {
        {"under the low ceiling", underCeiling, underCeiling + Vector3(0, 0.9f, 0), r, true},
        {"open space", open, open + Vector3(0, 0.9f, 0), r, false},
        {"just below the ceiling", underCeiling, underCeiling + Vector3(0, 0.76f, 0), r, false},
        {"just into the floor", open - Vector3(0, 0.1f, 0), open + Vector3(0, 0.8f, 0), r, true},
        {"lying 5 cm above the 50° ramp", rampTop + rampUp * 0.35f - rampAlong,
         rampTop + rampUp * 0.35f + rampAlong, 0.3f, false},
        {"lying 5 cm into the 50° ramp", rampTop + rampUp * 0.25f - rampAlong,
         rampTop + rampUp * 0.25f + rampAlong, 0.3f, true},
        {"beside the ramp's far edge", rampTop + rampAlong * 2.31f, rampTop + rampAlong * 2.31f + rampUp,
         0.3f, false},
        {"over the ramp's far edge", rampTop + rampAlong * 2.29f, rampTop + rampAlong * 2.29f + rampUp, 0.3f,
         true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Physics::CheckCapsule(c.a, c.b, c.radius), c.touches) << c.what;
        EXPECT_EQ(Physics::OverlapCapsule(c.a, c.b, c.radius).empty(), !c.touches) << c.what;
    }
    EXPECT_TRUE(Physics::CheckSphere({10, 1.6f, -10}, 0.25f));
    EXPECT_FALSE(Physics::CheckSphere({10, 1.5f, -10}, 0.25f));
}

TEST_F(PhysicsTest, OverlapSphereReturnsTouchingCollidersInEnableOrder) {
    BuildFixtureWorld();
    Physics::queriesHitTriggers = false;
    // Around the wall's foot: the floor and the wall, not the backstop 3.65 m away.
    std::vector<Collider*> found = Physics::OverlapSphere({4.5f, 0.2f, 0}, 0.5f);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->name(), "Floor");
    EXPECT_EQ(found[1]->name(), "Wall");
    // The same into a reused vector.
    std::vector<Collider*> reused(5, nullptr);
    EXPECT_EQ(Physics::OverlapSphere({4.5f, 0.2f, 0}, 0.5f, reused), 2);
    EXPECT_EQ(reused, found);
    // The trigger volume only when asked for.
    EXPECT_TRUE(Physics::OverlapSphere({0, 1, -15}, 0.5f).empty());
    ASSERT_EQ(
        Physics::OverlapSphere({0, 1, -15}, 0.5f, LayerMask::AllLayers, QueryTriggerInteraction::Collide)
            .size(),
        1u);
    // Bad radii find nothing and say why.
    LogCapture log;
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, -1).empty());
    EXPECT_FALSE(Physics::CheckSphere({0, 0, 0}, std::nanf("")));
    EXPECT_EQ(log.Count(LogLevel::Warning, "radius"), 2);
}

struct ShapePairCase {
    const char* what;
    PhysicsShape a, b;
    bool overlaps;
};

TEST(PhysicsShapeTest, OverlapTestsSeparateAtTheRightGap) {
    const float h = std::sqrt(0.5f);  // half the diagonal of a unit cube's face
    auto cube = [](const Vector3& at, const Vector3& euler) {
        LocalShape l;
        l.kind = ShapeKind::Box;
        l.halfExtents = Vector3(0.5f);
        return PhysicsShape(l, at, math::Euler(euler));
    };
    auto pill = [](const Vector3& a, const Vector3& b) { return PhysicsShape::Capsule(a, b, 0.25f); };
    // Only the cross product of two edges separates these cubes: an edge along z meets one along y.
    const Vector3 edgeZ(0, 0, 45), edgeY(0, 45, 0);
    const ShapePairCase cases[] = {
        {"edge to edge, 1 cm apart", cube({0, 0, 0}, edgeZ), cube({2 * h + 0.01f, 0.1f, 0.1f}, edgeY), false},
        {"edge to edge, 1 cm into", cube({0, 0, 0}, edgeZ), cube({2 * h - 0.01f, 0.1f, 0.1f}, edgeY), true},
        {"corner to face, 1 cm apart", cube({0, 0, 0}, {}), cube({0.5f + h + 0.01f, 0, 0}, edgeY), false},
        {"corner to face, 1 cm into", cube({0, 0, 0}, {}), cube({0.5f + h - 0.01f, 0, 0}, edgeY), true},
        {"crossed capsules, 1 cm apart", pill({-1, 0, 0}, {1, 0, 0}), pill({0, 0.51f, -1}, {0, 0.51f, 1}),
         false},
        {"crossed capsules, 1 cm into", pill({-1, 0, 0}, {1, 0, 0}), pill({0, 0.49f, -1}, {0, 0.49f, 1}),
         true},
        {"capsule past a cube's edge", cube({0, 0, 0}, {}),
         pill({0.5f + 0.19f, 0.5f + 0.19f, -2}, {0.69f, 0.69f, 2}), false},
        {"capsule grazing a cube's edge", cube({0, 0, 0}, {}), pill({0.67f, 0.67f, -2}, {0.67f, 0.67f, 2}),
         true},
        {"spheres 1 cm apart", PhysicsShape::Sphere({0, 0, 0}, 0.5f),
         PhysicsShape::Sphere({0, 1.01f, 0}, 0.5f), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.Overlaps(c.b), c.overlaps) << c.what;
        EXPECT_EQ(c.b.Overlaps(c.a), c.overlaps) << c.what;
    }
}

// ------------------------------------------------------------------------------------------ triggers

struct PassCase {
    const char* what;
    bool kinematic;  // moved by MovePosition, else a dynamic body moved by its velocity
};

TEST_F(PhysicsTest, BodyPassingThroughATriggerEntersAndExitsOnce) {
    BuildFixtureWorld();
    auto* zoneLog = scene.Find("Zone")->AddComponent<TriggerLog>();
    for (const PassCase& c : {PassCase{"dynamic", false}, PassCase{"kinematic", true}}) {
        zoneLog->enters = zoneLog->exits = 0;
        zoneLog->events.clear();
        GameObject* ball = Ball(std::string("Ball_") + c.what, {-5, 1, -15}, 0.25f, false);
        auto* rb = ball->GetComponent<Rigidbody>();
        rb->isKinematic = c.kinematic;
        auto* ballLog = ball->AddComponent<TriggerLog>();
        int insideSteps = 0;
        for (int i = 0; i < 100; ++i) {  // 5 m/s for 2 s: from x -5 to 5, through the zone at -1..1
            if (c.kinematic) {
                rb->MovePosition(rb->position() + Vector3(0.1f, 0, 0));
            } else {
                rb->SetVelocity({5, 0, 0});
            }
            Steps(1);
            if (zoneLog->enters > zoneLog->exits) ++insideSteps;
        }
        EXPECT_NEAR(ball->transform()->position().x, 5.0f, 1e-3f) << c.what;
        EXPECT_EQ(zoneLog->events, (std::vector<std::string>{"+" + ball->name(), "-" + ball->name()}))
            << c.what;
        EXPECT_EQ(ballLog->events, (std::vector<std::string>{"+Zone", "-Zone"})) << c.what;
        // Inside while any part of the ball overlaps the 2 m zone: 2.5 m at 0.1 m per step.
        EXPECT_NEAR(insideSteps, 25, 1) << c.what;
        scene.Destroy(ball);
        Steps(1);
    }
}

TEST_F(PhysicsTest, TriggerExitRulesForDisabledDestroyedAndTeleportedBodies) {
    BuildFixtureWorld();
    auto* zoneLog = scene.Find("Zone")->AddComponent<TriggerLog>();
    GameObject* ball = Ball("Visitor", {0, 1, -15}, 0.25f, false);
    Steps(1);
    ASSERT_EQ(zoneLog->enters, 1);

    // Disabled while inside: no exit; enabled again: a fresh enter.
    auto* sphere = ball->GetComponent<SphereCollider>();
    sphere->SetEnabled(false);
    Steps(3);
    EXPECT_EQ(zoneLog->exits, 0);
    EXPECT_FALSE(
        Physics::CheckSphere({0, 1, -15}, 0.1f, LayerMask::AllLayers, QueryTriggerInteraction::Ignore));
    sphere->SetEnabled(true);
    Steps(1);
    EXPECT_EQ(zoneLog->enters, 2);

    // Teleported out: nothing until the step, then one exit.
    auto* rb = ball->GetComponent<Rigidbody>();
    rb->SetPosition({0, 1, -25});
    EXPECT_EQ(ball->transform()->position().z, -15.0f);
    EXPECT_EQ(rb->position().z, -25.0f);
    EXPECT_EQ(zoneLog->exits, 0);
    Steps(1);
    EXPECT_EQ(ball->transform()->position().z, -25.0f);
    EXPECT_EQ(zoneLog->exits, 1);

    // Teleported back and destroyed while inside: no exit.
    rb->SetPosition({0, 1, -15});
    Steps(1);
    EXPECT_EQ(zoneLog->enters, 3);
    scene.Destroy(ball);
    Steps(3);
    EXPECT_EQ(zoneLog->exits, 1);
    EXPECT_EQ(scene.GetModule<PhysicsWorld>().triggerPairCount(), 0);
}

TEST_F(PhysicsTest, TriggersNeedABodyAndCollidingLayers) {
    BuildFixtureWorld();
    auto* zoneLog = scene.Find("Zone")->AddComponent<TriggerLog>();
    // A static collider moved into the zone by code: neither side has a body.
    GameObject* crate = scene.Find("Crate");
    crate->transform()->SetPosition({0, 1, -15});
    Steps(2);
    EXPECT_EQ(zoneLog->enters, 0);
    crate->transform()->SetPosition({-3, 0.5f, -18});
    // A body on a layer the zone's layer ignores.
    Physics::IgnoreLayerCollision(9, 0);
    GameObject* ball = Ball("Stranger", {0, 1, -15}, 0.25f, false);
    ball->SetLayer(9);
    Steps(2);
    EXPECT_EQ(zoneLog->enters, 0);
    // The matrix is read every step: allowing the pair again starts the overlap.
    Physics::IgnoreLayerCollision(9, 0, false);
    Steps(1);
    EXPECT_EQ(zoneLog->enters, 1);
    // A trigger on the body itself sees the zone, and a trigger never sees its own body's colliders.
    GameObject* aura = scene.CreateGameObject("Aura", ball->transform());
    auto* auraBox = aura->AddComponent<BoxCollider>();
    auraBox->isTrigger = true;
    auto* auraLog = aura->AddComponent<TriggerLog>();
    Steps(1);
    EXPECT_EQ(auraLog->events, std::vector<std::string>{"+Zone"});
}

// ------------------------------------------------------------------------------------------ the player's
// body

TEST_F(PhysicsTest, VelocityDrivenCapsuleStopsAtAWallWithoutSinkingIn) {
    BuildFixtureWorld();
    GameObject* player = Player({0.03f, 0, 0});  // off the 0.1 m step grid
    player->GetComponent<Mover>()->velocity = {5, 0, 0};
    float deepest = -1;
    for (int i = 0; i < 150; ++i) {
        Steps(1);
        deepest = std::max(deepest, player->transform()->position().x + 0.5f - 4.9f);
    }
    EXPECT_NEAR(player->transform()->position().x, 4.4f, 0.01f);
    EXPECT_LT(deepest, 0.01f);
    EXPECT_NEAR(player->transform()->position().y, 0.0f, 1e-4f);
    EXPECT_NEAR(player->transform()->position().z, 0.0f, 1e-4f);
}

TEST_F(PhysicsTest, VelocityDrivenCapsuleSlidesAlongAWall) {
    BuildFixtureWorld();
    GameObject* player = Player({4.3f, 0, -3});
    player->GetComponent<Mover>()->velocity = {3, 0, 2};
    Steps(50);
    Vector3 p = player->transform()->position();
    EXPECT_NEAR(p.x, 4.4f, 0.01f);
    EXPECT_NEAR(p.z, -1.0f, 0.05f);  // no friction: the full 2 m/s along the wall for 1 s
    EXPECT_NEAR(p.y, 0.0f, 1e-4f);
    EXPECT_EQ(player->transform()->rotation(), Quaternion(1, 0, 0, 0));
}

struct TunnelCase {
    const char* what;
    bool capsule;  // the player's capsule, else a small ball
    float speed;
};

TEST_F(PhysicsTest, FastBodiesDoNotPassThroughAThinWall) {
    Box("Floor", {0, -0.5f, 0}, {60, 1, 60});
    Box("Thin", {5, 1.5f, 0}, {0.2f, 3, 10});
    const TunnelCase cases[] = {
        {"capsule at 10 m/s", true, 10},
        {"capsule at 30 m/s", true, 30},
        {"0.1 m ball at 10 m/s", false, 10},
        {"0.1 m ball at 40 m/s", false, 40},
    };
    for (const TunnelCase& c : cases) {
        GameObject* body = nullptr;
        float radius = 0.5f;
        // Started off the step grid, so no step happens to end exactly at the wall.
        if (c.capsule) {
            body = Player({0.35f, 0, 0});
        } else {
            body = Ball("Pellet", {0.35f, 1, 0}, 0.1f, false);
            body->AddComponent<Mover>();
            radius = 0.1f;
        }
        body->GetComponent<Mover>()->velocity = {c.speed, 0, 0};
        float farthest = -10;
        for (int i = 0; i < 60; ++i) {
            Steps(1);
            farthest = std::max(farthest, body->transform()->position().x + radius);
        }
        EXPECT_LT(farthest, 4.9f + 0.01f) << c.what;
        EXPECT_GT(body->transform()->position().x + radius, 4.9f - 0.02f) << c.what;
        scene.Destroy(body);
        Steps(1);
    }
}

TEST_F(PhysicsTest, GroundedCapsuleStaysOnTheFloorWithoutDrift) {
    BuildFixtureWorld();
    GameObject* player = Player({1, 0, 1});
    const Vector3 start = player->transform()->position();
    for (int i = 0; i < 500; ++i) Steps(1);
    EXPECT_EQ(player->transform()->position(), start);
    // Walking about on the floor keeps the height too.
    player->GetComponent<Mover>()->velocity = {0, 0, 3};
    Steps(100);
    EXPECT_NEAR(player->transform()->position().z, 7.0f, 1e-3f);
    EXPECT_NEAR(player->transform()->position().y, 0.0f, 1e-5f);
}

TEST_F(PhysicsTest, ShrunkCapsuleKeepsItsFeet) {
    BuildFixtureWorld();
    GameObject* player = Player({1, 0, 1});
    auto* cap = player->GetComponent<CapsuleCollider>();
    Steps(10);
    const PhysicsShape before = cap->WorldShape();
    const float feet = before.segmentA().y - before.radius();
    EXPECT_NEAR(feet, 0.0f, 1e-5f);
    cap->height = 1;
    cap->center = Vector3(0, 0.5f, 0);
    Steps(50);
    const PhysicsShape after = cap->WorldShape();
    EXPECT_NEAR(after.segmentA().y - after.radius(), feet, 1e-5f);
    EXPECT_NEAR(player->transform()->position().y, 0.0f, 1e-5f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({1, 5, 1}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, cap);
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-4f);
    // Standing up again under nothing restores the height, still on the floor.
    cap->height = 2;
    cap->center = Vector3(0, 1, 0);
    Steps(5);
    ASSERT_TRUE(Physics::Raycast({1, 5, 1}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.point.y, 2.0f, 1e-4f);
    EXPECT_NEAR(player->transform()->position().y, 0.0f, 1e-5f);
}

// ------------------------------------------------------------------------------------------ code moves

TEST_F(PhysicsTest, CodeMovedStaticCollidersAreSeenByTheNextQueryAndStep) {
    BuildFixtureWorld();
    GameObject* block = scene.Find("Block");
    RaycastHit hit;
    block->transform()->SetPosition({0, 1, 20});
    ASSERT_TRUE(Physics::Raycast({0, 5, 20}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject(), block);
    ASSERT_TRUE(Physics::Raycast({10, 5, 10}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider->name(), "Floor");
    // Moving a parent moves its child's collider.
    GameObject* carriage = scene.CreateGameObject("Carriage");
    GameObject* seat = Box("Seat", {0, 0.5f, 25}, {1, 1, 1});
    seat->transform()->SetParent(carriage->transform());
    carriage->transform()->SetPosition({2, 0, 0});
    ASSERT_TRUE(Physics::Raycast({2, 5, 25}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject(), seat);
    // A wall put in the player's way stops it at the next step.
    GameObject* player = Player({0, 0, 30});
    player->GetComponent<Mover>()->velocity = {4, 0, 0};
    Steps(10);
    block->transform()->SetPosition({3, 1, 30});  // faces at x 2 and 4
    Steps(50);
    EXPECT_NEAR(player->transform()->position().x, 1.5f, 0.01f);
}

TEST_F(PhysicsTest, GravityAndItsSwitchApplyFromTheNextStep) {
    GameObject* ball = Ball("Drop", {0, 50, 0}, 0.5f);
    auto* rb = ball->GetComponent<Rigidbody>();
    Steps(1);
    EXPECT_NEAR(rb->velocity().y, -9.81f * 0.02f, 1e-5f);
    Physics::gravity = Vector3(0, -20, 0);
    Steps(1);
    EXPECT_NEAR(rb->velocity().y, -9.81f * 0.02f - 0.4f, 1e-5f);
    rb->useGravity = false;
    Steps(5);
    EXPECT_NEAR(rb->velocity().y, -9.81f * 0.02f - 0.4f, 1e-5f);
    rb->SetVelocity({1, 0, 0});
    EXPECT_EQ(rb->velocity(), Vector3(1, 0, 0));  // read back at once, applied at the step
    Steps(1);
    EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-6f);
    EXPECT_NEAR(rb->velocity().y, 0.0f, 1e-6f);
}

TEST_F(PhysicsTest, KinematicBodyFollowsCodePushesOthersAndCanBeReleased) {
    Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    GameObject* pusher = Box("Pusher", {-3, 0.6f, 0}, {1, 1, 1});
    auto* rb = pusher->AddComponent<Rigidbody>();
    rb->isKinematic = true;
    GameObject* ball = Ball("Ball", {0, 0.5f, 0}, 0.5f);
    Steps(10);
    EXPECT_NEAR(pusher->transform()->position().y, 0.6f, 1e-6f);  // no gravity on a kinematic body
    for (int i = 0; i < 50; ++i) {
        rb->MovePosition(rb->position() + Vector3(0.08f, 0, 0));  // 4 m/s
        Steps(1);
    }
    EXPECT_NEAR(pusher->transform()->position().x, 1.0f, 1e-4f);
    EXPECT_GT(ball->transform()->position().x, 1.4f);  // shoved ahead of the box
    // Released, it falls onto the floor and rests.
    rb->isKinematic = false;
    Steps(50);
    EXPECT_NEAR(pusher->transform()->position().y, 0.5f, 0.02f);
}

TEST_F(PhysicsTest, LayerMatrixDecidesContacts) {
    Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    GameObject* resting = Ball("Resting", {-2, 1, 0}, 0.5f);
    GameObject* ghost = Ball("Ghost", {2, 1, 0}, 0.5f);
    ghost->SetLayer(9);
    Physics::IgnoreLayerCollision(9, 0);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(0, 9));
    Steps(60);
    EXPECT_NEAR(resting->transform()->position().y, 0.5f, 0.01f);
    EXPECT_LT(ghost->transform()->position().y, -1.0f);
    // Ignoring the pair while resting: it falls through from the next step.
    resting->SetLayer(9);
    Steps(30);
    EXPECT_LT(resting->transform()->position().y, 0.0f);
}

TEST_F(PhysicsTest, BodyOfSeveralCollidersRestsOnItsLowestParts) {
    Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    GameObject* cart = scene.CreateGameObject("Cart");
    cart->transform()->SetPosition({0, 1, 0});
    cart->AddComponent<Rigidbody>();
    BoxCollider* wheels[2];
    for (int i = 0; i < 2; ++i) {
        GameObject* w = scene.CreateGameObject(i ? "Right" : "Left", cart->transform());
        w->transform()->SetLocalPosition({i ? 0.6f : -0.6f, 0.25f, 0});
        wheels[i] = w->AddComponent<BoxCollider>();
        wheels[i]->size = Vector3(0.5f);
    }
    Steps(100);
    EXPECT_NEAR(cart->transform()->position().y, 0.0f, 0.01f);
    EXPECT_NEAR(math::Angle(cart->transform()->rotation(), Quaternion(1, 0, 0, 0)), 0.0f, 0.5f);
    EXPECT_EQ(wheels[0]->attachedRigidbody(), cart->GetComponent<Rigidbody>());
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0.6f, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, wheels[1]);
    EXPECT_EQ(hit.rigidbody(), cart->GetComponent<Rigidbody>());
}

TEST_F(PhysicsTest, StepsAreDeterministic) {
    auto run = [](std::vector<Vector3>& out) {
        testsupport::ResetEngineClock();
        Scene s;
        Scene::SetActive(&s);
        auto box = [&](const Vector3& c, const Vector3& size, const Vector3& euler) {
            GameObject* go = s.CreateGameObject("Box");
            go->transform()->SetPositionAndRotation(c, math::Euler(euler));
            go->AddComponent<BoxCollider>()->size = size;
        };
        box({0, -0.5f, 0}, {20, 1, 20}, {});
        box({0, 1, 0}, {4, 0.2f, 4}, {0, 0, 25});
        std::vector<Rigidbody*> bodies;
        for (int i = 0; i < 6; ++i) {
            GameObject* go = s.CreateGameObject("Drop");
            go->transform()->SetPosition({-1.5f + 0.6f * i, 3 + 0.5f * i, 0.1f * i});
            bodies.push_back(go->AddComponent<Rigidbody>());
            if (i % 2) {
                go->AddComponent<BoxCollider>()->size = Vector3(0.4f);
            } else {
                go->AddComponent<SphereCollider>()->radius = 0.25f;
            }
        }
        for (int i = 0; i < 200; ++i) s.Step(0.02);
        for (Rigidbody* rb : bodies) out.push_back(rb->transform()->position());
        Scene::SetActive(nullptr);
    };
    std::vector<Vector3> a, b;
    run(a);
    run(b);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(Vector3)), 0);
    EXPECT_LT(a[0].y, 3.0f);  // they did fall
}

// ------------------------------------------------------------------------------------------ fields and data

TEST_F(PhysicsTest, ScaleAppliesToEachShapeAsADesignerExpects) {
    GameObject* parent = scene.CreateGameObject("Parent");
    parent->transform()->SetLocalScale({2, 2, 2});
    GameObject* box = Box("Box", {0, 0, 0}, {1, 1, 1});
    box->transform()->SetParent(parent->transform(), false);
    GameObject* ball = scene.CreateGameObject("Ball");
    ball->transform()->SetPosition({10, 0, 0});
    ball->transform()->SetLocalScale({1, 3, 2});
    ball->AddComponent<SphereCollider>()->radius = 0.5f;
    GameObject* pill = scene.CreateGameObject("Pill");
    pill->transform()->SetPosition({20, 0, 0});
    pill->transform()->SetLocalScale({2, 0.5f, 1});
    pill->AddComponent<CapsuleCollider>();  // radius 0.5 × 2, height 2 × 0.5: a sphere of radius 1
    GameObject* tall = scene.CreateGameObject("Tall");
    tall->transform()->SetPosition({30, 0, 0});
    tall->transform()->SetLocalScale({1, 2, 0.5f});
    tall->AddComponent<CapsuleCollider>();  // radius 0.5, height 4
    struct Probe {
        Vector3 from;
        float expectedTopY;
    };
    for (const Probe& p : {Probe{{0.9f, 5, 0}, 1.0f}, Probe{{10, 5, 0}, 1.5f}, Probe{{20, 5, 0}, 1.0f},
                           Probe{{30, 5, 0}, 2.0f}}) {
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(p.from, {0, -1, 0}, hit)) << p.from.x;
        EXPECT_NEAR(hit.point.y, p.expectedTopY, 1e-4f) << p.from.x;
    }
    EXPECT_FALSE(Physics::Raycast({21.1f, 5, 0}, {0, -1, 0}));
    ExpectVec(ball->GetComponent<SphereCollider>()->ClosestPoint({10, 0, 5}), {10, 0, 1.5f}, 1e-5f,
              "closest");
    ExpectVec(box->GetComponent<BoxCollider>()->ClosestPoint({3, 3, 0.5f}), {1, 1, 0.5f}, 1e-5f, "closest");
    ExpectVec(box->GetComponent<BoxCollider>()->ClosestPoint({0.5f, 0, 0}), {0.5f, 0, 0}, 1e-5f, "inside");
}

TEST_F(PhysicsTest, BadFieldValuesAreClampedWithOneWarning) {
    LogCapture log;
    GameObject* flat = Box("Flat", {0, 0, 0}, {2, 0, -1});
    auto* cap = scene.CreateGameObject("Odd")->AddComponent<CapsuleCollider>();
    cap->transform()->SetPosition({5, 0, 0});
    cap->direction = 7;
    cap->radius = std::nanf("");
    GameObject* heavy = Ball("Weightless", {10, 5, 0}, 0.5f);
    heavy->GetComponent<Rigidbody>()->mass = 0;
    Steps(20);
    EXPECT_EQ(log.Count(LogLevel::Warning, "size.y 0 must be positive"), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning, "size.z -1 must be positive"), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning, "direction 7"), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning, "mass 0 must be positive"), 1);
    // Clamped, not dropped: the flat box is a 2 m plate a millimetre thick; the body still falls.
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0.9f, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject(), flat);
    EXPECT_NEAR(hit.distance, 5 - 0.0005f, 1e-4f);
    EXPECT_LT(heavy->transform()->position().y, 5.0f);
    // Fixing the value and breaking it again warns again.
    flat->GetComponent<BoxCollider>()->size = Vector3(1);
    Steps(1);
    flat->GetComponent<BoxCollider>()->size = Vector3(1, 0, 1);
    Steps(1);
    EXPECT_EQ(log.Count(LogLevel::Warning, "size.y 0 must be positive"), 2);
}

TEST_F(PhysicsTest, CollidersLoadFromASceneFileAndInstantiateCopiesThem) {
    RegisterEngine();
    std::string error;
    auto loaded = SceneLoader::LoadText(R"({
      "layers": {"8": "Player", "9": "Props"},
      "ignoreLayerCollisions": [["Props", "Player"]],
      "objects": [
        {"name": "Floor", "transform": {"position": [0, -0.5, 0]},
         "components": [{"type": "BoxCollider", "size": [20, 1, 20], "friction": 0.8}]},
        {"name": "Gate", "transform": {"position": [0, 1, 5]},
         "components": [
           {"type": "BoxCollider", "size": [2, 2, 0.5], "center": [0, 0.5, 0], "isTrigger": true}]},
        {"name": "Hero", "layer": "Player",
         "components": [
           {"type": "Rigidbody", "mass": 70, "useGravity": false, "constraints": "FreezeRotation"},
           {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0], "friction": 0}]},
        {"name": "Pebble", "layer": "Props", "transform": {"position": [0, 3, 0]},
         "components": [{"type": "Rigidbody"}, {"type": "SphereCollider", "radius": 0.25}]}
      ]})",
                                        "physics.json", &error);
    ASSERT_TRUE(loaded) << error;
    Scene& s = *loaded;
    Scene::SetActive(&s);
    auto* gate = s.Find("Gate")->GetComponent<BoxCollider>();
    EXPECT_TRUE(gate->isTrigger);
    EXPECT_EQ(gate->size, Vector3(2, 2, 0.5f));
    EXPECT_EQ(gate->center, Vector3(0, 0.5f, 0));
    auto* hero = s.Find("Hero");
    auto* heroCap = hero->GetComponent<CapsuleCollider>();
    EXPECT_FLOAT_EQ(heroCap->radius, 0.4f);
    EXPECT_FLOAT_EQ(heroCap->height, 1.8f);
    EXPECT_FLOAT_EQ(heroCap->friction, 0.0f);
    EXPECT_FLOAT_EQ(s.Find("Floor")->GetComponent<BoxCollider>()->friction, 0.8f);
    auto* heroBody = hero->GetComponent<Rigidbody>();
    EXPECT_FLOAT_EQ(heroBody->mass, 70.0f);
    EXPECT_FALSE(heroBody->useGravity);
    EXPECT_TRUE(heroBody->rotationFrozen());

    RaycastHit hit;
    ASSERT_TRUE(
        Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit, Physics::Infinity, ~LayerMask::GetMask({"Props"})));
    EXPECT_EQ(hit.collider, heroCap);
    EXPECT_NEAR(hit.point.y, 1.8f, 1e-4f);
    ASSERT_TRUE(Physics::Raycast({0, 5, 5}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, gate);
    EXPECT_NEAR(hit.distance, 2.5f, 1e-4f);  // centre offset: the gate's top is at 2.5
    // The pebble's layer ignores the hero's: it falls through the hero onto the floor.
    for (int i = 0; i < 100; ++i) s.Step(0.02);
    EXPECT_NEAR(s.Find("Pebble")->transform()->position().y, 0.25f, 0.01f);
    EXPECT_NEAR(hero->transform()->position().y, 0.0f, 1e-4f);

    GameObject* copy = s.Instantiate(hero, Vector3(5, 0, 0), Quaternion(1, 0, 0, 0));
    auto* copyCap = copy->GetComponent<CapsuleCollider>();
    ASSERT_NE(copyCap, nullptr);
    EXPECT_FLOAT_EQ(copyCap->radius, 0.4f);
    EXPECT_FLOAT_EQ(copyCap->height, 1.8f);
    EXPECT_EQ(copyCap->center, heroCap->center);
    EXPECT_FLOAT_EQ(copyCap->friction, 0.0f);
    auto* copyBody = copy->GetComponent<Rigidbody>();
    EXPECT_FLOAT_EQ(copyBody->mass, 70.0f);
    EXPECT_EQ(copyBody->constraints, RigidbodyConstraints::FreezeRotation);
    EXPECT_EQ(copyCap->attachedRigidbody(), copyBody);
    EXPECT_EQ(s.GetModule<PhysicsWorld>().colliderCount(), 5);
    ASSERT_TRUE(Physics::Raycast({5, 5, 0.1f}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, copyCap);
    Scene::SetActive(nullptr);
}

}  // namespace

// The world looks only at colliders something changed: a move far up the hierarchy of a collider that
// nothing read in between, a field written after its first step, an object's layer, and a collider
// taken into a body by a new parent are each seen, by queries and by the next step.
TEST_F(PhysicsTest, ChangesAreSeenWithoutLookingAtEveryCollider) {
    Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    GameObject* root = scene.CreateGameObject("Root");
    GameObject* mid = scene.CreateGameObject("Mid", root->transform());
    GameObject* crate = scene.CreateGameObject("Crate", mid->transform());
    crate->transform()->SetLocalPosition({0, 0.5f, 0});
    auto* box = crate->AddComponent<BoxCollider>();
    Steps(2);
    RaycastHit hit;
    auto down = [&](float x, float z) {
        return Physics::Raycast({x, 5, z}, {0, -1, 0}, hit) && hit.collider == box;
    };
    ASSERT_TRUE(down(0, 0));
    // Local writes move nothing that anyone reads: only the pushed stamp tells the physics.
    root->transform()->SetLocalPosition({4, 0, 0});
    mid->transform()->SetLocalPosition({0, 0, 2});
    EXPECT_TRUE(down(4, 2));
    EXPECT_FALSE(down(0, 0));
    Steps(1);
    EXPECT_TRUE(down(4, 2));
    // A field written after the collider's first step reshapes it at the next step.
    box->size = Vector3(3, 1, 3);
    Steps(1);
    EXPECT_TRUE(down(5.2f, 3.2f));
    // A layer the query's mask leaves out.
    crate->SetLayer(9);
    Steps(1);
    EXPECT_FALSE(Physics::Raycast({4, 5, 2}, {0, -1, 0}, hit, 10.0f, ~(1 << 9)) && hit.collider == box);
    // A new parent with a body makes the crate a part of it: it falls with it onto the floor.
    GameObject* cart = scene.CreateGameObject("Cart");
    cart->transform()->SetPosition({4, 3, 2});
    auto* rb = cart->AddComponent<Rigidbody>();
    Steps(1);
    crate->transform()->SetParent(cart->transform(), false);
    crate->transform()->SetLocalPosition({0, 0, 0});
    Steps(120);
    EXPECT_EQ(box->attachedRigidbody(), rb);
    EXPECT_NEAR(cart->transform()->position().y, 0.5f, 0.02f);
}
