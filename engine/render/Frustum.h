#pragma once
// The six planes of a view volume, for culling boxes before they are drawn.
#include <array>

#include "engine/core/Math.h"
#include "engine/render/Mesh.h"

namespace engine {

class Frustum {
public:
    // From a GL clip-space matrix (projection * view); planes point inwards.
    static Frustum FromMatrix(const Matrix4& viewProjection);
    // False only when the box lies wholly outside one plane (so a few boxes near corners pass).
    bool Intersects(const Bounds& box) const;
    // The same volume with its far plane replaced by plane (xyz its inward unit normal, w its offset).
    Frustum WithFarPlane(const Vector4& plane) const {
        Frustum f = *this;
        f._planes[5] = plane;
        return f;
    }

private:
    std::array<Vector4, 6> _planes{};
};

}  // namespace engine
