#pragma once
// Decides once per physics step whether the player stands on walkable ground, keeps the hit of the ground
// below the feet and announces the moments the ground is found or lost (edge-triggered). The movement
// states never test the ground themselves: grounded states listen for GroundMissed, airborne and ladder
// states for GroundFound, and the slope-following move reads the normal from here.
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/RaycastHit.h"
#include "engine/scene/Object.h"

namespace game {

class PlayerConfig;
class PlayerStateMachine;

class SurfaceTracker {
public:
    // Captures the machine's Collider and Config as they are now.
    explicit SurfaceTracker(PlayerStateMachine& player);

    engine::Event<> GroundFound;   // IsGrounded went false -> true
    engine::Event<> GroundMissed;  // IsGrounded went true -> false

    // One ground cast (the machine calls it every physics step, after the state update).
    void Update();

    bool IsGrounded() const { return _isGrounded; }
    // Goes through the change rule: an event only when the value changes.
    void SetIsGrounded(bool value);
    // The last ground cast's hit (zeroed when it found nothing).
    engine::RaycastHit Hit() const { return _hit; }
    engine::Vector3 GetSurfaceNormal() const { return _hit.normal; }
    // The ground cast last found a surface too steep to stand on; its normal.
    bool OnSteepSurface() const { return _steep; }

    // The layers the cast considers: the default query layers without the layer named "Player", so the
    // player's own capsule (which touches the cast's start sphere when crouched) never answers.
    static int GroundMask();

private:
    void GroundCast();

    engine::Ref<engine::CapsuleCollider> _characterCollider;
    const PlayerConfig* _config;
    PlayerStateMachine& _player;
    engine::RaycastHit _hit;
    bool _isGrounded = false;
    bool _steep = false;
};

}  // namespace game
