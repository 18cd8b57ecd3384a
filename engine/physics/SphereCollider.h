#pragma once
// A sphere collider around the transform, offset by center.
#include "engine/physics/Collider.h"

namespace engine {

class SphereCollider : public Collider {
public:
    ColliderField<float> radius = 0.5f;            // metres before scale; must be positive
    ColliderField<Vector3> center{Vector3(0.0f)};  // offset from the transform, in its local space

    LocalShape ComputeLocalShape(const Vector3& lossyScale) const override;

    template <class R>
    static void Reflect(R& r) {
        Collider::Reflect(r);
        r.Field("radius", &SphereCollider::radius);
        r.Field("center", &SphereCollider::center);
    }
};

}  // namespace engine
