#include "game/controller/SurfaceTracker.h"

#include <cmath>

#include "engine/physics/Physics.h"
#include "game/controller/PlayerStateMachine.h"

namespace game {

using engine::Vector3;

SurfaceTracker::SurfaceTracker(PlayerStateMachine& player)
    : _characterCollider(player.Collider()), _config(&player.Config()), _player(player) {}

void SurfaceTracker::Update() {
    engine::Transform* t = _characterCollider->transform();
    if (!_probed || _probedBelow != kBand || t->position() != _probedAt || t->up() != _probedUp)
        GroundCast(kBand);
    _probed = false;
    SetIsGrounded(_walkable);
}

void SurfaceTracker::Probe(float below) {
    GroundCast(below);
    engine::Transform* t = _characterCollider->transform();
    _probed = true;
    _probedBelow = below;
    _probedAt = t->position();
    _probedUp = t->up();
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

bool SurfaceTracker::TooSteep(const Vector3& normal) const {
    // The limit itself is ground, and a box turned by exactly the limit reads a few millionths of a
    // degree over it: the slack keeps float rounding from tipping it over.
    constexpr float kSlack = 1e-3f;
    Vector3 worldUp(0, 1, 0);
    float root = std::sqrt(glm::dot(normal, normal) * glm::dot(worldUp, worldUp));
    float angle = 0.0f;
    if (root >= 1e-15f)
        angle = std::acos(engine::math::Clamp(glm::dot(normal, worldUp) / root, -1.0f, 1.0f)) * 57.29578f;
    return angle > _config->SlopeLimit() + kSlack;
}

void SurfaceTracker::GroundCast(float below) {
    const float reach = kLift + below;
    engine::Transform* t = _characterCollider->transform();
    float r = _characterCollider->radius * t->localScale().x;
    Vector3 up = t->up();
    // One metre above the centre of a sphere resting on the pivot, down to 0.1 m below it (the band):
    // ground up to 0.1 m under the feet keeps contact over small steps and bumps.
    Vector3 origin = t->position() + up * r + up * kLift;
    const int mask = GroundMask();
    // Trigger volumes are not ground: a ladder's volume must not hold the player up.
    const auto ignoreTriggers = engine::QueryTriggerInteraction::Ignore;
    if (!engine::Physics::SphereCast(origin, r, -up, _hit, reach, mask, ignoreTriggers)) {
        _steep = _walkable = false;
        return;
    }
    _steep = TooSteep(_hit.normal);
    // A steep touch well above the feet, or one that faces sideways, is the edge of something the player
    // is pressed against (a rail, a low wall), not what it stands on: the sphere caught on it on the way
    // down. Cast on from just inside that edge, which the cast then passes, for the ground below. A slope
    // the feet are on is met at the feet, facing up more than this.
    constexpr float kInside = 0.01f, kSideways = 0.34f;  // about 20 degrees off horizontal
    if (_steep && (_hit.distance < kLift - kBand || std::fabs(_hit.normal.y) < kSideways)) {
        float skip = _hit.distance + kInside;
        engine::RaycastHit under;
        if (engine::Physics::SphereCast(origin - up * skip, r, -up, under, reach - skip, mask,
                                        ignoreTriggers) &&
            !TooSteep(under.normal)) {
            under.distance += skip;
            _hit = under;
            _steep = false;
        }
    }
    _walkable = !_steep;
}

}  // namespace game
