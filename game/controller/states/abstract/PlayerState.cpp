#include "game/controller/states/abstract/PlayerState.h"

#include <cmath>

#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "game/controller/AnimatorFields.h"
#include "game/controller/PlayerStateMachine.h"
#include "game/controller/VectorExtensions.h"

namespace game {

using engine::Vector2;
using engine::Vector3;

void PlayerState::OnUpdate() {
    float length = engine::math::Magnitude(JoystickDirection());
    SetAnimatorFloat(AnimatorFields::Velocity,
                     length * (StateMachine.CurrentSpeed / StateMachine.Config().RunSpeed()));
}

void PlayerState::MoveCharacter(const Vector3& velocity) {
    StateMachine.Rigidbody()->SetVelocity(velocity);
    OnMoveCharacter(velocity);
}

Vector3 PlayerState::ForwardedVelocity(const Vector2& velocity) const {
    engine::Transform* camera = StateMachine.Camera()->transform();
    // A camera looking straight down has no flattened forward: Normalized gives zero rather than dividing.
    Vector2 right2 = engine::math::Normalized(VectorExtensions::WithoutYAxis(camera->right()));
    Vector2 forward2 = engine::math::Normalized(VectorExtensions::WithoutYAxis(camera->forward()));
    Vector2 horizontal = VectorExtensions::AtNewOrthonormalBasis(velocity, right2, forward2);

    engine::Rigidbody* body = StateMachine.Rigidbody();
    float vertical = 0.0f;
    if (body->useGravity) {
        vertical = body->velocity().y;
        // Rising feels plain gravity so the jump reaches its height; from the apex on, the engine's gravity
        // and this term add up to gravity x FallGravityModifier.
        if (vertical <= 0.0f)
            vertical += engine::Time::fixedDeltaTime() * engine::Physics::gravity.y *
                        (StateMachine.Config().FallGravityModifier() - 1.0f);
    }
    return VectorExtensions::WithNewYAxis(horizontal, vertical);
}

void PlayerState::MoveCharacterForwarded(const Vector2& velocity, bool useSurfaceSlope) {
    Vector3 w = ForwardedVelocity(velocity);
    if (useSurfaceSlope)
        MoveCharacterAlongSurface(w);
    else
        MoveCharacter(w);
    // The facing follows w before any slope redirection, so it stays horizontal; the turn is instant.
    if (w.x * w.x + w.z * w.z >= 1e-10f)
        StateMachine.transform()->SetRotation(
            engine::math::LookRotation(Vector3(w.x, 0.0f, w.z), Vector3(0, 1, 0)));
}

void PlayerState::MoveCharacterAlongSurface(const Vector3& velocity) {
    float speed = engine::math::Magnitude(velocity);
    Vector3 dir = speed > 1e-5f ? velocity / speed : Vector3(0.0f);
    // The ground of the previous step's cast: the cast runs after the state update.
    Vector3 n = StateMachine.SurfaceTracker().GetSurfaceNormal();
    Vector3 p = dir - glm::dot(dir, n) * n;
    float length = engine::math::Magnitude(p);
    MoveCharacter(length > 1e-5f ? p / length * speed : Vector3(0.0f));
}

void PlayerState::PerformJump() {
    engine::Rigidbody* body = StateMachine.Rigidbody();
    Vector3 v = body->velocity();
    float g = engine::math::Magnitude(engine::Physics::gravity);
    // sqrt(2 g h) reaches h under continuous gravity; the physics step applies gravity before it moves the
    // body, which loses about v dt / 2 of height (4 % at 50 steps a second). Half a step of gravity more
    // at launch puts the apex back at JumpHeight.
    v.y =
        std::sqrt(2.0f * g * StateMachine.Config().JumpHeight()) + 0.5f * g * engine::Time::fixedDeltaTime();
    body->SetVelocity(v);
}

Vector2 PlayerState::JoystickDirection() const {
    engine::Joystick* stick = StateMachine.Input().Joystick();
    return stick ? stick->Direction() : Vector2(0.0f);
}

bool PlayerState::IsHeadroomClear(float length) const {
    engine::Transform* t = StateMachine.transform();
    Vector3 up = t->up();
    // Trigger volumes are not ceilings: a ladder's volume must not stop a jump or a climb.
    return !engine::Physics::Raycast(t->position() + up * 0.05f, up, length,
                                     engine::LayerMask::DefaultRaycastLayers,
                                     engine::QueryTriggerInteraction::Ignore);
}

void PlayerState::SetAnimatorFloat(const std::string& name, float value) const {
    if (engine::Animator* a = StateMachine.Animator()) a->SetFloat(name, value);
}

void PlayerState::SetAnimatorBool(const std::string& name, bool value) const {
    if (engine::Animator* a = StateMachine.Animator()) a->SetBool(name, value);
}

void PlayerState::SetAnimatorTrigger(const std::string& name) const {
    if (engine::Animator* a = StateMachine.Animator()) a->SetTrigger(name);
}

void PlayerState::SetGravity(bool on) const {
    StateMachine.Rigidbody()->useGravity = on;
}

}  // namespace game
