#pragma once
// A line through a list of points (the tutorial's guide line). Model side only: the renderer draws it as a
// camera-facing strip `width` metres wide.
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class LineRenderer : public Component {
public:
    float width = 0.1f;  // metres
    Color color = Color::White();
    // Points in world space; off: in this object's local space.
    bool useWorldSpace = true;

    int positionCount() const { return static_cast<int>(_positions.size()); }
    // New points are at the origin; extra points are dropped.
    void SetPositionCount(int count);
    // An index outside 0..positionCount-1 is refused with one error per line renderer.
    void SetPosition(int index, const Vector3& position);
    Vector3 GetPosition(int index) const;
    const std::vector<Vector3>& positions() const { return _positions; }
    // The points in world space, whichever space they are kept in.
    Vector3 GetWorldPosition(int index) const;

    template <class R>
    static void Reflect(R& r) {
        r.Field("positions", &LineRenderer::_positions);
        r.Field("width", &LineRenderer::width);
        r.Field("color", &LineRenderer::color);
        r.Field("useWorldSpace", &LineRenderer::useWorldSpace);
    }

private:
    bool CheckIndex(int index, const char* what) const;
    std::vector<Vector3> _positions;
    mutable bool _warned = false;
};

}  // namespace engine
