/*
 * Turns one held pointer into a direction and moves the knob to match. OnPointerDown claims a
 * pointer id and fixes the centre, Follow stores the offset from it, and Release returns knob and
 * background to their rest positions. Offsets are kept in pixels and anchored positions in canvas
 * units, with PixelsPerUnit converting between them.
 */
#include "engine/ui/Joystick.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

float Joystick::PixelsPerUnit() const {
    const Canvas* c = Canvas::RootCanvasOf(gameObject());
    return c ? c->scaleFactor() : 1.0f;
}

Vector2 Joystick::Clamped() const {
    float limit = radius * PixelsPerUnit();
    return math::ClampMagnitude(_offset, limit > 0 ? limit : 0.0f);
}

Vector2 Joystick::Direction() const {
    Vector2 d;
    if (_held) {
        float limit = radius * PixelsPerUnit();
        // With radius 100 at scale 2 the limit is 200 pixels, so a thumb 300 pixels to the right
        // reads (1, 0).
        d = limit > 0 ? Clamped() / limit : Vector2(0.0f);
    } else {
        d = _keyboard;
    }
    return math::Magnitude(d) < deadZone ? Vector2(0.0f) : d;
}

void Joystick::SetKeyboardDirection(Vector2 direction) {
    _keyboard = math::ClampMagnitude(direction, 1.0f);
}

void Joystick::Start() {
    if (_restTaken) return;
    if (knob) _knobRest = knob->anchoredPosition;
    if (background) _backgroundRest = background->anchoredPosition;
    _restTaken = true;
}

void Joystick::OnDisable() {
    // The event system sends a disabled component no OnPointerUp, so the hold has to end here.
    Release();
}

void Joystick::OnPointerDown(const PointerEventData& data) {
    // A second finger cannot take over a held stick.
    if (_held || data.button != PointerButton::Primary) return;
    Start();  // a press in the first frame may come before Start
    _held = true;
    _pointerId = data.pointerId;
    if (recentreOnPress) {
        _centre = data.position;
        if (background) {
            Vector2 at = background->GetScreenRect().center();
            // The gap in pixels is divided into canvas units: 50 pixels at scale 2 shift the
            // background by 25.
            background->anchoredPosition += (data.position - at) / PixelsPerUnit();
        }
    } else {
        _centre = background ? background->GetScreenRect().center()
                             : RectTransform::ScreenRectOf(*gameObject()).center();
    }
    Follow(data.position);
}

void Joystick::OnDrag(const PointerEventData& data) {
    if (_held && data.pointerId == _pointerId) Follow(data.position);
}

void Joystick::OnPointerUp(const PointerEventData& data) {
    if (_held && data.pointerId == _pointerId) Release();
}

void Joystick::Follow(Vector2 position) {
    _offset = position - _centre;
    if (knob) knob->anchoredPosition = _knobRest + Clamped() / PixelsPerUnit();
}

void Joystick::Release() {
    _held = false;
    _offset = Vector2(0.0f);
    if (knob) knob->anchoredPosition = _knobRest;
    if (background && _restTaken) background->anchoredPosition = _backgroundRest;
}

}  // namespace engine
