/*
 * Turns a capsule's authored radius, height, axis and centre into a scaled local shape,
 * substituting and reporting unusable values without changing the fields.
 */
#include "engine/physics/CapsuleCollider.h"

#include <algorithm>
#include <cmath>

namespace engine {

LocalShape CapsuleCollider::ComputeLocalShape(const Vector3& lossyScale) const {
    float r = radius, h = height;
    int axis = direction;
    Vector3 c = center;
    // Zero is allowed, unlike for radius: it gives a sphere.
    bool heightOk = std::isfinite(h) && h >= 0;
    if (!Positive(r) || !heightOk || axis < 0 || axis > 2 || !Finite(c) || HasWarning()) {
        std::string problems;
        r = PositiveOr(radius, kMinExtent, "radius", problems);
        if (!heightOk) {
            problems += std::string(problems.empty() ? "" : "; ") + "height " + std::to_string(h) +
                        " must not be negative, using 0";
            h = 0;
        }
        // Must be settled before axis indexes the scale below.
        if (axis < 0 || axis > 2) {
            problems += std::string(problems.empty() ? "" : "; ") + "direction " + std::to_string(axis) +
                        " must be 0 (x), 1 (y) or 2 (z), using 1";
            axis = 1;
        }
        c = FiniteOr(center, Vector3(0.0f), "center", problems);
        Report(problems);
    }
    Vector3 scale = SafeScale(lossyScale);
    Vector3 m = ScaleMagnitudes(scale);
    LocalShape local;
    local.kind = ShapeKind::Capsule;
    local.axis = axis;
    local.centre = c * scale;
    // The larger scale across the axis wins, keeping the section round. Radius 0.5, height 2, axis
    // 1 and magnitudes (1, 3, 2) give radius 1 and half length 2 * 3 * 0.5 - 1 = 2.
    local.radius = std::max(r * std::max(m[(axis + 1) % 3], m[(axis + 2) % 3]), kMinExtent);
    local.halfLength = std::max(0.0f, h * m[axis] * 0.5f - local.radius);
    return local;
}

}  // namespace engine
