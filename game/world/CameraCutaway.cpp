/*
 * Hides the object's children while the line from the camera to the followed character's head
 * crosses a box given in the object's own space, and shows them again once it is clear.
 */
#include "game/world/CameraCutaway.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "game/controller/FollowCamera.h"

namespace game {

using engine::Vector3;

// Narrows the part of the segment inside the box axis by axis, as fractions from 0 at a to 1 at b.
// From x = -3 to 1 against a box from -1 to 1, that part is 0.5 to 1.
bool SegmentMeetsBox(const Vector3& a, const Vector3& b, const Vector3& min, const Vector3& max) {
    float enter = 0.0f, leave = 1.0f;
    const Vector3 d = b - a;
    for (int axis = 0; axis < 3; ++axis) {
        // Parallel to this pair of faces: dividing would blow up, so a must already lie between
        // them.
        if (std::fabs(d[axis]) < 1e-6f) {
            if (a[axis] < min[axis] || a[axis] > max[axis]) return false;
            continue;
        }
        float t0 = (min[axis] - a[axis]) / d[axis], t1 = (max[axis] - a[axis]) / d[axis];
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    return true;
}

void CameraCutaway::LateUpdate() {
    engine::Camera* camera = engine::Camera::MainOf(gameObject()->scene());
    if (!camera) return;
    const engine::Transform* eye = camera->transform();
    Vector3 look = eye->position() + eye->forward() * 4.0f;
    // The rig may sit on the lens itself or on an object above it.
    if (const auto* rig = camera->GetComponentInParent<FollowCamera>())
        if (const engine::Transform* target = rig->follow.Get())
            look = target->position() + Vector3(0.0f, headHeight, 0.0f);
    const engine::Transform* self = transform();
    // A negative size would otherwise swap the box's corners.
    const Vector3 half = glm::abs(size) * 0.5f;
    const bool cut = SegmentMeetsBox(self->InverseTransformPoint(eye->position()),
                                     self->InverseTransformPoint(look), center - half, center + half);
    // Children are switched only when the answer changes.
    if (cut != _cut) Show(!cut);
    _cut = cut;
}

// The object itself stays active, or LateUpdate would stop and nothing could show the children
// again.
void CameraCutaway::Show(bool shown) {
    for (engine::Transform* child : transform()->children()) child->gameObject()->SetActive(shown);
}

}  // namespace game
