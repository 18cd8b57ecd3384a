#pragma once
// The abstract base of every player movement state. It adds to State the back-reference to the player's
// machine and the movement operations all states share: the joystick turned into a camera-relative world
// velocity, extra gravity while falling, a velocity bent along the ground's slope, facing the motion, the
// jump launch and the "Velocity" animation parameter.
//
// Movement only ever sets the rigid body's velocity, once per physics step; the physics engine resolves
// collisions. The facing is written directly as the rotation of the player's transform.
#include <string>

#include "engine/core/Math.h"
#include "game/controller/state_machine/State.h"

namespace game {

class PlayerStateMachine;

class PlayerState : public State {
protected:
    explicit PlayerState(PlayerStateMachine& stateMachine) : StateMachine(stateMachine) {}

    // The owning machine: camera, input, tuning asset, rigid body, tracker and animator are reached here.
    PlayerStateMachine& StateMachine;

    // Sets "Velocity" = |joystick| x CurrentSpeed / RunSpeed. Subclasses call it first in their own update.
    void OnUpdate() override;

    // Called by MoveCharacter right after it set the velocity; empty here.
    virtual void OnMoveCharacter(const engine::Vector3& velocity) { (void)velocity; }

    // The rigid body's velocity <- velocity (all three components), then OnMoveCharacter.
    void MoveCharacter(const engine::Vector3& velocity);
    // Camera-relative move of the joystick-scaled `velocity`, along the ground's slope when asked (the
    // grounded states), and turn to face the horizontal motion.
    void MoveCharacterForwarded(const engine::Vector2& velocity, bool useSurfaceSlope);
    // The camera-relative world velocity of a joystick-space vector with its vertical part: 0 without
    // gravity; else the body's vy, with the extra fall gravity of the tuning asset while not rising.
    engine::Vector3 ForwardedVelocity(const engine::Vector2& velocity) const;
    // Sets the vertical velocity whose apex is JumpHeight at the physics step; the horizontal velocity stays.
    void PerformJump();

    // ---- shared helpers
    // The joystick's direction, (0, 0) when released.
    engine::Vector2 JoystickDirection() const;
    // The headroom ray: from 0.05 above the character's position along its up axis, up to `length`
    // further, against the default layers. Clear when it hits nothing.
    bool IsHeadroomClear(float length) const;
    // Animation parameters on the current skin's controller; nothing when no skin is shown.
    void SetAnimatorFloat(const std::string& name, float value) const;
    void SetAnimatorBool(const std::string& name, bool value) const;
    void SetAnimatorTrigger(const std::string& name) const;
    void SetGravity(bool on) const;

private:
    // Redirects w along the ground plane under the body, keeping its length, holds the feet on that ground,
    // then MoveCharacter.
    void MoveCharacterAlongSurface(const engine::Vector3& velocity);
    // Takes out of v the part that would push the capsule into a wall it touches or is about to touch, so
    // it slides along the wall instead of pressing on it: pressed on, it catches on the edge where two boxes
    // of one wall meet.
    void SlideAlongWalls(engine::Vector3& v) const;
};

}  // namespace game
