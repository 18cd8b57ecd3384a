#pragma once
// Remembers the ladder volume the player is in (the most recently entered one) and relays the ladders'
// enter and exit messages as events. It forgets a ladder only when that same ladder reports the exit.
#include "engine/core/Event.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Object.h"

namespace game {

class LadderInteractionsHandler {
public:
    engine::Event<engine::Collider*> LadderEntered;  // argument: the ladder's own trigger volume
    engine::Event<engine::Collider*> LadderExited;

    // The ladder volume the player is in, or null (also when that ladder has been destroyed).
    engine::Collider* EnteredLadder() const { return _enteredLadder.Get(); }

    void OnLadderEntered(engine::Collider* ladder);
    // Only for the remembered ladder; an exit from any other ladder is ignored.
    void OnLadderExited(engine::Collider* ladder);

private:
    engine::Ref<engine::Collider> _enteredLadder;
};

}  // namespace game
