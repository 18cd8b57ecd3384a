/*
 * Decides a label's size and visibility afresh each frame. LateUpdate scales it from the authored
 * scale first, because the player and top-band tests that follow use its screen rectangle. A
 * changed verdict starts a fade, and the canvas stays enabled until a fade out has ended.
 */
#include "game/ui/WorldLabel.h"

#include <cmath>

#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/ui/AnchorLayout.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/HudLayout.h"

namespace game {

using engine::Vector2;
using engine::Vector3;

namespace {
constexpr float kPlayerHeight = 2.0f;  // metres, feet to the top of the head
}

void WorldLabel::Awake() {
    // LateUpdate overwrites the local scale with a factor of at most 1, so working from the live
    // value could never bring the full size back.
    _authoredScale = transform()->localScale();
}

bool WorldLabel::CoversPlayer(const engine::GameObject& player, float distanceToCamera) const {
    engine::Camera* camera = engine::Camera::main();
    const Vector3 feet = player.transform()->position();
    Vector3 a = camera->WorldToScreenPoint(feet),
            b = camera->WorldToScreenPoint(feet + Vector3(0, kPlayerHeight, 0));
    // A point level with the camera or behind it has no usable screen position, so the label
    // counts as not covering.
    if (a.z <= 0 || b.z <= 0) return false;
    const float height = std::abs(b.y - a.y), width = height * 0.5f;
    const engine::Rect body(a.x - width * 0.5f, std::min(a.y, b.y), width, height);
    const engine::Rect label = engine::RectTransform::ScreenRectOf(*gameObject());
    if (!engine::Overlaps(body, label)) return false;
    // Measured to a point one metre above the feet, about the middle of the body.
    const float playerDistance =
        engine::math::Magnitude(feet + Vector3(0, 1, 0) - camera->transform()->position());
    const float fromPlayer = engine::math::Magnitude(transform()->position() - feet);
    // A label nearer the camera than the player hides on overlap; one farther off does so only
    // close to the feet. With besidePlayer at 3, a plate 2 m behind hides and one 5 m behind
    // stays.
    return distanceToCamera < playerDistance || fromPlayer < besidePlayer;
}

void WorldLabel::LateUpdate() {
    engine::Camera* camera = engine::Camera::main();
    auto* canvas = GetComponent<engine::Canvas>();
    if (!camera || !canvas) return;
    const Vector3 eye = camera->transform()->position();
    const float distance = engine::math::Magnitude(transform()->position() - eye);

    // Capped on the screen: the authored size, or smaller where that would pass the cap.
    auto* rect = GetComponent<engine::RectTransform>();
    const float metres = (rect ? rect->sizeDelta.y : 100.0f) * _authoredScale.y;
    const float screenHeight = static_cast<float>(engine::Screen::height());
    // Pixels per metre at the label's distance. At 10 m, 60 degrees and 1080 pixels the view is
    // about 11.5 m high, giving some 93.5; a label 1 m tall against a cap of 64.8 pixels is then
    // scaled by about 0.69. The floor on distance prevents division by zero.
    const float perMetre = screenHeight / (2.0f * std::max(distance, 0.05f) *
                                           std::tan(glm::radians(camera->fieldOfView) * 0.5f));
    const float onScreen = metres * perMetre, cap = maxScreenHeight * screenHeight;
    const float factor = onScreen > cap && onScreen > 0.0f ? cap / onScreen : 1.0f;
    transform()->SetLocalScale(_authoredScale * factor);

    bool show = distance >= hideNearer;
    engine::GameObject* player = scene()->FindWithTag("Player");
    if (show && player) {
        // Carried: it rides on the player's head, and its plate would sit on them.
        for (engine::Transform* t = transform()->parent(); t && show; t = t->parent())
            if (t == player->transform()) show = false;
        if (show && CoversPlayer(*player, distance)) show = false;
    }
    // Half hidden under the wallet and the offers it could not be read anyway.
    if (show) {
        // Looked up again while still empty; with no HudLayout found, the band test is skipped.
        if (!_hud) _hud = engine::Ref<HudLayout>(scene()->FindObjectOfType<HudLayout>());
        if (_hud &&
            engine::Overlaps(engine::RectTransform::ScreenRectOf(*gameObject()), _hud->TopBandPixels()))
            show = false;
    }
    if (show != _shown) {
        _shown = show;
        if (show) canvas->SetEnabled(true);
        // Starts from the current alpha, so a verdict reversed in mid-fade turns back without a
        // jump.
        _alpha.Start(_alpha.Value(), show ? 1.0f : 0.0f, show ? fadeIn : fadeOut);
    }
    if (rect) rect->motionAlpha = _alpha.Step(engine::Time::unscaledDeltaTime());
    if (!_shown && !_alpha.Running() && canvas->enabled()) canvas->SetEnabled(false);
}

}  // namespace game
