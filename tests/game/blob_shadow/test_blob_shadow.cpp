// The blob shadow: only without the shadow map, on the ground under its character, smaller and fainter
// with height, and gone where there is no ground below.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/QualitySettings.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/GameModule.h"
#include "game/world/BlobShadow.h"
#include "support/TestSupport.h"

using namespace engine;
using game::BlobShadow;

namespace {

class BlobShadowTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ResetEngineClock();
        game::RegisterGame();
        QualitySettings::SetLevel(QualityLevel::Lowest);
        Scene::SetActive(&scene);
        Box({0, -0.5f, 0}, {20, 1, 20});  // the ground, top at 0
        Box({6, 1, 0}, {2, 2, 2});        // a block, top at 2
        // A character the size of the player, its capsule on the default layer (the ray starts inside it).
        character = scene.CreateGameObject("Character");
        auto* capsule = character->AddComponent<CapsuleCollider>();
        capsule->height = 2;
        capsule->radius = 0.5f;
        capsule->center = Vector3(0, 1, 0);
        GameObject* holder = scene.CreateGameObject("Shadow", character->transform());
        holder->transform()->SetLocalScale(Vector3(1.2f, 1, 1.2f));
        shadow = holder->AddComponent<BlobShadow>();
        // Its discs are its children, darkest first.
        for (int k = 0; k < 3; ++k) discs.push_back(scene.CreateGameObject("Level", holder->transform()));
    }
    void TearDown() override {
        QualitySettings::SetLevel(QualitySettings::kDefault);
        Scene::SetActive(nullptr);
    }
    void Box(const Vector3& centre, const Vector3& size) {
        GameObject* go = scene.CreateGameObject("Box");
        go->transform()->SetPosition(centre);
        go->AddComponent<BoxCollider>()->size = size;
    }
    void At(const Vector3& p) {
        character->transform()->SetPosition(p);
        scene.Step(1.0 / 60.0);
    }
    int ActiveLevels() const {
        int n = 0;
        for (GameObject* d : discs) n += d->activeSelf() ? 1 : 0;
        return n;
    }
    Vector3 Where() const { return shadow->transform()->position(); }
    float Size() const { return shadow->transform()->lossyScale().x; }

    Scene scene;
    GameObject* character = nullptr;
    BlobShadow* shadow = nullptr;
    std::vector<GameObject*> discs;
};

TEST_F(BlobShadowTest, ShowsOnlyWithoutTheShadowMap) {
    At({0, 0, 0});
    EXPECT_EQ(shadow->shownLevel(), 0);
    EXPECT_EQ(ActiveLevels(), 1);
    EXPECT_TRUE(discs[0]->activeSelf());

    QualitySettings::SetLevel(QualityLevel::Medium);
    At({0, 0, 0});
    EXPECT_EQ(shadow->shownLevel(), -1);
    EXPECT_EQ(ActiveLevels(), 0);

    QualitySettings::SetLevel(QualityLevel::Lowest);
    At({0, 0, 0});
    EXPECT_EQ(ActiveLevels(), 1);
}

TEST_F(BlobShadowTest, StaysOnTheGroundShrinkingAndFadingWithHeight) {
    character->transform()->SetEulerAngles({0, 70, 0});
    At({1, 0, 2});
    const float onGround = Size();
    EXPECT_NEAR(onGround, 1.2f, 1e-4f);
    EXPECT_NEAR(Where().y, shadow->lift, 1e-4f);
    EXPECT_NEAR(shadow->transform()->up().y, 1.0f, 1e-4f);  // flat, whatever the character's turn

    // A jump: the disc stays on the ground beneath, smaller, and a step fainter at each third of fadeHeight.
    int lastLevel = 0;
    float lastSize = onGround;
    for (float y : {1.2f, 2.2f, 3.5f}) {
        At({1, y, 2});
        EXPECT_NEAR(Where().x, 1.0f, 1e-4f) << y;
        EXPECT_NEAR(Where().z, 2.0f, 1e-4f) << y;
        EXPECT_NEAR(Where().y, shadow->lift, 1e-4f) << y;
        if (y < shadow->fadeHeight) {
            EXPECT_GT(shadow->shownLevel(), lastLevel) << y;
        }
        EXPECT_LT(Size(), lastSize) << y;
        EXPECT_EQ(ActiveLevels(), 1) << y;
        lastLevel = shadow->shownLevel();
        lastSize = Size();
    }
    EXPECT_NEAR(Size(), 1.2f * shadow->minScale, 1e-4f);  // capped past fadeHeight

    // Landing again brings it back whole.
    At({1, 0, 2});
    EXPECT_EQ(shadow->shownLevel(), 0);
    EXPECT_NEAR(Size(), onGround, 1e-4f);
}

TEST_F(BlobShadowTest, FollowsWhatIsBelowAndHidesOverNothing) {
    At({6, 2.4f, 0});  // over the block: on its top, a little faded
    EXPECT_NEAR(Where().y, 2.0f + shadow->lift, 1e-4f);
    EXPECT_EQ(shadow->shownLevel(), 0);

    At({30, 0, 0});  // off the ground's edge
    EXPECT_EQ(shadow->shownLevel(), -1);
    EXPECT_EQ(ActiveLevels(), 0);

    At({0, shadow->maxDrop + 2, 0});  // too far above anything
    EXPECT_EQ(ActiveLevels(), 0);
}

TEST_F(BlobShadowTest, UnitsAndThePlayerAreNotGround) {
    // Another character standing below (a carried unit over the player): its layer is skipped.
    GameObject* below = scene.CreateGameObject("Player");
    below->SetLayer(8);
    below->transform()->SetPosition({0, 0, 0});
    auto* capsule = below->AddComponent<CapsuleCollider>();
    capsule->height = 2;
    capsule->radius = 0.5f;
    capsule->center = Vector3(0, 1, 0);
    At({0, 2.3f, 0});
    RaycastHit hit;  // what a ray on every layer would have stopped at
    ASSERT_TRUE(Physics::Raycast({0, 2.8f, 0}, {0, -1, 0}, hit, 10.0f));
    EXPECT_NEAR(hit.point.y, 2.0f, 1e-3f);
    EXPECT_NEAR(Where().y, shadow->lift, 1e-4f);
}

}  // namespace
