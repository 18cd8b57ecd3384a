#include "game/controller/CameraRotation.h"

#include <cmath>
#include <limits>

#include "engine/core/Time.h"
#include "engine/scene/Transform.h"
#include "game/controller/InputCamera.h"

namespace game {

using engine::Vector2;

float CameraRotation::UpdateRotation(float rotation, float input, float min, float max, bool isXAxis) {
    return engine::math::Clamp(isXAxis ? rotation - input : rotation + input, min, max);
}

float CameraRotation::SmoothDampAngle(float current, float target, float& velocity, float smoothTime,
                                      float deltaTime) {
    target = current + engine::math::DeltaAngle(current, target);
    float omega = 2.0f / std::max(smoothTime, 1e-4f);
    float change = current - target;
    // The exact step of x'' = -2w x' - w^2 x over deltaTime (x = current - target).
    float decay = std::exp(-omega * deltaTime);
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // Never past the target.
    if ((target - current > 0.0f) == (output > target)) {
        output = target;
        velocity = 0.0f;
    }
    return output;
}

void CameraRotation::Awake() {
    if (!_inputCamera) return;
    _inputCamera->OnDragEvent.Subscribe(this, &CameraRotation::OnDrag);
    _inputCamera->OnEndDragEvent.Subscribe(this, &CameraRotation::OnEndDrag);
}

void CameraRotation::OnDestroy() {
    if (!_inputCamera) return;
    _inputCamera->OnDragEvent.Unsubscribe(this, &CameraRotation::OnDrag);
    _inputCamera->OnEndDragEvent.Unsubscribe(this, &CameraRotation::OnEndDrag);
}

void CameraRotation::OnDrag(Vector2 value) {
    _isDragging = true;
    // The first value of a drag only sets the reference.
    if (glm::dot(_prevInput, _prevInput) < 1e-10f) _prevInput = value;
    // A fixed step, not the frame's time: the drag is already a distance, so scaling it by the frame time
    // made the same swipe turn half as far at twice the frame rate.
    _pendingInput += (value - _prevInput) * sensitivity * kReferenceStep;
    _prevInput = value;
}

void CameraRotation::OnEndDrag(Vector2) {
    _isDragging = false;
    _prevInput = Vector2(0.0f);
    // What moved since the last late frame still turns: dropping it made a swipe whose last move came in
    // the frame of its release turn less, by an amount that depended on how the frames fell.
}

void CameraRotation::LateUpdate() {
    const Vector2 input = _pendingInput;
    _pendingInput = Vector2(0.0f);
    constexpr float kMax = std::numeric_limits<float>::max();
    targetYaw = UpdateRotation(targetYaw, input.x, -kMax, kMax, false);
    targetPitch = UpdateRotation(targetPitch, input.y, bottomClamp, topClamp, true);
    float dt = engine::Time::deltaTime();
    currentPitch = SmoothDampAngle(currentPitch, targetPitch, pitchVelocity, smoothTime, dt);
    currentYaw = SmoothDampAngle(currentYaw, targetYaw, yawVelocity, smoothTime, dt);
    ApplyRotation(currentPitch, currentYaw);
}

void CameraRotation::ApplyRotation(float pitch, float yaw) {
    engine::Transform* target = _lookCamera ? _lookCamera->follow.Get() : nullptr;
    if (!target) return;
    float roll = engine::math::EulerAngles(target->rotation()).z;
    target->SetRotation(engine::math::Euler(pitch, yaw, roll));
}

}  // namespace game
