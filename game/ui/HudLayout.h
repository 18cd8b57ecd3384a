#pragma once
// Places the screen controls for whatever shape the screen has, from a small phone held upright to a
// large monitor: the wallet top-left, the advert offers top-centre, the toggles top-right (the skin
// button under them), the stick bottom-left, the jump/run/crouch cluster bottom-right, and the
// contextual buttons (buy or steal, take, sell) in free room near the right thumb and never within the
// stick's reach. Groups that do not fit side by side wrap to a new row; every control is at least a
// thumb's size (engine::SafeArea::kMinTouchPoints) and inside the safe area. Lays out again whenever the
// screen, its scale or the safe area changes. Sits on the canvas whose controls it moves.
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/ui/Rect.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SafeArea.h"

namespace game {

class HudLayout : public engine::Component {
public:
    engine::Ref<engine::RectTransform> wallet;
    std::vector<engine::Ref<engine::RectTransform>> offers;
    std::vector<engine::Ref<engine::RectTransform>> toggles;  // from the right edge inwards
    engine::Ref<engine::RectTransform> skin;
    engine::Ref<engine::RectTransform> stick;
    engine::Ref<engine::RectTransform> jump;
    engine::Ref<engine::RectTransform> run;
    engine::Ref<engine::RectTransform> crouch;
    std::vector<engine::Ref<engine::RectTransform>> actions;  // contextual, in order of preference
    engine::Ref<engine::RectTransform> hint;                  // centred just under the top groups
    float edgeMargin = 12.0f;   // canvas units from the safe area's edge to the top groups
    float thumbMargin = 40.0f;  // canvas units from the bottom corners to the stick and the cluster
    float gap = 12.0f;          // canvas units between controls

    void Awake() override;
    void Update() override;

    // Lays out now for the current screen (also what Update does when something changed).
    void Layout();
    // Where the stick's thumb can wander, in canvas units: its zone grown by a thumb's size.
    engine::Rect StickReach() const { return _reach; }
    // The safe area in canvas units, as of the last layout.
    engine::Rect SafeRect() const { return _safe; }
    // The strip the top groups take, in screen pixels: world labels behind it would be covered.
    engine::Rect TopBandPixels() const;

    template <class R>
    static void Reflect(R& r) {
        r.Field("wallet", &HudLayout::wallet, "the coin balance panel");
        r.Field("offers", &HudLayout::offers, "advert offers, top centre");
        r.Field("toggles", &HudLayout::toggles, "top-right switches, from the edge inwards");
        r.Field("skin", &HudLayout::skin, "the skin button, under the toggles");
        r.Field("stick", &HudLayout::stick, "the joystick's zone");
        r.Field("jump", &HudLayout::jump);
        r.Field("run", &HudLayout::run);
        r.Field("crouch", &HudLayout::crouch);
        r.Field("actions", &HudLayout::actions, "contextual buttons, each given a place of its own");
        r.Field("hint", &HudLayout::hint, "a plate of text that lets pointers through, under the top groups");
        r.Field("edgeMargin", &HudLayout::edgeMargin);
        r.Field("thumbMargin", &HudLayout::thumbMargin);
        r.Field("gap", &HudLayout::gap);
    }

private:
    struct Authored {
        engine::RectTransform* rect;
        engine::Vector2 size;
    };
    engine::Vector2 SizeOf(engine::RectTransform* r) const;
    static void Put(engine::RectTransform* r, const engine::Rect& at);
    void PlaceActions(const std::vector<engine::Rect>& blocked, float topLimit);

    std::vector<Authored> _authored;
    float _minUnits = 0.0f;
    engine::Rect _safe;
    engine::Rect _reach;
    float _bandBottom = 0.0f;  // canvas units
    // What the last layout was made for.
    int _width = -1, _height = -1;
    float _scale = 0.0f, _pixelsPerPoint = 0.0f;
    engine::Insets _insets;
};

}  // namespace game
