#include "game/world/HoldButton.h"

#include "engine/core/Time.h"

namespace game {

void HoldButton::OnPointerDown(const engine::PointerEventData& data) {
    if (_pressed) return;  // a second finger on the same button changes nothing
    _pressed = true;
    _heldRaised = false;
    _pointer = data.pointerId;
    _pressedAt = engine::Time::realtimeAsDouble();
}

void HoldButton::OnPointerUp(const engine::PointerEventData& data) {
    if (!_pressed || data.pointerId != _pointer) return;
    _pressed = false;
    Released.Raise();
}

void HoldButton::Update() {
    if (_pressed && !_heldRaised && engine::Time::realtimeAsDouble() - _pressedAt + 1e-6 >= holdTime) {
        _heldRaised = true;
        Held.Raise();
    }
}

void HoldButton::OnDisable() {
    // A control hidden while pressed never sees its pointer-up.
    if (_pressed) {
        _pressed = false;
        Released.Raise();
    }
}

}  // namespace game
