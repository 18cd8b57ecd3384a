#pragma once
// Slides a notice in from beyond the screen edge its anchors lie nearest, and away past it again just
// before its HideTimer hides it; without a timer it stays until it is switched off. The slide is drawn
// only: the notice's laid-out place, which the HUD layout checks, does not move. Sits beside the notice's
// RectTransform (and HideTimer).
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/Tween.h"

namespace game {

class NoticeSlide : public engine::Component {
public:
    engine::TweenTiming slideIn{engine::Ease::OutBack, 0.35f};
    engine::TweenTiming slideOut{engine::Ease::InOutSine, 0.3f};
    // Off: it is simply there when shown (a plate present from the first frame) and slides only on Play.
    bool slideOnShow = true;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // Slides in again from off the screen (a hint that changed its words).
    void Play();
    // Slides away past its edge, then switches the notice off (one that has no timer of its own).
    void Leave();
    bool Leaving() const { return _offWhenGone; }
    // How far from its place the notice is drawn, in canvas units.
    engine::Vector2 Offset() const { return _offset.Value(); }
    // From the laid-out place to just beyond the nearest screen edge, in canvas units.
    engine::Vector2 OffScreen() const;

    template <class R>
    static void Reflect(R& r) {
        r.Field("slideIn", &NoticeSlide::slideIn);
        r.Field("slideOut", &NoticeSlide::slideOut);
        r.Field("slideOnShow", &NoticeSlide::slideOnShow);
    }

private:
    void Apply();

    engine::Tween<engine::Vector2> _offset{engine::Vector2(0.0f)};
    float _age = 0.0f;
    float _leaveAt = -1.0f;  // seconds after showing; negative: never by itself
    bool _leaving = false;
    bool _offWhenGone = false;
};

}  // namespace game
