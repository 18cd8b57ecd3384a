#pragma once
// What a ray or sphere cast hit. A query that hits nothing leaves it zeroed.
#include "engine/core/Math.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;

struct RaycastHit {
    Vector3 point{0.0f};   // on the collider's surface
    Vector3 normal{0.0f};  // the surface's outward normal at point (unit length)
    float distance = 0;    // along the cast from its origin; for a sphere cast, how far its centre travelled
    Collider* collider = nullptr;

    Transform* transform() const;
    Rigidbody* rigidbody() const;  // the collider's attached rigid body, or null
};

}  // namespace engine
