#pragma once
// The view into the world: a perspective camera looking along its Transform's forward (+z), y up. Screen
// points are pixels with the origin at the bottom-left of the window. The renderer draws from the main
// camera of the scene it is handed: the enabled Camera on the active object tagged "MainCamera".
#include "engine/scene/Component.h"
#include "engine/scene/Ray.h"

namespace engine {

class Camera : public Component {
public:
    float fieldOfView = 60.0f;    // vertical, degrees
    float nearClipPlane = 0.1f;   // metres
    float farClipPlane = 500.0f;  // metres

    // Width over height of the screen, unless SetAspect fixed it.
    float aspect() const;
    void SetAspect(float aspect) { _aspect = aspect; }
    void ResetAspect() { _aspect = 0.0f; }
    float pixelWidth() const;
    float pixelHeight() const;

    // Through a screen point, from the near plane outwards.
    Ray ScreenPointToRay(Vector2 pixel) const;
    // (pixel x, pixel y, depth in metres along the camera's forward); depth <= 0 is behind the camera.
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    // The inverse: the world point at the given depth under a screen point.
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;

    // For the renderer: world to camera space (camera looks along +z), and camera space to GL clip space.
    Matrix4 worldToCameraMatrix() const;
    Matrix4 projectionMatrix() const;

    // The enabled camera on the first active object tagged "MainCamera" in the active scene, or null.
    static Camera* main();
    // The same in a given scene (the renderer draws the scene it is handed, active or not).
    static Camera* MainOf(Scene* scene);

    void OnEnable() override;
    void OnDisable() override;

    template <class R>
    static void Reflect(R& r) {
        r.Field("fieldOfView", &Camera::fieldOfView);
        r.Field("nearClipPlane", &Camera::nearClipPlane);
        r.Field("farClipPlane", &Camera::farClipPlane);
    }

private:
    float TanHalfFov() const;
    float _aspect = 0.0f;
};

}  // namespace engine
