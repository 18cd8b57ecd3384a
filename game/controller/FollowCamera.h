#pragma once
// The virtual camera rig: it moves its own object (the camera) behind a follow target, which the game turns
// (yaw and pitch from the drag input); the rig never turns the target itself.
//
// Each frame, after every LateUpdate (so it sees this frame's turn), the desired point is
// target + rotation × (offset + (0, 0, -distance)). The rig eases a point towards it (positionDamping), then
// sweeps a sphere of collisionRadius from the target towards that point against collisionMask: the camera
// stops where the sphere first touches something, so it is never inside or behind geometry. It moves in
// at once and eases back out when the way clears. The camera looks along the target's forward.
#include "engine/core/Math.h"
#include "engine/physics/LayerMask.h"
#include "engine/scene/Component.h"

namespace game {

class FollowCamera : public engine::Component {
public:
    engine::Ref<engine::Transform> follow;
    float distance = 4.0f;         // metres behind the target
    engine::Vector3 offset{0.0f};  // metres in the target's frame (x right, y up): shoulder, height
    float positionDamping = 0.1f;  // seconds to cover about 63% of the way; 0 follows exactly
    float collisionRadius = 0.2f;  // metres: the camera's own size against walls
    // Layers that block the camera. The player's own layer should be left out (its capsule and whatever it
    // carries must not pull the camera in).
    int collisionMask = engine::LayerMask::DefaultRaycastLayers;

    // Jumps to the desired place at once (scene start, a teleport).
    void SnapToTarget();
    // One placement; the rig module calls it at the end of every frame.
    void Tick(float dt);
    // Where the rig would put the camera with nothing in the way and no easing.
    engine::Vector3 DesiredPosition() const;

    void OnEnable() override;
    void OnDisable() override;

    template <class R>
    static void Reflect(R& r) {
        r.Field("follow", &FollowCamera::follow);
        r.Field("distance", &FollowCamera::distance);
        r.Field("offset", &FollowCamera::offset);
        r.Field("positionDamping", &FollowCamera::positionDamping);
        r.Field("collisionRadius", &FollowCamera::collisionRadius);
        r.Field("collisionMask", &FollowCamera::collisionMask);
    }

private:
    // How far from the target the camera may go towards `towards` before touching something.
    float Clearance(const engine::Vector3& origin, const engine::Vector3& towards, float length) const;

    bool _placed = false;
    engine::Vector3 _eased{0.0f};  // the eased desired point, before collision
    float _reach = 0.0f;           // the camera's current distance from the target along the way to _eased
};

}  // namespace game
