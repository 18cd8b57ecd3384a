/*
 * Builds the collider's local sphere from its fields and the given scale.
 */
#include "engine/physics/SphereCollider.h"

#include <algorithm>

namespace engine {

LocalShape SphereCollider::ComputeLocalShape(const Vector3& lossyScale) const {
    float r = radius;
    Vector3 c = center;
    // HasWarning() sends good values through here too, so Report receives an empty text once the
    // fields are right again.
    if (!Positive(r) || !Finite(c) || HasWarning()) {
        std::string problems;
        r = PositiveOr(radius, kMinExtent, "radius", problems);
        c = FiniteOr(center, Vector3(0.0f), "center", problems);
        Report(problems);
    }
    Vector3 scale = SafeScale(lossyScale);
    Vector3 m = ScaleMagnitudes(scale);
    LocalShape local;
    local.kind = ShapeKind::Sphere;
    local.centre = c * scale;
    // A sphere cannot stretch, so the largest axis wins: r 0.5 with m (1, 3, 2) gives 1.5.
    local.radius = std::max(r * std::max({m.x, m.y, m.z}), kMinExtent);
    return local;
}

}  // namespace engine
