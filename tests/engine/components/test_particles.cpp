// Particles: fixed pools per kind, bursts and streams, life and motion, the quality budget's share, and
// presets that cannot be used.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ComponentsTest.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Log.h"
#include "engine/core/QualitySettings.h"
#include "engine/effects/ParticleKind.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/effects/ParticleWorld.h"
#include "engine/scene/GameObject.h"

using namespace engine;

namespace {

// Runs the particle effects through small scenes built from inline JSON and checks how many
// particles start, live and die. Each test loads a scene, takes that scene's ParticleWorld, starts
// particles through a system's Play, a stream or a direct Burst by kind name, then steps time.
// Both routes fill the one pool that the kind has in that world, so most checks read the pool's or
// the world's counts and not the system. Stepping the world moves particles already started; the
// stream tests step the whole scene, because the system component has to run as well.
class ParticlesTest : public componenttest::ComponentsTest {
protected:
    void TearDown() override {
        // The level is set through a static call and would carry over into the next test, so it
        // goes back to the default even when a test stops early on an ASSERT.
        QualitySettings::SetLevel(QualitySettings::kDefault);
        componenttest::ComponentsTest::TearDown();
    }

    // A camera at the origin looking along +z, and one system per kind named.
    std::unique_ptr<Scene> Load(const std::string& systems) {
        std::string error;
        // The text in systems is pasted straight after the camera object, so it has to begin with
        // a comma. An empty string leaves the camera alone in the scene, which is enough for tests
        // that burst by kind name.
        auto scene = SceneLoader::LoadText(
            R"({"objects": [{"name": "Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]})" +
                systems + "]}",
            "particles.json", &error);
        // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and this
        // method returns one. A failed load therefore hands back null, and each caller asserts on
        // the scene before using it.
        EXPECT_TRUE(scene) << error;
        return scene;
    }
    static ParticleSystem* System(Scene& scene, const char* name) {
        GameObject* o = scene.Find(name);
        return o ? o->GetComponent<ParticleSystem>() : nullptr;
    }
};

TEST_F(ParticlesTest, ABurstStartsItsCountAndAFullPoolDropsTheRestWithoutGrowing) {
    auto scene = Load(R"(, {"name": "A", "components": [{"type": "ParticleSystem", "kind": "Still"}]},
                          {"name": "B", "transform": {"position": [3, 0, 0]},
                           "components": [{"type": "ParticleSystem", "kind": "Still"}]})");
    ASSERT_TRUE(scene);
    ParticleWorld& world = ParticleWorld::Of(*scene);
    ParticlePool& pool = world.Kind("Still");
    ASSERT_TRUE(pool.loaded);
    EXPECT_EQ(world.pools().size(), 1u) << "two systems of a kind share its pool";
    // The address and capacity are noted before any burst. If a full pool grew its vector, the
    // storage would be reallocated or the capacity would rise, and the checks after the bursts
    // would show it.
    const Particle* slots = pool.particles.data();
    const size_t capacity = pool.particles.capacity();

    EXPECT_EQ(System(*scene, "A")->Play(), 5);
    EXPECT_EQ(pool.alive, 5);
    // Both systems ask for 5 out of 8 slots: A gets 5, B gets the 3 that are left, and the other 2
    // are counted as dropped. A burst cut short still counts as an effect, hence 2 effects.
    EXPECT_EQ(System(*scene, "B")->Play(), 3) << "capacity 8";
    EXPECT_EQ(pool.alive, 8);
    EXPECT_EQ(pool.dropped, 2);
    EXPECT_EQ(pool.effects, 2);
    EXPECT_EQ(pool.particles.data(), slots);
    EXPECT_EQ(pool.particles.capacity(), capacity);
    // B's particles start where B is.
    EXPECT_FLOAT_EQ(pool.particles[7].position.x, 3.0f);
}

TEST_F(ParticlesTest, ParticlesDieAtTheirLifetime) {
    auto scene = Load("");
    ASSERT_TRUE(scene);
    ParticleWorld& world = ParticleWorld::Of(*scene);
    world.Burst("Still", Vector3(0.0f));  // lifetime 0.5 s, no jitter
    // The three steps bring the age to 0.3, 0.45 and 0.55 s, so the 0.5 s lifetime is approached
    // from below and then passed. The second burst of 5 fits the pool of 8 only if the dead
    // particles gave up their slots; otherwise 3 would start.
    world.Step(0.3f);
    EXPECT_EQ(world.alive(), 5);
    world.Step(0.15f);
    EXPECT_EQ(world.alive(), 5);
    world.Step(0.1f);
    EXPECT_EQ(world.alive(), 0);
    // Their slots are used again.
    EXPECT_EQ(world.Burst("Still", Vector3(0.0f)), 5);
}

TEST_F(ParticlesTest, GravityPullsDownAndTheCameraPointCatchesWhatIsDrawnToIt) {
    auto scene = Load("");
    ASSERT_TRUE(scene);
    ParticleWorld& world = ParticleWorld::Of(*scene);
    world.Burst("Falling", Vector3(0, 10, 0));
    world.Burst("Homing", Vector3(4, 0, 6));
    for (int i = 0; i < 60; ++i) world.Step(1.0f / 60);
    const ParticlePool& falling = world.Kind("Falling");
    // An ASSERT, because the next checks read slot 0 and mean nothing if the particles are gone.
    ASSERT_EQ(falling.alive, 4);
    // 4.9 m in a second, give or take the step.
    EXPECT_NEAR(falling.particles[0].position.y, 10.0f - 4.905f, 0.2f);
    EXPECT_LT(falling.particles[0].velocity.y, -9.0f);
    // Pulled toward (0, 0, 2) in front of the camera, every one is caught well before its 5 s.
    for (int i = 0; i < 120 && world.Kind("Homing").alive > 0; ++i) world.Step(1.0f / 60);
    // The loop adds at most 120 steps to the 60 already taken, 3 s in all. That is short of the 5
    // s lifetime, so an empty pool means the particles were caught and did not simply expire.
    EXPECT_EQ(world.Kind("Homing").alive, 0);
}

TEST_F(ParticlesTest, AStreamStartsItsRateWhileEmittingAndCountsAsOneEffect) {
    auto scene =
        Load(R"(, {"name": "S", "components": [{"type": "ParticleSystem", "kind": "Stream", "rate": 30}]})");
    ASSERT_TRUE(scene);
    ParticleWorld& world = ParticleWorld::Of(*scene);
    ParticleSystem* s = System(*scene, "S");
    for (int i = 0; i < 30; ++i) scene->Step(1.0 / 60);
    EXPECT_EQ(world.alive(), 0) << "not emitting yet";
    EXPECT_EQ(s->Play(), 0) << "a kind with no burst count only streams";
    s->SetEmitting(true);
    // The repeated call is deliberate: switching on a system that already emits must not count a
    // second effect, which the check for 1 effect below relies on.
    s->SetEmitting(true);
    for (int i = 0; i < 60; ++i) scene->Step(1.0 / 60);
    // 60 steps of 1/60 s at 30 a second give 30 particles. The margin of 1 allows for a fraction
    // of a particle still owed when the second ends.
    EXPECT_NEAR(world.alive(), 30, 1);
    EXPECT_EQ(world.Kind("Stream").effects, 1);
    s->gameObject()->SetActive(false);
    // Counted after the switch-off. Another half second of streaming would add about 15, and an
    // unchanged count also shows that none of the living were removed with their system.
    const int before = world.alive();
    for (int i = 0; i < 30; ++i) scene->Step(1.0 / 60);
    EXPECT_EQ(world.alive(), before) << "a switched-off system streams no more; its particles live on";
}

TEST_F(ParticlesTest, TheQualityLevelScalesBurstsAndStreamsAndTheLowestStartsNone) {
    struct Case {
        QualityLevel level;
        int burst;   // of Still's 5
        int stream;  // of a second at 30 a second
    };
    // Low halves both figures: 30 a second becomes 15, and 2.5 of a burst of 5 comes out as 3.
    const Case cases[] = {{QualityLevel::High, 5, 30},
                          {QualityLevel::Medium, 5, 30},
                          {QualityLevel::Low, 3, 15},
                          {QualityLevel::Lowest, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QualitySettings::Name(c.level));
        // Set before the scene loads, because the stream emits from the start. Each case loads a
        // new scene, so its pools and effect counts begin at zero.
        QualitySettings::SetLevel(c.level);
        auto scene = Load(R"(, {"name": "S", "components": [{"type": "ParticleSystem", "kind": "Stream",
                                                               "rate": 30, "emitting": true}]})");
        ASSERT_TRUE(scene);
        ParticleWorld& world = ParticleWorld::Of(*scene);
        EXPECT_EQ(world.Burst("Still", Vector3(0.0f)), c.burst);
        // A burst that starts nothing is not an effect, so the lowest level leaves this count at
        // 0, and the stream's as well.
        EXPECT_EQ(world.Kind("Still").effects, c.burst > 0 ? 1 : 0);
        for (int i = 0; i < 60; ++i) scene->Step(1.0 / 60);
        EXPECT_NEAR(world.Kind("Stream").alive, c.stream, 1);
        EXPECT_EQ(world.Kind("Stream").effects, c.stream > 0 ? 1 : 0);
    }
}

TEST_F(ParticlesTest, APresetThatCannotBeUsedNamesItsFileAndFieldAndSpawnsNothing) {
    struct Case {
        const char* json;
        const char* says;
    };
    // Each entry breaks one rule and expects the file name and the field's path in the message. A
    // burst of 5 in a capacity of 4 is blamed on the burst, and a misspelt field is an error
    // instead of being ignored. The path "/" stands for the whole document, as when an array comes
    // in place of an object.
    const Case cases[] = {
        {R"({"lifetime": 0})", "kind.json: /lifetime: expected seconds above 0"},
        {R"({"capacity": 0})", "kind.json: /capacity"},
        {R"({"capacity": 100000})", "kind.json: /capacity"},
        {R"({"capacity": 4, "burst": 5})", "kind.json: /burst"},
        {R"({"direction": [0, 0, 0]})", "kind.json: /direction"},
        {R"({"blend": "Glow"})", "kind.json: /blend"},
        {R"({"colorStart": 7})", "kind.json: /colorStart"},
        {R"({"lifetme": 1})", "kind.json: /lifetme: unknown field"},
        {R"({"spread": 2})", "kind.json: /spread"},
        {R"([1, 2])", "kind.json: /: expected an object"},
        {R"({"capacity": )", "kind.json: not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::string error;
        EXPECT_FALSE(ParticleKind::Parse(c.json, "kind.json", &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }

    // Created before the load because the Broken preset is reported while the scene loads. The
    // scene itself still loads, and its system just starts nothing.
    LogCapture log;
    auto scene = Load(R"(, {"name": "B", "components": [{"type": "ParticleSystem", "kind": "Broken"}]})");
    ASSERT_TRUE(scene);
    EXPECT_EQ(log.Count(LogLevel::Error, "effects/Broken.json: /lifetime"), 1);
    ParticleWorld& world = ParticleWorld::Of(*scene);
    EXPECT_EQ(System(*scene, "B")->Play(), 0);
    EXPECT_EQ(world.Burst("Missing", Vector3(0.0f)), 0);
    EXPECT_EQ(world.Burst("Missing", Vector3(0.0f)), 0);
    EXPECT_EQ(log.Count(LogLevel::Error, "effects/Missing.json"), 1) << "said once, not at every burst";
    EXPECT_EQ(world.Burst("../Still", Vector3(0.0f)), 0) << "a kind is a name, not a path";
    EXPECT_EQ(world.alive(), 0);
}

}  // namespace
