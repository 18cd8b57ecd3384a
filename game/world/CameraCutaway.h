#pragma once
// Decoration over a place the camera goes (a base's awning and sign board, which have no collider for the
// camera to stop at) steps out of the way: while the line from the camera to the head of the one it
// follows passes through `size` around `center` (local to this object), or the camera is inside it, this
// object's children are switched off, and back on once the view is clear.
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace game {

class CameraCutaway : public engine::Component {
public:
    engine::Vector3 center{0.0f};
    engine::Vector3 size{1.0f};
    float headHeight = 1.6f;  // metres above the followed target's origin that the camera looks at

    void LateUpdate() override;

    bool cutAway() const { return _cut; }

    template <class R>
    static void Reflect(R& r) {
        r.Field("center", &CameraCutaway::center);
        r.Field("size", &CameraCutaway::size);
        r.Field("headHeight", &CameraCutaway::headHeight);
    }

private:
    void Show(bool shown);
    bool _cut = false;
};

// Whether the segment a-b meets the axis-aligned box [min, max].
bool SegmentMeetsBox(const engine::Vector3& a, const engine::Vector3& b, const engine::Vector3& min,
                     const engine::Vector3& max);

}  // namespace game
