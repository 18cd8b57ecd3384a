/*
 * Extracts view planes from a matrix and tests boxes against them, one corner per plane.
 */
#include "engine/render/Frustum.h"

namespace engine {

Frustum Frustum::FromMatrix(const Matrix4& m) {
    auto row = [&m](int i) { return Vector4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    Frustum f;
    // Clip space keeps -w <= x <= w, so row 3 plus or minus row 0 bounds x; far comes last, where
    // WithFarPlane replaces it.
    f._planes = {row(3) + row(0), row(3) - row(0), row(3) + row(1),
                 row(3) - row(1), row(3) + row(2), row(3) - row(2)};
    for (auto& p : f._planes) {
        float len = glm::length(Vector3(p));
        if (len > 0) p /= len;
    }
    return f;
}

bool Frustum::Intersects(const Bounds& box) const {
    for (const Vector4& p : _planes) {
        // The corner furthest along the plane's normal.
        Vector3 far(p.x >= 0 ? box.max.x : box.min.x, p.y >= 0 ? box.max.y : box.min.y,
                    p.z >= 0 ? box.max.z : box.min.z);
        if (glm::dot(Vector3(p), far) + p.w < 0) return false;
    }
    return true;
}

}  // namespace engine
