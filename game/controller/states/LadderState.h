#pragma once
// Climbing a ladder: gravity off, facing the ladder, moving only vertically - up while the stick points
// into the ladder (until the space above the head is blocked), down while it points anywhere else, still
// while it is released. Left when the ladder volume is left, on the jump button, or on reaching ground
// that is not part of a ladder.
#include "engine/physics/Collider.h"
#include "game/controller/states/abstract/PlayerState.h"

namespace game {

class LadderState : public PlayerState {
public:
    explicit LadderState(PlayerStateMachine& stateMachine) : PlayerState(stateMachine) {}

protected:
    void OnEnter() override;
    void OnUpdate() override;
    void OnExit() override;

private:
    // The trigger volume of the ladder the player is in, or null.
    engine::Collider* Ladder() const;
    // The camera-relative stick direction (unscaled) along the ladder's forward axis.
    float ForwardToLadderDotProduct() const;
    bool IsInputDirectedIntoLadder() const { return ForwardToLadderDotProduct() > 0.15f; }
    // Faces along the ladder's forward axis, world up; the position stays (it climbs where it stands).
    void LookAtLadder();
    // Walking when grounded, else falling; the character is not launched.
    void LeaveLadder();

    void OnJumpPerformed();
    void OnLadderExited(engine::Collider* ladder);
    void OnGroundFound();

    // The volume was left (or the ladder destroyed) after the climb was requested and before it began:
    // the exit message came while nobody listened for it.
    bool _goneBeforeEntry = false;
};

}  // namespace game
