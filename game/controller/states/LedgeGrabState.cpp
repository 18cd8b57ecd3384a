/*
 * Carries the character along two straight segments by writing its transform in each late update.
 * OnEnter works out both targets from the ledge point, so SetLedgePoint has to be called before
 * entry. Once the timer has run out, the surface tracker decides which state follows.
 */
#include "game/controller/states/LedgeGrabState.h"

#include "engine/core/Time.h"
#include "game/controller/PlayerStateMachine.h"
#include "game/controller/states/FallState.h"
#include "game/controller/states/WalkState.h"

namespace game {

using engine::Vector3;

namespace {
constexpr const char* kClimbState = "Climb";
}

void LedgeGrabState::OnEnter() {
    SetGravity(false);
    StateMachine.Rigidbody()->SetVelocity(Vector3(0.0f));
    Vector3 p = StateMachine.transform()->position();
    _startPosition = p;
    _upPosition = _ledgePoint + Vector3(0.0f, _upOffset, 0.0f);
    // The height difference is left out, so the second segment runs level towards the ledge.
    Vector3 h = engine::math::Normalized(Vector3(_ledgePoint.x - p.x, 0.0f, _ledgePoint.z - p.z));
    _endPosition = _upPosition + h * _forwardOffset;
    _timer = 0.0f;
    if (engine::Animator* animator = StateMachine.Animator()) animator->Play(kClimbState);
}

void LedgeGrabState::OnLateUpdate() {
    _timer += engine::Time::deltaTime();
    float t = engine::math::Clamp01(_timer / _upDuration);
    Vector3 position;
    if (t < _forwardStartTime) {
        float a = engine::math::Clamp01(t / _forwardStartTime);
        position = _startPosition + (_upPosition - _startPosition) * a;
    } else {
        // Rescales the remaining time to 0..1: with a start at 0.8, t = 0.9 gives a = 0.5, halfway
        // along the second segment.
        float a = engine::math::Clamp01((t - _forwardStartTime) / (1.0f - _forwardStartTime));
        position = _upPosition + (_endPosition - _upPosition) * a;
    }
    StateMachine.transform()->SetPosition(position);
    if (t >= 1.0f) {
        SetGravity(true);
        if (StateMachine.SurfaceTracker().IsGrounded())
            StateMachine.SetState<WalkState>();
        else
            StateMachine.SetState<FallState>();
    }
}

// Also covers leaving before the climb has finished.
void LedgeGrabState::OnExit() {
    SetGravity(true);
}

}  // namespace game
