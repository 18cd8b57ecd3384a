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

    // One ground cast (the machine calls it every physics step, after the state update). A Probe() made
    // in the same step at the same place stands for it.
    void Update();
    // Casts for the ground where the player is now, down to `below` under the feet, and keeps the hit,
    // without a verdict: the grounded move follows the ground under the body it is about to move, not where
    // the last step's cast left it, and a fall looks as far as it will drop in the step.
    void Probe(float below = kBand);

    bool IsGrounded() const { return _isGrounded; }
    // Goes through the change rule: an event only when the value changes.
    void SetIsGrounded(bool value);
    // The last ground cast's hit (zeroed when it found nothing).
    engine::RaycastHit Hit() const { return _hit; }
    engine::Vector3 GetSurfaceNormal() const { return _hit.normal; }
    // The ground cast last found a surface too steep to stand on; its normal.
    bool OnSteepSurface() const { return _steep; }
    // The last cast found ground to stand on, and how far below the feet it lies (negative when the feet
    // are sunk into it).
    bool OnWalkableGround() const { return _walkable; }
    float GroundGap() const { return _hit.distance - kLift; }

    // The layers the cast considers: the default query layers without the layer named "Player", so the
    // player's own capsule (which touches the cast's start sphere when crouched) never answers.
    static int GroundMask();

    // The ground band: ground up to this far under the feet keeps the player grounded.
    static constexpr float kBand = 0.1f;

private:
    // The cast starts this far above the centre of a sphere resting on the pivot.
    static constexpr float kLift = 1.0f;

    void GroundCast(float below);
    bool TooSteep(const engine::Vector3& normal) const;

    engine::Ref<engine::CapsuleCollider> _characterCollider;
    const PlayerConfig* _config;
    PlayerStateMachine& _player;
    engine::RaycastHit _hit;
    bool _isGrounded = false;
    bool _steep = false;
    bool _walkable = false;
    // Where the last Probe() cast from; the step's Update() reuses its hit while the player is still there.
    bool _probed = false;
    float _probedBelow = 0.0f;
    engine::Vector3 _probedAt{0.0f};
    engine::Vector3 _probedUp{0.0f};
};

}  // namespace game
