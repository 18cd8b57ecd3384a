#pragma once
// Turns the camera by dragging: accumulates the drag value of InputCamera into a target yaw and pitch,
// eases the applied yaw and pitch towards them every late frame, and sets them on the follow target of
// the camera rig (the rig places the camera behind it). Angles in degrees; yaw about world up from +z
// towards +x, pitch positive tilting the view down.
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "game/controller/FollowCamera.h"

namespace game {

class InputCamera;

class CameraRotation : public engine::Component {
public:
    // The drag is scaled by this fixed step (seconds) rather than by the frame time, so a swipe turns the
    // same angle at any frame rate; `sensitivity` keeps its old meaning at 60 frames a second.
    static constexpr float kReferenceStep = 1.0f / 60.0f;

    // rotation + input (rotation - input for the x axis), clamped to [min, max].
    static float UpdateRotation(float rotation, float input, float min, float max, bool isXAxis);
    // Critically damped smoothing of an angle: the target is first moved by whole turns to within 180° of
    // `current` (the shortest way round), then a critically damped spring of angular frequency
    // 2 / smoothTime moves `current` and `velocity` towards it over deltaTime, with no speed limit and never
    // past the target (an overshooting step ends on the target with the velocity zero).
    static float SmoothDampAngle(float current, float target, float& velocity, float smoothTime,
                                 float deltaTime);

    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

    // Read-outs for diagnostics and tests.
    float TargetYaw() const { return targetYaw; }
    float TargetPitch() const { return targetPitch; }
    float CurrentYaw() const { return currentYaw; }
    float CurrentPitch() const { return currentPitch; }

    template <class R>
    static void Reflect(R& r) {
        r.Field("_lookCamera", &CameraRotation::_lookCamera, "the rig whose follow target is turned");
        r.Field("_inputCamera", &CameraRotation::_inputCamera, "the drag source");
        r.Field(
            "sensitivity", &CameraRotation::sensitivity,
            "degrees per unit of drag value (100 reference pixels) per second, over the fixed 1/60 s step");
    }

private:
    void OnDrag(engine::Vector2 value);
    void OnEndDrag(engine::Vector2 value);
    // Sets the follow target to Euler (pitch, yaw, its current roll).
    void ApplyRotation(float pitch, float yaw);

    engine::Ref<FollowCamera> _lookCamera;
    engine::Ref<InputCamera> _inputCamera;
    float sensitivity = 0.0f;
    float topClamp = 70.0f;
    float bottomClamp = -40.0f;
    float targetYaw = 0.0f;
    float targetPitch = 0.0f;
    float currentYaw = 0.0f;
    float currentPitch = 0.0f;
    float yawVelocity = 0.0f;             // degrees per second
    float pitchVelocity = 0.0f;           // degrees per second
    float smoothTime = 0.12f;             // seconds
    engine::Vector2 _pendingInput{0.0f};  // drag input since the last late frame
    bool _isDragging = false;
    engine::Vector2 _prevInput{0.0f};  // last drag value received
};

}  // namespace game
