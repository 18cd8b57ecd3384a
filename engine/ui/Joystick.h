#pragma once
// The on-screen stick. The object it sits on is the zone (give it a raycast-target Image); a press there
// takes hold of that one pointer, and until that pointer is released the knob follows it. Other pointers,
// on the zone or elsewhere, do not move it.
//
// Direction() = (thumb - centre) / radius, clamped to length 1: x right, y up the screen; (0, 0) when
// released. The centre is the centre of `background` (or of the zone when there is none); with
// recentreOnPress it is the press point instead (the background moves there until release), so a press
// anywhere in the zone starts at (0, 0). While no pointer holds the stick, SetKeyboardDirection supplies
// the direction (desktop WASD).
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/PointerEvents.h"

namespace engine {

class RectTransform;

class Joystick : public Component, public IPointerDownHandler, public IPointerUpHandler, public IDragHandler {
public:
    float radius = 100.0f;  // canvas units of knob travel for a full deflection
    float deadZone = 0.0f;  // 0..1: directions shorter than this read (0, 0)
    bool recentreOnPress = false;
    Ref<RectTransform> knob;        // follows the thumb; its anchoredPosition at start is its rest
    Ref<RectTransform> background;  // the ring the knob moves in; moved by recentreOnPress

    Vector2 Direction() const;
    bool isHeld() const { return _held; }
    int pointerId() const { return _pointerId; }
    // Used while no pointer holds the stick; clamped to length 1.
    void SetKeyboardDirection(Vector2 direction);
    Vector2 keyboardDirection() const { return _keyboard; }

    void Start() override;
    void OnDisable() override;
    void OnPointerDown(const PointerEventData& data) override;
    void OnPointerUp(const PointerEventData& data) override;
    void OnDrag(const PointerEventData& data) override;
    bool UsesDragThreshold() const override { return false; }

    template <class R>
    static void Reflect(R& r) {
        r.Field("radius", &Joystick::radius);
        r.Field("deadZone", &Joystick::deadZone);
        r.Field("recentreOnPress", &Joystick::recentreOnPress);
        r.Field("knob", &Joystick::knob);
        r.Field("background", &Joystick::background);
    }

private:
    float PixelsPerUnit() const;
    Vector2 Clamped() const;  // the thumb offset in pixels, within the radius
    void Follow(Vector2 position);
    void Release();

    bool _held = false;
    int _pointerId = 0;
    Vector2 _centre{0.0f};  // pixels
    Vector2 _offset{0.0f};  // pixels, thumb - centre
    Vector2 _keyboard{0.0f};
    Vector2 _knobRest{0.0f}, _backgroundRest{0.0f};
    bool _restTaken = false;
};

}  // namespace engine
