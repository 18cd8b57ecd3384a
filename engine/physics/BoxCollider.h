#pragma once
// A box collider: an oriented box around the transform, offset by center.
#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
public:
    ColliderField<Vector3> size{
        Vector3(1.0f)};  // edge lengths along the local axes, metres before scale; each must be positive
    ColliderField<Vector3> center{Vector3(0.0f)};  // offset from the transform, in its local space

    LocalShape ComputeLocalShape(const Vector3& lossyScale) const override;

    template <class R>
    static void Reflect(R& r) {
        Collider::Reflect(r);
        r.Field("size", &BoxCollider::size);
        r.Field("center", &BoxCollider::center);
    }
};

}  // namespace engine
