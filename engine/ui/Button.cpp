#include "engine/ui/Button.h"

namespace engine {

void Button::Click() {
    if (interactable && isActiveAndEnabled()) onClick.Raise();
}

void Button::OnPointerDown(const PointerEventData& data) {
    if (data.button == PointerButton::Primary) ++_pressedBy;
}

void Button::OnPointerUp(const PointerEventData& data) {
    if (data.button == PointerButton::Primary && _pressedBy > 0) --_pressedBy;
}

void Button::OnPointerClick(const PointerEventData& data) {
    // Right and middle clicks do not press buttons.
    if (data.button == PointerButton::Primary) Click();
}

}  // namespace engine
