// The tuning asset, the animation parameter names and the vector helpers.
#include <gtest/gtest.h>

#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "game/GameModule.h"
#include "game/controller/AnimatorFields.h"
#include "game/controller/PlayerConfig.h"
#include "game/controller/VectorExtensions.h"
#include "support/TestSupport.h"

using namespace engine;
using game::PlayerConfig;
using game::VectorExtensions;

namespace {

// Checks how PlayerConfig is filled from its JSON asset and what the vector helpers compute. The
// config tests point the process-wide content root at a fixture folder, call Load with a scene,
// and compare the getters or the captured log. The root has to be set before Load, and the fixture
// saves it in SetUp and puts it back in TearDown so that later tests see the old one. The vector
// and parameter name tests need neither scene nor root.
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ResetEngineClock();
        game::RegisterGame();  // the shipped skins are models made of registered components
        previousRoot = Resources::ContentRoot();
    }
    void TearDown() override { Resources::SetContentRoot(previousRoot); }
    void UseFixture(const std::string& name) {
        Resources::SetContentRoot(std::string(ZORB_FIXTURES_DIR) + "/controller/" + name);
    }
    std::string previousRoot;
    Scene scene{"config"};
};

TEST_F(ConfigTest, ConstructionDefaults) {
    PlayerConfig c;
    EXPECT_FLOAT_EQ(c.WalkSpeed(), 1);
    EXPECT_FLOAT_EQ(c.RunSpeed(), 2);
    EXPECT_FLOAT_EQ(c.CrouchSpeed(), 0.5f);
    EXPECT_FLOAT_EQ(c.ClimbingLadderSpeed(), 1);
    EXPECT_FLOAT_EQ(c.SlopeLimit(), 45);
    EXPECT_FLOAT_EQ(c.FallGravityModifier(), 1.1f);
    EXPECT_TRUE(c.SkinPrefabs().empty());
    EXPECT_FLOAT_EQ(c.JumpHeight(), 1);
    EXPECT_FLOAT_EQ(c.CoyoteJumpDelay(), 0.3f);
    EXPECT_FLOAT_EQ(c.CoyoteFallDelay(), 0.15f);
    EXPECT_FLOAT_EQ(c.CrouchColliderHeight(), 1);
}

TEST_F(ConfigTest, AnEmptyAssetHasTheDefaults) {
    UseFixture("defaults");
    auto c = PlayerConfig::Load(scene);
    ASSERT_TRUE(c);
    EXPECT_FLOAT_EQ(c->WalkSpeed(), 1);
    EXPECT_FLOAT_EQ(c->CoyoteJumpDelay(), 0.3f);
}

TEST_F(ConfigTest, FieldsLeftOutKeepTheirDefaults) {
    UseFixture("partial");
    auto c = PlayerConfig::Load(scene);
    ASSERT_TRUE(c);
    // The first two values come from the fixture and differ from the defaults of 2 and 0.15; the
    // last two are defaults the file leaves alone.
    EXPECT_FLOAT_EQ(c->RunSpeed(), 4.5f);
    EXPECT_FLOAT_EQ(c->CoyoteFallDelay(), 0.2f);
    EXPECT_FLOAT_EQ(c->WalkSpeed(), 1);
    EXPECT_FLOAT_EQ(c->SlopeLimit(), 45);
}

TEST_F(ConfigTest, ABadValueFailsWithFileAndFieldNamed) {
    UseFixture("bad");
    // The capture is made before Load so that it is listening when the error is logged.
    LogCapture cap;
    EXPECT_FALSE(PlayerConfig::Load(scene));
    // A wrong type fails the whole load instead of falling back to the default of 1, and the
    // message carries the field as a path into the JSON.
    EXPECT_EQ(cap.Count(LogLevel::Error, "Resources/Player/PlayerConfig.json: /WalkSpeed: expected a number"),
              1);
}

TEST_F(ConfigTest, AMissingAssetIsAnErrorNamingTheFile) {
    Resources::SetContentRoot(std::string(ZORB_FIXTURES_DIR) + "/controller/none");
    LogCapture cap;
    EXPECT_FALSE(PlayerConfig::Load(scene));
    EXPECT_EQ(cap.Count(LogLevel::Error, "Resources/Player/PlayerConfig.json"), 1);
}

TEST_F(ConfigTest, TheShippedAssetLoads) {
    Resources::SetContentRoot(ZORB_CONTENT_DIR);
    LogCapture cap;
    auto c = PlayerConfig::Load(scene);
    ASSERT_TRUE(c);
    EXPECT_EQ(cap.Count(LogLevel::Error), 0);
    // Compares the speeds with each other and not with fixed numbers, so the asset can be retuned
    // as long as crouching < walking < running.
    EXPECT_GT(c->RunSpeed(), c->WalkSpeed());
    EXPECT_GT(c->WalkSpeed(), c->CrouchSpeed());
}

TEST(AnimatorFieldsTest, ParameterNames) {
    EXPECT_EQ(game::AnimatorFields::Velocity, "Velocity");
    EXPECT_EQ(game::AnimatorFields::IsGrounded, "IsGrounded");
    EXPECT_EQ(game::AnimatorFields::IsCrouching, "IsCrouching");
    EXPECT_EQ(game::AnimatorFields::Jumped, "Jumped");
    EXPECT_EQ(game::AnimatorFields::IsClimbing, "IsClimbing");
}

TEST(VectorExtensionsTest, Conversions) {
    EXPECT_EQ(VectorExtensions::WithoutYAxis(Vector3(1, 2, 3)), Vector2(1, 3));
    EXPECT_EQ(VectorExtensions::WithNewYAxis(Vector2(1, 3), 7), Vector3(1, 7, 3));
    // The components weigh the two basis vectors: 2 * (0, -1) + 3 * (1, 0) = (3, -2).
    EXPECT_EQ(VectorExtensions::AtNewOrthonormalBasis(Vector2(2, 3), Vector2(0, -1), Vector2(1, 0)),
              Vector2(3, -2));
    // The sign of y alone decides here: 0.01 is forward despite the large x, while y = 0 is not.
    EXPECT_TRUE(VectorExtensions::IsForwardDirection(Vector2(-5, 0.01f)));
    EXPECT_FALSE(VectorExtensions::IsForwardDirection(Vector2(5, 0)));
    EXPECT_FALSE(VectorExtensions::IsForwardDirection(Vector2(0, -1)));
}

struct AngleCase {
    Vector2 from, to;
    float expected;
};

TEST(VectorExtensionsTest, NormalizedAngleTable) {
    // The result is 1 - angle / 180: 45 degrees gives 0.75 and 135 gives 0.25, whatever the
    // lengths. A vector of zero length counts as no angle and gives 1; 1e-16 is treated as zero,
    // 1e-6 still has a direction.
    const AngleCase cases[] = {
        {{0, 1}, {0, 1}, 1.0f},   {{0, 1}, {0, -1}, 0.0f},     {{0, 1}, {1, 0}, 0.5f},
        {{0, 1}, {0, 0}, 1.0f},   {{0, 0}, {0, 0}, 1.0f},      {{0, 2}, {3, 3}, 0.75f},
        {{1, 0}, {-1, 1}, 0.25f}, {{0, 1e-16f}, {1, 0}, 1.0f}, {{0, 1e-6f}, {1, 0}, 0.5f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(VectorExtensions::NormalizedAngle(c.from, c.to), c.expected, 1e-5f)
            << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
}

}  // namespace
