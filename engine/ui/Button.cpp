#include "engine/ui/Button.h"

#include "engine/core/Time.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void Button::Click() {
    if (interactable && isActiveAndEnabled()) onClick.Raise();
}

void Button::OnPointerDown(const PointerEventData& data) {
    if (data.button != PointerButton::Primary) return;
    // A locked button catches the press without answering it.
    if (++_pressedBy == 1 && interactable) ScaleTo(pressedScale, pressIn);
}

void Button::OnPointerUp(const PointerEventData& data) {
    if (data.button != PointerButton::Primary || _pressedBy == 0) return;
    if (--_pressedBy == 0) ScaleTo(1.0f, pressOut);
}

void Button::OnPointerClick(const PointerEventData& data) {
    // Right and middle clicks do not press buttons.
    if (data.button == PointerButton::Primary) Click();
}

void Button::OnEnable() {
    if (appearScale != 1.0f) Pop();
}

void Button::Pop() {
    if (isPressed()) return;  // the finger's press wins
    _scale.Start(appearScale, 1.0f, appear);
    if (auto* rt = GetComponent<RectTransform>()) rt->motionScale = _scale.Value();
}

void Button::OnDisable() {
    _pressedBy = 0;
    _scale.Snap(1.0f);
    if (auto* rt = GetComponent<RectTransform>()) rt->motionScale = 1.0f;
}

void Button::ScaleTo(float scale, const TweenTiming& timing) {
    _scale.Start(_scale.Value(), scale, timing);
    if (auto* rt = GetComponent<RectTransform>()) rt->motionScale = _scale.Value();
}

void Button::Update() {
    if (!_scale.Running()) return;
    // Unscaled: a menu over a stopped game still answers the finger.
    float s = _scale.Step(Time::unscaledDeltaTime());
    if (auto* rt = GetComponent<RectTransform>()) rt->motionScale = s;
}

}  // namespace engine
