// The camera's projections, the main camera, and pointers on world-space panels.
#include <gtest/gtest.h>

#include "ComponentsTest.h"
#include "engine/core/Screen.h"
#include "engine/physics/BoxCollider.h"
#include "engine/scene/Camera.h"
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
        // Only the tag makes a camera a candidate for Camera::main(); its name plays no part.
        if (main) go->SetTag("MainCamera");
        return go->AddComponent<Camera>();
    }
    Scene scene;
};

}  // namespace

TEST_F(CameraTest, ScreenAndWorldPointsRoundTrip) {
    Camera* cam = MakeCamera("Camera", true);
    cam->transform()->SetPosition({2, 3, -4});
    cam->transform()->SetEulerAngles({20, 35, 0});
    EXPECT_FLOAT_EQ(cam->aspect(), 800.0f / 600.0f);

    Ray centre = cam->ScreenPointToRay({400, 300});
    EXPECT_NEAR(glm::dot(centre.direction, cam->transform()->forward()), 1.0f, 1e-6f);
    // The ray starts on the near plane, not at the eye. On the view axis the distance between the
    // two is exactly nearClipPlane.
    EXPECT_NEAR(glm::distance(centre.origin, cam->transform()->position()), cam->nearClipPlane, 1e-5f);
    // The middle of the top edge. The test never sets a field of view, so an angle of 30° also
    // fixes the default at 60°.
    Ray top = cam->ScreenPointToRay({400, 600});
    EXPECT_NEAR(math::Angle(top.direction, centre.direction), 30.0f, 1e-3f)
        << "half the vertical field of view";
    EXPECT_GT(glm::dot(top.direction, cam->transform()->up()), 0.0f) << "y grows upwards on the screen";

    Matrix4 viewProjection = cam->projectionMatrix() * cam->worldToCameraMatrix();
    // Two opposite corners, two points off the centre and the centre itself, so that a swapped
    // axis or a wrong aspect would show.
    const Vector2 pixels[] = {{0, 0}, {800, 600}, {123, 456}, {799, 1}, {400, 300}};
    for (Vector2 px : pixels) {
        Ray ray = cam->ScreenPointToRay(px);
        for (float d : {0.5f, 7.0f, 120.0f}) {
            Vector3 world = ray.GetPoint(d);
            // The z of the result is the depth of the point. ScreenToWorldPoint needs it, since a
            // pixel alone stands for a whole ray.
            Vector3 screen = cam->WorldToScreenPoint(world);
            EXPECT_NEAR(screen.x, px.x, 1e-2f);
            EXPECT_NEAR(screen.y, px.y, 1e-2f);
            Vector3 back = cam->ScreenToWorldPoint(screen);
            EXPECT_NEAR(glm::distance(back, world), 0.0f, 1e-3f);
            // The renderer's matrices put the point at the same pixel.
            Vector4 clip = viewProjection * Vector4(world, 1.0f);
            // After the division by w the screen spans -1 to 1, so (x + 1) * 400 maps it to 0 to
            // 800; x = 0 lands on pixel 400. y works the same way with 300 and is not flipped.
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
    // The tag stays on the disabled camera; being enabled is checked as well.
    view->SetEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
    // Tagging after the component was added works too, and the disabled View with the same tag
    // does not get in the way.
    minimap->gameObject()->SetTag("MainCamera");
    EXPECT_EQ(Camera::main(), minimap);
    // The aspect follows the screen size until SetAspect gives a fixed value, which then wins.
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
    // Anchors from 0.5 to 1 across and 0 to 1 upwards, with no extra size, stretch the button over
    // the right half: 100 by 100 units, centred 50 units right of the panel's middle.
    rt->anchorMin = {0.5f, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    go->AddComponent<Image>();
    int clicks = 0;
    go->AddComponent<Button>()->onClick.Subscribe([&] { ++clicks; });
    scene.Step(kFrame);

    Vector3 corners[4];
    rt->GetWorldCorners(corners);
    // Corners 0 and 2 lie diagonally opposite, so their mean is the centre of the rectangle, also
    // when the panel is turned.
    Vector3 middle = (corners[0] + corners[2]) * 0.5f;
    EXPECT_NEAR(glm::distance(middle, panel->transform()->TransformPoint({50, 0, 0})), 0.0f, 1e-5f);
    Vector2 at(cam->WorldToScreenPoint(middle));
    EXPECT_EQ(EventSystem::current()->RaycastTop(at), go);
    // Mirrored to the left half, where the panel has a canvas and a rectangle but no image that
    // could take the hit.
    Vector2 leftHalf(cam->WorldToScreenPoint(panel->transform()->TransformPoint({-50, 0, 0})));
    EXPECT_EQ(EventSystem::current()->RaycastTop(leftHalf), nullptr) << "the panel itself is no target";

    // Press and release are fed before the same step, so a complete click within one frame must
    // still reach the button.
    InputFeed::PointerDown(0, at);
    InputFeed::PointerUp(0, at);
    scene.Step(kFrame);
    EXPECT_EQ(clicks, 1);

    // Without a main camera a world panel cannot be hit.
    cam->SetEnabled(false);
    // No step in between: the hit test looks for the main camera at the moment of the call.
    EXPECT_EQ(EventSystem::current()->RaycastTop(at), nullptr);
}
