#pragma once
// A capsule collider: a cylinder with round ends along one local axis, offset by center. A capsule no taller
// than its width is a sphere.
#include "engine/physics/Collider.h"

namespace engine {

class CapsuleCollider : public Collider {
public:
    ColliderField<float> radius = 0.5f;  // metres before scale; must be positive
    ColliderField<float> height =
        2.0f;  // total height, both round ends included, metres before scale; not negative
    ColliderField<Vector3> center{Vector3(0.0f)};  // offset from the transform, in its local space
    ColliderField<int> direction = 1;              // the axis it stands along: 0 x, 1 y, 2 z

    LocalShape ComputeLocalShape(const Vector3& lossyScale) const override;

    template <class R>
    static void Reflect(R& r) {
        Collider::Reflect(r);
        r.Field("radius", &CapsuleCollider::radius);
        r.Field("height", &CapsuleCollider::height);
        r.Field("center", &CapsuleCollider::center);
        r.Field("direction", &CapsuleCollider::direction);
    }
};

}  // namespace engine
