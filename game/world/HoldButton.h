/*
 * Turns one pointer's press into two events: the down stamps a real-time start, Update raises Held
 * when the time is up, and the matching up or a disable raises Released.
 */
#pragma once
// A press-and-hold control: Held once after holdTime seconds pressed without release, Released on release.
#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/ui/PointerEvents.h"

namespace game {

class HoldButton : public engine::Component,
                   public engine::IPointerDownHandler,
                   public engine::IPointerUpHandler {
public:
    float holdTime = 1.0f;
    engine::Event<> Held;
    engine::Event<> Released;

    bool isPressed() const { return _pressed; }

    void OnPointerDown(const engine::PointerEventData& data) override;
    void OnPointerUp(const engine::PointerEventData& data) override;
    void Update() override;
    void OnDisable() override;

    template <class R>
    static void Reflect(R& r) {
        r.Field("holdTime", &HoldButton::holdTime);
    }

private:
    bool _pressed = false;
    bool _heldRaised = false;
    // Only an up from this pointer ends the press; other fingers are ignored.
    int _pointer = -1;
    double _pressedAt = 0.0;
};

}  // namespace game
