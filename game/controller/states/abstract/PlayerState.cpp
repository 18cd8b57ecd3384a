#include "game/controller/states/abstract/PlayerState.h"

#include <algorithm>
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
    if (useSurfaceSlope) {
        MoveCharacterAlongSurface(w);
    } else {
        Vector3 v = w;
        SlideAlongWalls(v);
        MoveCharacter(v);
    }
    // The facing follows w before any slope redirection, so it stays horizontal; the turn is instant.
    if (w.x * w.x + w.z * w.z >= 1e-10f)
        StateMachine.transform()->SetRotation(
            engine::math::LookRotation(Vector3(w.x, 0.0f, w.z), Vector3(0, 1, 0)));
}

void PlayerState::MoveCharacterAlongSurface(const Vector3& velocity) {
    float speed = engine::math::Magnitude(velocity);
    Vector3 dir = speed > 1e-5f ? velocity / speed : Vector3(0.0f);
    // The ground under the body now: the last step's cast was made before the body moved, and its normal
    // would carry a player running up a ramp on over the crest.
    SurfaceTracker& tracker = StateMachine.SurfaceTracker();
    tracker.Probe();
    Vector3 n = tracker.GetSurfaceNormal();
    Vector3 p = dir - glm::dot(dir, n) * n;
    float length = engine::math::Magnitude(p);
    Vector3 v = length > 1e-5f ? p / length * speed : Vector3(0.0f);
    SlideAlongWalls(v);
    // Gravity is off on the ground, so nothing else keeps the feet on it: close the gap to the ground
    // within this step, down over a crest or the far side of a ramp, up out of a landing's sink.
    if (tracker.OnWalkableGround())
        v -= StateMachine.transform()->up() * (tracker.GroundGap() / engine::Time::fixedDeltaTime());
    MoveCharacter(v);
}

void PlayerState::SlideAlongWalls(Vector3& v) const {
    // A sphere a little smaller than the capsule's, swept from its bottom and its top sphere by the step's
    // motion: what it meets within the skin is touching the capsule.
    constexpr float kSkin = 0.02f, kStandOff = 0.003f;
    // Near-vertical faces only: slopes are the ground's business, and a too-steep one must still be met
    // by the capsule for the ground cast to find it.
    constexpr float kWallNormalY = 0.25f;
    float speed = engine::math::Magnitude(v);
    if (speed < 1e-5f) return;
    const engine::CapsuleCollider* capsule = StateMachine.Collider();
    engine::Transform* t = StateMachine.transform();
    const float r = capsule->radius, dt = engine::Time::fixedDeltaTime();
    if (r <= kSkin) return;
    Vector3 up = t->up();
    Vector3 centre = t->position() + t->rotation() * capsule->center;
    float half = std::max(capsule->height * 0.5f - r, 0.0f);
    const Vector3 ends[] = {centre - up * half, centre + up * half};
    for (const Vector3& end : ends) {
        Vector3 dir = v / speed;
        engine::RaycastHit hit;
        if (!engine::Physics::SphereCast(end, r - kSkin, dir, hit, kSkin + speed * dt,
                                         SurfaceTracker::GroundMask(),
                                         engine::QueryTriggerInteraction::Ignore))
            continue;
        if (std::fabs(hit.normal.y) > kWallNormalY) continue;
        Vector3 n = engine::math::Normalized(Vector3(hit.normal.x, 0.0f, hit.normal.z));
        // Up to a hair off the wall within the step, then along it: resting right on it, the capsule would
        // still feel the next box's edge as it passes, and be lifted by a rail's edge below its sphere's
        // centre. The full capsule meets the wall the skin earlier along the normal of the touch.
        float across = std::fabs(glm::dot(dir, hit.normal));
        if (across < 0.05f) continue;  // moving along it
        float into = glm::dot(v, n);
        float gap = (hit.distance - kSkin / across) * std::fabs(glm::dot(dir, n)) - kStandOff;
        float allowed = -std::max(gap, 0.0f) / dt;
        if (into < allowed) v += n * (allowed - into);
        speed = engine::math::Magnitude(v);
        if (speed < 1e-5f) return;
    }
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
