/*
 * Stores what code asks of a body until PhysicsWorld takes it at a step. Poses and velocities
 * overwrite, so the last call wins, while forces add up. Nothing here writes the transform;
 * enabling joins the scene's world, and disabling or destruction leaves it.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scene.h"

namespace engine {

Rigidbody::~Rigidbody() {
    if (_world) _world->Remove(*this);
}

void Rigidbody::SetVelocity(const Vector3& v) {
    _velocity = v;
    _velocityChanged = true;
}

void Rigidbody::SetAngularVelocity(const Vector3& w) {
    _angularVelocity = w;
    _velocityChanged = true;
}

Vector3 Rigidbody::position() const {
    return _pendingPosition ? *_pendingPosition : transform()->position();
}

Quaternion Rigidbody::rotation() const {
    return _pendingRotation ? *_pendingRotation : transform()->rotation();
}

void Rigidbody::SetPosition(const Vector3& p) {
    _pendingPosition = p;
    // One flag serves position and rotation, so this also turns a pending MoveRotation into a
    // teleport.
    _pendingIsMove = false;
}

void Rigidbody::SetRotation(const Quaternion& q) {
    _pendingRotation = q;
    _pendingIsMove = false;
}

void Rigidbody::MovePosition(const Vector3& p) {
    _pendingPosition = p;
    _pendingIsMove = isKinematic;
}

void Rigidbody::MoveRotation(const Quaternion& q) {
    _pendingRotation = q;
    _pendingIsMove = isKinematic;
}

// Sums per mode without touching _velocity: impulses of 2 and 3 along one axis leave 5 in
// _impulse.
void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    switch (mode) {
        case ForceMode::Force:
            _force += force;
            break;
        case ForceMode::Acceleration:
            _acceleration += force;
            break;
        case ForceMode::Impulse:
            _impulse += force;
            break;
        case ForceMode::VelocityChange:
            _velocityChange += force;
            break;
    }
}

void Rigidbody::OnEnable() {
    if (!scene()) return;
    _world = &scene()->GetModule<PhysicsWorld>();
    _world->Add(*this);
}

void Rigidbody::OnDisable() {
    if (!_world) return;
    _world->Remove(*this);
    // Cleared so the destructor does not remove the body a second time.
    _world = nullptr;
}

}  // namespace engine
