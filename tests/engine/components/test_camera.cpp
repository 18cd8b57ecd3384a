// The camera's projections, the main camera, and pointers on world-space panels.
#include <gtest/gtest.h>

#include "ComponentsTest.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/FollowCamera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

using namespace engine;
using componenttest::kFrame;

namespace {

class CameraTest : public componenttest::ComponentsTest {
protected:
    Camera* MakeCamera(const char* name, bool main) {
        Scene::SetActive(&scene);
        GameObject* go = scene.CreateGameObject(name);
        if (main) go->SetTag("MainCamera");
        return go->AddComponent<Camera>();
    }
    Scene scene;
};

// A player on layer 8 with its follow target at head height, and a camera rig following it.
class RigTest : public CameraTest {
protected:
    static constexpr int kPlayerLayer = 8;
    void SetUp() override {
        CameraTest::SetUp();
        scene.SetLayerName(kPlayerLayer, "Player");
        player = scene.CreateGameObject("Player");
        player->SetLayer(kPlayerLayer);
        auto* capsule = player->AddComponent<CapsuleCollider>();
        capsule->height = 1.8f;
        capsule->radius = 0.3f;
        capsule->center = {0, 0.9f, 0};
        target = scene.CreateGameObject("CameraTarget", player->transform())->transform();
        target->SetLocalPosition({0, 1.5f, 0});
        Camera* cam = MakeCamera("Main Camera", true);
        rig = cam->gameObject()->AddComponent<FollowCamera>();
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
};

}  // namespace

TEST_F(CameraTest, ScreenAndWorldPointsRoundTrip) {
    Camera* cam = MakeCamera("Camera", true);
    cam->transform()->SetPosition({2, 3, -4});
    cam->transform()->SetEulerAngles({20, 35, 0});
    EXPECT_FLOAT_EQ(cam->aspect(), 800.0f / 600.0f);

    Ray centre = cam->ScreenPointToRay({400, 300});
    EXPECT_NEAR(glm::dot(centre.direction, cam->transform()->forward()), 1.0f, 1e-6f);
    EXPECT_NEAR(glm::distance(centre.origin, cam->transform()->position()), cam->nearClipPlane, 1e-5f);
    Ray top = cam->ScreenPointToRay({400, 600});
    EXPECT_NEAR(math::Angle(top.direction, centre.direction), 30.0f, 1e-3f)
        << "half the vertical field of view";
    EXPECT_GT(glm::dot(top.direction, cam->transform()->up()), 0.0f) << "y grows upwards on the screen";

    Matrix4 viewProjection = cam->projectionMatrix() * cam->worldToCameraMatrix();
    const Vector2 pixels[] = {{0, 0}, {800, 600}, {123, 456}, {799, 1}, {400, 300}};
    for (Vector2 px : pixels) {
        Ray ray = cam->ScreenPointToRay(px);
        for (float d : {0.5f, 7.0f, 120.0f}) {
            Vector3 world = ray.GetPoint(d);
            Vector3 screen = cam->WorldToScreenPoint(world);
            EXPECT_NEAR(screen.x, px.x, 1e-2f);
            EXPECT_NEAR(screen.y, px.y, 1e-2f);
            Vector3 back = cam->ScreenToWorldPoint(screen);
            EXPECT_NEAR(glm::distance(back, world), 0.0f, 1e-3f);
            // The renderer's matrices put the point at the same pixel.
            Vector4 clip = viewProjection * Vector4(world, 1.0f);
            EXPECT_NEAR((clip.x / clip.w + 1) * 400, px.x, 1e-2f);
            EXPECT_NEAR((clip.y / clip.w + 1) * 300, px.y, 1e-2f);
        }
    }
    EXPECT_LT(cam->WorldToScreenPoint(cam->transform()->position() - cam->transform()->forward()).z, 0.0f)
        << "behind the camera";
}

TEST_F(CameraTest, MainIsTheEnabledCameraTaggedMainCamera) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* minimap = MakeCamera("Minimap", false);
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* view = MakeCamera("View", true);
    EXPECT_EQ(Camera::main(), view);
    view->SetEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
    minimap->gameObject()->SetTag("MainCamera");
    EXPECT_EQ(Camera::main(), minimap);
    Screen::SetSize(1080, 2340);
    EXPECT_FLOAT_EQ(minimap->aspect(), 1080.0f / 2340.0f);
    minimap->SetAspect(2.0f);
    EXPECT_FLOAT_EQ(minimap->aspect(), 2.0f);
}

TEST_F(CameraTest, WorldSpacePanelIsHitThroughTheMainCamera) {
    Camera* cam = MakeCamera("Camera", true);
    cam->transform()->SetPosition({0, 0, -5});
    // A 2 m panel (200 units at 0.01 m each) facing the camera, turned 40° about y, with a button on its
    // right half.
    GameObject* panel = scene.CreateGameObject("Sell");
    panel->transform()->SetLocalScale(Vector3(0.01f));
    panel->transform()->SetEulerAngles({0, 40, 0});
    panel->AddComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
    panel->AddComponent<RectTransform>()->sizeDelta = {200, 100};
    GameObject* go = scene.CreateGameObject("SellButton", panel->transform());
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = {0.5f, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    go->AddComponent<Image>();
    int clicks = 0;
    go->AddComponent<Button>()->onClick.Subscribe([&] { ++clicks; });
    scene.Step(kFrame);

    Vector3 corners[4];
    rt->GetWorldCorners(corners);
    Vector3 middle = (corners[0] + corners[2]) * 0.5f;
    EXPECT_NEAR(glm::distance(middle, panel->transform()->TransformPoint({50, 0, 0})), 0.0f, 1e-5f);
    Vector2 at(cam->WorldToScreenPoint(middle));
    EXPECT_EQ(EventSystem::current()->RaycastTop(at), go);
    Vector2 leftHalf(cam->WorldToScreenPoint(panel->transform()->TransformPoint({-50, 0, 0})));
    EXPECT_EQ(EventSystem::current()->RaycastTop(leftHalf), nullptr) << "the panel itself is no target";

    InputFeed::PointerDown(0, at);
    InputFeed::PointerUp(0, at);
    scene.Step(kFrame);
    EXPECT_EQ(clicks, 1);

    // Without a main camera a world panel cannot be hit.
    cam->SetEnabled(false);
    EXPECT_EQ(EventSystem::current()->RaycastTop(at), nullptr);
}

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
