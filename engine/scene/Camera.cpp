/*
 * Converts between world space and screen pixels for a perspective camera, supplies the renderer's
 * matrices and finds a scene's main camera. The conversions share one scheme: pixels map to -1..1
 * across the screen, then scale by the tangent of half the vertical field of view, and x also by
 * the aspect. Position and rotation come from the transform; its scale is not read. Cameras join a
 * per-scene list in OnEnable and leave it in OnDisable, and the main-camera lookup searches that
 * list.
 */
#include "engine/scene/Camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Screen.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

// The scene's enabled cameras, in the order they were enabled.
class CameraSet : public SceneModule {
public:
    std::vector<Camera*> cameras;
    void OnSceneTeardown() override { cameras.clear(); }
};

}  // namespace

// At least 1, so a zero-sized screen cannot cause a division by zero in the aspect or the pixel
// conversions.
float Camera::pixelWidth() const {
    return static_cast<float>(std::max(1, Screen::width()));
}
float Camera::pixelHeight() const {
    return static_cast<float>(std::max(1, Screen::height()));
}

float Camera::aspect() const {
    return _aspect > 0.0f ? _aspect : pixelWidth() / pixelHeight();
}

float Camera::TanHalfFov() const {
    // Keeps the tangent positive and finite: 60 degrees gives tan(30), about 0.577, while 0 would
    // make WorldToScreenPoint divide by zero.
    float fov = math::Clamp(fieldOfView, 0.01f, 179.0f);
    return std::tan(fov * 0.5f * math::Deg2Rad);
}

Ray Camera::ScreenPointToRay(Vector2 pixel) const {
    float nx = 2.0f * pixel.x / pixelWidth() - 1.0f;
    float ny = 2.0f * pixel.y / pixelHeight() - 1.0f;
    float t = TanHalfFov();
    // With z at 1, multiplying by nearClipPlane below lands exactly on the near plane. On an
    // 800x600 screen at 60 degrees with no fixed aspect, pixel (800, 300) gives nx = 1, ny = 0 and
    // local (0.770, 0, 1).
    Vector3 local(nx * t * aspect(), ny * t, 1.0f);
    const Transform* tr = transform();
    Quaternion q = tr->rotation();
    Ray ray;
    ray.origin = tr->position() + q * (local * nearClipPlane);
    ray.direction = glm::normalize(q * local);
    return ray;
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    const Transform* tr = transform();
    Vector3 local = glm::inverse(tr->rotation()) * (world - tr->position());
    float t = TanHalfFov();
    // A point on the camera plane has no projection; keep it finite and flag it as behind.
    float z = std::fabs(local.z) < 1e-6f ? -1e-6f : local.z;
    float nx = local.x / (z * t * aspect());
    float ny = local.y / (z * t);
    // Behind the camera z is negative, which mirrors x and y, so callers must check the depth
    // before using the pixel. The depth returned is the original local.z, not the adjusted z.
    return {(nx + 1.0f) * 0.5f * pixelWidth(), (ny + 1.0f) * 0.5f * pixelHeight(), local.z};
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    float nx = 2.0f * screen.x / pixelWidth() - 1.0f;
    float ny = 2.0f * screen.y / pixelHeight() - 1.0f;
    float t = TanHalfFov();
    // Depth is measured along the forward axis, not along the ray, so x and y scale with it. A
    // depth of 0 gives the camera's position for every pixel.
    Vector3 local(nx * t * aspect() * screen.z, ny * t * screen.z, screen.z);
    const Transform* tr = transform();
    return tr->position() + tr->rotation() * local;
}

Matrix4 Camera::worldToCameraMatrix() const {
    const Transform* tr = transform();
    Matrix4 cameraToWorld = glm::translate(Matrix4(1.0f), tr->position()) * glm::mat4_cast(tr->rotation());
    return glm::inverse(cameraToWorld);
}

Matrix4 Camera::projectionMatrix() const {
    // Left-handed: camera space looks along +z, which is what worldToCameraMatrix produces.
    return glm::perspectiveLH_NO(math::Clamp(fieldOfView, 0.01f, 179.0f) * math::Deg2Rad, aspect(),
                                 nearClipPlane, farClipPlane);
}

Camera* Camera::main() {
    return MainOf(Scene::Active());
}

Camera* Camera::MainOf(Scene* scene) {
    CameraSet* set = scene ? scene->FindModule<CameraSet>() : nullptr;
    if (!set) return nullptr;
    // The first match in enabling order wins: a camera disabled and enabled again moves behind the
    // others that carry the tag.
    for (Camera* c : set->cameras)
        if (c->isActiveAndEnabled() && c->CompareTag("MainCamera")) return c;
    return nullptr;
}

void Camera::OnEnable() {
    scene()->GetModule<CameraSet>().cameras.push_back(this);
}

void Camera::OnDisable() {
    if (CameraSet* set = scene()->FindModule<CameraSet>()) std::erase(set->cameras, this);
}

}  // namespace engine
