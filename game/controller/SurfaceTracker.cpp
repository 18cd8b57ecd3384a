#include "game/controller/SurfaceTracker.h"

#include <cmath>

#include "engine/physics/Physics.h"
#include "game/controller/PlayerStateMachine.h"

namespace game {

using engine::Vector3;

SurfaceTracker::SurfaceTracker(PlayerStateMachine& player)
    : _characterCollider(player.Collider()), _config(&player.Config()), _player(player) {}

void SurfaceTracker::Update() {
    GroundCast();
}

void SurfaceTracker::SetIsGrounded(bool value) {
    if (value == _isGrounded) return;
    _isGrounded = value;
    if (value)
        GroundFound.Raise();
    else
        GroundMissed.Raise();
}

int SurfaceTracker::GroundMask() {
    int player = engine::LayerMask::NameToLayer("Player");
    return static_cast<int>(static_cast<unsigned>(engine::LayerMask::DefaultRaycastLayers) &
                            ~(1u << (static_cast<unsigned>(player) & 31u)));
}

void SurfaceTracker::GroundCast() {
    engine::Transform* t = _characterCollider->transform();
    float r = _characterCollider->radius * t->localScale().x;
    Vector3 up = t->up();
    // One metre above the centre of a sphere resting on the pivot, down to 0.1 m below it: ground up to
    // 0.1 m under the feet keeps contact over small steps and bumps.
    Vector3 origin = t->position() + up * r + up * 1.0f;
    // Trigger volumes are not ground: a ladder's volume must not hold the player up.
    bool hit = engine::Physics::SphereCast(origin, r, -up, _hit, 1.1f, GroundMask(),
                                           engine::QueryTriggerInteraction::Ignore);
    if (!hit) {
        _steep = false;
        SetIsGrounded(false);
        return;
    }
    Vector3 worldUp(0, 1, 0);
    float root = std::sqrt(glm::dot(_hit.normal, _hit.normal) * glm::dot(worldUp, worldUp));
    float angle = 0.0f;
    if (root >= 1e-15f)
        angle =
            std::acos(engine::math::Clamp(glm::dot(_hit.normal, worldUp) / root, -1.0f, 1.0f)) * 57.29578f;
    _steep = angle > _config->SlopeLimit();
    SetIsGrounded(!_steep);
}

}  // namespace game
