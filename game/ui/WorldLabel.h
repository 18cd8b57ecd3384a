#pragma once
// Keeps a world-space label (a name plate, a price, a sign) readable: never taller on the screen than a
// set share of it, however close the camera comes, and hidden when the camera is nearer than a set
// distance, when it would sit on the player (in front of them, or a unit's plate just behind their
// head), under the top row of controls, or when the player carries the unit it belongs to. Sits on the
// label's world-space canvas. It fades in and out rather than popping; the canvas is switched off once
// faded out.
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/ui/Tween.h"

namespace game {

class HudLayout;

class WorldLabel : public engine::Component {
public:
    float maxScreenHeight = 0.06f;  // the label's height on the screen at most, as a share of the screen's
    float hideNearer = 2.0f;        // metres from the camera
    float besidePlayer = 3.0f;      // metres: a label this near the player hides where it overlaps them
    engine::TweenTiming fadeIn{engine::Ease::InOutSine, 0.25f};
    engine::TweenTiming fadeOut{engine::Ease::InOutSine, 0.2f};

    void Awake() override;
    void LateUpdate() override;

    bool Shown() const { return _shown; }

    template <class R>
    static void Reflect(R& r) {
        r.Field("maxScreenHeight", &WorldLabel::maxScreenHeight);
        r.Field("hideNearer", &WorldLabel::hideNearer);
        r.Field("besidePlayer", &WorldLabel::besidePlayer);
        r.Field("fadeIn", &WorldLabel::fadeIn);
        r.Field("fadeOut", &WorldLabel::fadeOut);
    }

private:
    bool CoversPlayer(const engine::GameObject& player, float distanceToCamera) const;

    engine::Vector3 _authoredScale{1.0f};
    engine::Ref<HudLayout> _hud;
    bool _shown = true;
    engine::Tween<float> _alpha{1.0f};
};

}  // namespace game
