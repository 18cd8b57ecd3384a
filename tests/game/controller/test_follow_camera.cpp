// The follow rig: where it puts the camera behind its target, and how walls pull it in.
#include <gtest/gtest.h>

#include "engine/components/ComponentsTest.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/scene/Camera.h"
#include "game/controller/FollowCamera.h"

using namespace engine;
using componenttest::kFrame;
using game::FollowCamera;

namespace {

// A player on layer 8 with its follow target at head height, and a camera rig following it.
class RigTest : public componenttest::ComponentsTest {
protected:
    static constexpr int kPlayerLayer = 8;
    void SetUp() override {
        ComponentsTest::SetUp();
        Scene::SetActive(&scene);
        scene.SetLayerName(kPlayerLayer, "Player");
        player = scene.CreateGameObject("Player");
        player->SetLayer(kPlayerLayer);
        auto* capsule = player->AddComponent<CapsuleCollider>();
        capsule->height = 1.8f;
        capsule->radius = 0.3f;
        capsule->center = {0, 0.9f, 0};
        target = scene.CreateGameObject("CameraTarget", player->transform())->transform();
        target->SetLocalPosition({0, 1.5f, 0});
        GameObject* cam = scene.CreateGameObject("Main Camera");
        cam->SetTag("MainCamera");
        cam->AddComponent<Camera>();
        rig = cam->AddComponent<FollowCamera>();
        rig->follow = target;
        rig->distance = 4.0f;
        rig->collisionRadius = 0.2f;
        rig->collisionMask = LayerMask::DefaultRaycastLayers & ~(1 << kPlayerLayer);
    }
    GameObject* Box(const char* name, Vector3 centre, Vector3 size, int layer = 0) {
        GameObject* go = scene.CreateGameObject(name);
        go->SetLayer(layer);
        go->transform()->SetPosition(centre);
        go->AddComponent<BoxCollider>()->size = size;
        return go;
    }
    Vector3 CameraPosition() const { return rig->transform()->position(); }
    float Reach() const { return glm::distance(CameraPosition(), target->position()); }
    GameObject* player = nullptr;
    Transform* target = nullptr;
    FollowCamera* rig = nullptr;
    Scene scene;
};

}  // namespace

TEST_F(RigTest, PlacesTheCameraBehindTheTargetsRotation) {
    rig->positionDamping = 0.0f;
    struct Case {
        float yaw, pitch;
        Vector3 offset, position;  // position: relative to the target
    };
    const Case cases[] = {
        {0, 0, {0, 0, 0}, {0, 0, -4}},
        {90, 0, {0, 0, 0}, {-4, 0, 0}},                 // facing +x: the camera is at -x
        {0, 30, {0, 0, 0}, {0, 2, -3.4641016f}},        // looking down: the camera rises behind
        {180, 0, {0.5f, 0.25f, 0}, {-0.5f, 0.25f, 4}},  // a shoulder offset turns with the target
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.yaw);
        target->SetEulerAngles({c.pitch, c.yaw, 0});
        rig->offset = c.offset;
        scene.Step(kFrame);
        Vector3 rel = CameraPosition() - target->position();
        EXPECT_NEAR(rel.x, c.position.x, 1e-4f);
        EXPECT_NEAR(rel.y, c.position.y, 1e-4f);
        EXPECT_NEAR(rel.z, c.position.z, 1e-4f);
        EXPECT_NEAR(math::Angle(rig->transform()->rotation(), target->rotation()), 0.0f, 1e-2f)
            << "looks where the target looks";
    }
    EXPECT_EQ(target->localPosition(), Vector3(0, 1.5f, 0)) << "the rig never moves its target";
}

TEST_F(RigTest, StaysOnThePlayersSideOfAWallThroughAFullTurn) {
    // The wall's near face is 1.75 m behind the player; the camera wants to be 4 m back.
    Box("Wall", {0, 2, -2}, {20, 6, 0.5f});
    const float face = -1.75f;
    int pulledIn = 0;
    for (int frame = 0; frame <= 180; ++frame) {
        target->SetEulerAngles({10, frame * 2.0f, 0});  // the game turns the target; 2° a frame
        scene.Step(kFrame);
        Vector3 p = CameraPosition();
        ASSERT_GT(p.z - rig->collisionRadius, face - 1e-3f) << "frame " << frame << " at z " << p.z;
        pulledIn += Reach() < 3.9f;
    }
    EXPECT_GT(pulledIn, 30) << "the wall was in the way for a good part of the turn";
    // Looking at the wall, the camera is free to go all the way back.
    target->SetEulerAngles({0, 180, 0});
    for (int i = 0; i < 90; ++i) scene.Step(kFrame);
    EXPECT_NEAR(Reach(), 4.0f, 0.01f);
    // With the player backed against the wall (the camera's sphere already touches it at the target),
    // the camera still stays on this side.
    player->transform()->SetPosition({0, 0, -1.6f});
    target->SetEulerAngles({0, 0, 0});
    for (int i = 0; i < 60; ++i) {
        scene.Step(kFrame);
        ASSERT_GT(CameraPosition().z, face) << "frame " << i;
    }
}

TEST_F(RigTest, IgnoresThePlayersLayerAndEasesBackOut) {
    target->SetEulerAngles({0, 0, 0});
    scene.Step(kFrame);
    EXPECT_NEAR(Reach(), 4.0f, 1e-4f) << "the first frame places the camera without easing";

    // Something the player carries, on the player's layer, right behind it: ignored.
    GameObject* carried = Box("Carried", {0, 1.5f, -1}, {1, 1, 0.4f}, kPlayerLayer);
    scene.Step(kFrame);
    EXPECT_NEAR(Reach(), 4.0f, 1e-4f);
    // The same box on the default layer pulls the camera in at once.
    carried->SetLayer(0);
    scene.Step(kFrame);
    EXPECT_NEAR(Reach(), 1.0f - 0.2f - 0.2f - 0.01f, 1e-3f);
    // Once the way is clear the camera eases back rather than jumping.
    scene.Destroy(carried);
    scene.Step(kFrame);
    scene.Step(kFrame);
    EXPECT_LT(Reach(), 3.0f);
    for (int i = 0; i < 60; ++i) scene.Step(kFrame);
    EXPECT_NEAR(Reach(), 4.0f, 0.01f);
}
