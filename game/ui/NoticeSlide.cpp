/*
 * Moves a notice by a drawing offset tweened between zero and a point past a screen edge. Play and
 * Leave start the tween, Update advances it and starts the timed slide out, and Apply copies its
 * value to the RectTransform, without which a change would not show.
 */
#include "game/ui/NoticeSlide.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/world/HideTimer.h"

namespace game {

using engine::Vector2;

namespace {
constexpr float kClear = 12.0f;  // canvas units past the edge, so a rim or shadow does not peek in
}

engine::Vector2 NoticeSlide::OffScreen() const {
    auto* rt = GetComponent<engine::RectTransform>();
    const engine::Canvas* root = engine::Canvas::RootCanvasOf(gameObject());
    if (!rt || !root) return Vector2(0.0f);
    const engine::Rect r = rt->GetCanvasRect();
    const engine::Rect screen = engine::RectTransform::CanvasRectOf(*root->gameObject());
    // Measured from the parent's centre: anchors at (0.5, 1) give (0, 0.5), so the notice leaves
    // by the top. A tie takes the vertical axis, and dead centre goes up.
    const Vector2 anchor = (rt->anchorMin + rt->anchorMax) * 0.5f - Vector2(0.5f);
    if (std::abs(anchor.y) >= std::abs(anchor.x))
        return Vector2(0.0f, anchor.y >= 0.0f ? screen.y + screen.height - r.y + kClear
                                              : screen.y - (r.y + r.height) - kClear);
    return Vector2(
        anchor.x >= 0.0f ? screen.x + screen.width - r.x + kClear : screen.x - (r.x + r.width) - kClear,
        0.0f);
}

void NoticeSlide::OnEnable() {
    const HideTimer* timer = GetComponent<HideTimer>();
    // Starts the slide early enough to end with the timer: 3 s with a 0.3 s slide leaves at 2.7 s.
    // A slide longer than the timer clamps to 0 and leaves on the first Update.
    _leaveAt = timer && timer->enabled() ? std::max(timer->time - slideOut.seconds, 0.0f) : -1.0f;
    _age = 0.0f;
    _leaving = false;
    _offWhenGone = false;
    if (slideOnShow) Play();
}

void NoticeSlide::Play() {
    _age = 0.0f;
    _leaving = false;
    _offWhenGone = false;
    _offset.Start(OffScreen(), Vector2(0.0f), slideIn);
    Apply();
}

void NoticeSlide::Leave() {
    if (!gameObject()->activeInHierarchy()) {
        gameObject()->SetActive(false);
        return;
    }
    // A repeated call must not restart the slide. One begun by the timer leaves this flag unset,
    // so Leave still takes over from the current offset.
    if (_offWhenGone) return;
    _leaving = true;
    _offWhenGone = true;
    _offset.Start(_offset.Value(), OffScreen(), slideOut);
}

void NoticeSlide::OnDisable() {
    // Clears the offset so that a notice with slideOnShow off next appears in its place.
    _offset.Snap(Vector2(0.0f));
    Apply();
}

void NoticeSlide::Update() {
    // Unscaled, like the timer's real-time wait it keeps pace with.
    const float dt = engine::Time::unscaledDeltaTime();
    _age += dt;
    if (!_leaving && _leaveAt >= 0.0f && _age >= _leaveAt) {
        _leaving = true;
        _offset.Start(_offset.Value(), OffScreen(), slideOut);
    }
    if (_offset.Running()) {
        _offset.Step(dt);
        Apply();
    }
    // Also when the slide out takes no time at all.
    if (_offWhenGone && !_offset.Running()) gameObject()->SetActive(false);
}

void NoticeSlide::Apply() {
    if (auto* rt = GetComponent<engine::RectTransform>()) rt->motionOffset = _offset.Value();
}

}  // namespace game
