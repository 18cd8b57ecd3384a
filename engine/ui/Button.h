#pragma once
// A pressable control. onClick is raised when a press and its release both land on the button with no drag
// in between, while the button is interactable.
#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/ui/PointerEvents.h"

namespace engine {

class Button : public Component,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerClickHandler {
public:
    Event<> onClick;
    // Off: presses are caught (nothing beneath reacts) but nothing is raised.
    bool interactable = true;

    // A pointer pressed on the button and not released yet.
    bool isPressed() const { return interactable && _pressedBy != 0; }
    // What a replay or a keyboard shortcut uses: raises onClick when the button could be clicked.
    void Click();

    void OnPointerDown(const PointerEventData& data) override;
    void OnPointerUp(const PointerEventData& data) override;
    void OnPointerClick(const PointerEventData& data) override;
    void OnDisable() override { _pressedBy = 0; }

    template <class R>
    static void Reflect(R& r) {
        r.Field("interactable", &Button::interactable);
    }

private:
    int _pressedBy = 0;  // number of pointers holding it
};

}  // namespace engine
