/*
 * Turns skin-button clicks into EnableSkin calls on the player, whose skin list must be filled
 * before construction because skin 0 is shown there.
 */
#include "game/controller/SkinChanger.h"

#include "engine/core/Log.h"
#include "game/controller/PlayerStateMachine.h"

namespace game {

SkinChanger::SkinChanger(PlayerStateMachine& player) : _player(player) {
    if (_player.SkinInstances().empty())
        engine::Log::Warning("No skins found!");
    else
        _player.EnableSkin(0);
    _player.Input().SkinButtonClicked.Subscribe(this, &SkinChanger::NextSkin);
    _subscribed = true;
}

SkinChanger::~SkinChanger() {
    Dispose();
}

void SkinChanger::Dispose() {
    // The destructor calls this too, so a second call must do nothing.
    if (!_subscribed) return;
    _player.Input().SkinButtonClicked.Unsubscribe(this, &SkinChanger::NextSkin);
    _subscribed = false;
}

void SkinChanger::NextSkin() {
    int count = static_cast<int>(_player.SkinInstances().size());
    // No skins: the modulo would divide by zero, and there is nothing to show.
    if (count == 0) return;
    // Wraps round: with three skins, index 2 becomes (2 + 1) % 3 = 0.
    _skinIndex = (_skinIndex + 1) % count;
    _player.EnableSkin(_skinIndex);
}

}  // namespace game
