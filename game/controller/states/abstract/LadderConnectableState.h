#pragma once
// The ordinary movement states (walking, crouching and the four airborne ones): after every move they hand
// over to the ladder state when the player is inside a ladder volume and steers into it.
#include "engine/scene/Transform.h"
#include "game/controller/states/abstract/PlayerState.h"

namespace game {

class LadderConnectableState : public PlayerState {
protected:
    using PlayerState::PlayerState;

    // Requests LadderState when a ladder volume is entered and the stick pushes into it.
    void OnMoveCharacter(const engine::Vector3& velocity) override;

private:
    // The transform of the ladder volume the player is in, or null.
    engine::Transform* Ladder() const;
    // The camera-relative stick direction (unscaled) along the ladder's forward axis exceeds 0.15.
    bool IsInputDirectedIntoLadder() const;
};

}  // namespace game
