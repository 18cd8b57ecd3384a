#pragma once
// A pressable control. onClick is raised when a press and its release both land on the button with no drag
// in between, while the button is interactable. Held, an interactable button's face shrinks a little and
// springs back on release; the motion is drawn only, so the button's hit area stays where it is laid out.
#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Tween.h"

namespace engine {

class Button : public Component,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerClickHandler {
public:
    Event<> onClick;
    // Off: presses are caught (nothing beneath reacts) but nothing is raised.
    bool interactable = true;
    float pressedScale = 0.9f;                   // the face's size while held, 1 = laid out
    TweenTiming pressIn{Ease::OutCubic, 0.08f};  // shrinking under the finger
    TweenTiming pressOut{Ease::OutBack, 0.3f};   // springing back on release
    // A button that comes and goes (a contextual action) can pop in: its face grows from this share of
    // its size each time it shows. 1: it just appears.
    float appearScale = 1.0f;
    TweenTiming appear{Ease::OutBack, 0.25f};

    // A pointer pressed on the button and not released yet.
    bool isPressed() const { return interactable && _pressedBy != 0; }
    // What a replay or a keyboard shortcut uses: raises onClick when the button could be clicked.
    void Click();
    // Pops the face in again as when it shows (a button whose action changed under the finger).
    void Pop();

    void OnPointerDown(const PointerEventData& data) override;
    void OnPointerUp(const PointerEventData& data) override;
    void OnPointerClick(const PointerEventData& data) override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    template <class R>
    static void Reflect(R& r) {
        r.Field("interactable", &Button::interactable);
        r.Field("pressedScale", &Button::pressedScale);
        r.Field("pressIn", &Button::pressIn);
        r.Field("pressOut", &Button::pressOut);
        r.Field("appearScale", &Button::appearScale);
        r.Field("appear", &Button::appear);
    }

private:
    void ScaleTo(float scale, const TweenTiming& timing);

    int _pressedBy = 0;  // number of pointers holding it
    Tween<float> _scale{1.0f};
};

}  // namespace engine
