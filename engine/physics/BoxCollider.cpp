/*
 * Turns a box's authored size and centre into a scaled local shape, replacing unusable values in
 * copies and reporting them.
 */
#include "engine/physics/BoxCollider.h"

namespace engine {

LocalShape BoxCollider::ComputeLocalShape(const Vector3& lossyScale) const {
    Vector3 s = size, c = center;
    // A standing warning also leads in here, so values since put right are reported on again.
    if (!Positive(s.x) || !Positive(s.y) || !Positive(s.z) || !Finite(c) || HasWarning()) {
        static const char* const kAxes[3] = {"size.x", "size.y", "size.z"};
        std::string problems;
        for (int i = 0; i < 3; ++i) s[i] = PositiveOr(size[i], kMinExtent, kAxes[i], problems);
        c = FiniteOr(center, Vector3(0.0f), "center", problems);
        Report(problems);
    }
    Vector3 scale = SafeScale(lossyScale);
    LocalShape local;
    local.kind = ShapeKind::Box;
    local.centre = c * scale;
    // Floored before halving: size 2 at magnitude 3 gives 6, then 3.
    local.halfExtents = glm::max(s * ScaleMagnitudes(scale), Vector3(kMinExtent)) * 0.5f;
    return local;
}

}  // namespace engine
