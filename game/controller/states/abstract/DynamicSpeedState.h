#pragma once
// Walking and the four airborne states: the speed follows the run toggle, on the ground and in the air,
// and is taken afresh from the run flag at every entry.
#include "game/controller/states/abstract/LadderConnectableState.h"

namespace game {

class DynamicSpeedState : public LadderConnectableState {
protected:
    using LadderConnectableState::LadderConnectableState;

    // CurrentSpeed from the run flag; listens to the run toggle.
    void OnEnter() override;
    void OnExit() override;

private:
    void OnRunPerformed();
    void OnRunCancelled();
};

}  // namespace game
