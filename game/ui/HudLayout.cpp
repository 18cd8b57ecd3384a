#include "game/ui/HudLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Screen.h"
#include "engine/ui/AnchorLayout.h"
#include "engine/ui/CanvasScaler.h"

namespace game {

using engine::Rect;
using engine::RectTransform;
using engine::SafeArea;
using engine::Vector2;

void HudLayout::Awake() {
    // The sizes the scene gives are the smallest each control takes; a small screen only grows them.
    auto keep = [this](RectTransform* r) {
        if (r) _authored.push_back({r, r->sizeDelta});
    };
    keep(wallet.Get());
    for (auto& r : offers) keep(r.Get());
    for (auto& r : toggles) keep(r.Get());
    keep(skin.Get());
    keep(stick.Get());
    keep(jump.Get());
    keep(run.Get());
    keep(crouch.Get());
    for (auto& r : actions) keep(r.Get());
    keep(hint.Get());
    Layout();
}

void HudLayout::Update() {
    auto* scaler = GetComponent<engine::CanvasScaler>();
    float scale = scaler ? scaler->scaleFactor() : 1.0f;
    if (engine::Screen::width() != _width || engine::Screen::height() != _height || scale != _scale ||
        engine::Screen::pixelsPerPoint() != _pixelsPerPoint || !(SafeArea::insets() == _insets))
        Layout();
}

Vector2 HudLayout::SizeOf(RectTransform* r) const {
    Vector2 size = r->sizeDelta;
    for (const Authored& a : _authored)
        if (a.rect == r) size = a.size;
    return glm::max(size, Vector2(_minUnits));
}

void HudLayout::Put(RectTransform* r, const Rect& at) {
    r->anchorMin = r->anchorMax = r->pivot = Vector2(0.0f);
    r->anchoredPosition = at.min();
    r->sizeDelta = at.size();
}

void HudLayout::Layout() {
    auto* scaler = GetComponent<engine::CanvasScaler>();
    _scale = scaler ? scaler->scaleFactor() : 1.0f;
    if (!(_scale > 0.0f)) _scale = 1.0f;
    _width = engine::Screen::width();
    _height = engine::Screen::height();
    _pixelsPerPoint = engine::Screen::pixelsPerPoint();
    _insets = SafeArea::insets();
    _minUnits = SafeArea::MinTouchPixels() / _scale;
    Rect px = SafeArea::PixelRect();
    _safe = Rect(px.x / _scale, px.y / _scale, px.width / _scale, px.height / _scale);

    std::vector<Rect> placed;
    // ---- top: wallet left, toggles right, offers between them or on a row of their own below.
    Rect top = engine::Inflate(_safe, -edgeMargin);
    Rect walletAt;
    if (wallet) {
        Vector2 s = SizeOf(wallet.Get());
        walletAt = Rect(top.x, top.y + top.height - s.y, s.x, s.y);
        Put(wallet.Get(), walletAt);
        placed.push_back(walletAt);
    }
    const float walletRight = wallet ? walletAt.x + walletAt.width + gap : top.x;
    float bandBottom = wallet ? walletAt.y : top.y + top.height;

    std::vector<Vector2> sizes;
    for (auto& r : toggles)
        if (r) sizes.push_back(SizeOf(r.Get()));
    Rect togglesBounds;
    std::vector<Rect> toggleRects;
    if (!sizes.empty()) {
        // Beside the wallet when they fit, else the leftovers wrap to rows below, still right-aligned.
        float room = top.x + top.width - walletRight;
        toggleRects = engine::Flow(sizes, top, {{1.0f, 1.0f}, std::max(room, 0.0f), gap}, &togglesBounds);
        size_t k = 0;
        for (auto& r : toggles)
            if (r) {
                Put(r.Get(), toggleRects[k]);
                placed.push_back(toggleRects[k++]);
            }
        bandBottom = std::min(bandBottom, togglesBounds.y);
    }
    const float togglesLeft = toggleRects.empty() ? top.x + top.width : togglesBounds.x - gap;

    sizes.clear();
    for (auto& r : offers)
        if (r) sizes.push_back(SizeOf(r.Get()));
    if (!sizes.empty()) {
        float rowWidth = -gap, rowHeight = 0;
        for (Vector2 s : sizes) {
            rowWidth += s.x + gap;
            rowHeight = std::max(rowHeight, s.y);
        }
        Rect area;
        // Centred on the screen if that clears both neighbours, else centred in the room between them.
        float lo = walletRight, hi = togglesLeft;
        float centre = top.x + top.width * 0.5f;
        float firstRowTop = top.y + top.height;
        if (rowWidth <= hi - lo) {
            float x = std::clamp(centre - rowWidth * 0.5f, lo, hi - rowWidth);
            area = Rect(x, firstRowTop - rowHeight, rowWidth, rowHeight);
        } else {
            float below = std::min(wallet ? walletAt.y : firstRowTop,
                                   toggleRects.empty() ? firstRowTop : togglesBounds.y);
            area = Rect(top.x, top.y, top.width, below - gap - top.y);
        }
        Rect bounds;
        std::vector<Rect> rects = engine::Flow(sizes, area, {{0.5f, 1.0f}, area.width, gap}, &bounds);
        size_t k = 0;
        for (auto& r : offers)
            if (r) {
                Put(r.Get(), rects[k]);
                placed.push_back(rects[k++]);
            }
        bandBottom = std::min(bandBottom, bounds.y);
    }
    if (skin) {
        // Under the toggles, and under the offers too where they reach into its column.
        Vector2 s = SizeOf(skin.Get());
        float x = top.x + top.width - s.x;
        float y = toggleRects.empty() ? top.y + top.height : togglesBounds.y - gap;
        for (const Rect& r : placed)
            if (r.x < x + s.x && x < r.x + r.width) y = std::min(y, r.y - gap);
        Rect at(x, y - s.y, s.x, s.y);
        Put(skin.Get(), at);
        placed.push_back(at);
        bandBottom = std::min(bandBottom, at.y);
    }

    _bandBottom = bandBottom;
    if (hint) {
        // Not a control: it keeps its authored size, but below the top groups rather than over them.
        Vector2 s = hint->sizeDelta;
        for (const Authored& a : _authored)
            if (a.rect == hint.Get()) s = a.size;
        s.x = std::min(s.x, top.width);
        // Right under what stands above its own columns: a button hanging lower at a side (the skin
        // under the toggles) must not push it down over the middle of the world.
        const float x = top.x + (top.width - s.x) * 0.5f;
        float y = top.y + top.height;
        for (const Rect& r : placed)
            if (r.x < x + s.x && x < r.x + r.width) y = std::min(y, r.y);
        Put(hint.Get(), Rect(x, y - gap - s.y, s.x, s.y));
    }

    // ---- bottom: the stick in the left corner, the cluster in the right one.
    Rect bottom = engine::Inflate(_safe, -thumbMargin);
    if (stick) {
        Vector2 s = SizeOf(stick.Get());
        Rect at(bottom.x, bottom.y, s.x, s.y);
        Put(stick.Get(), at);
        _reach = engine::Inflate(at, _minUnits);
    } else {
        _reach = Rect();
    }
    std::vector<Rect> cluster;
    const Vector2 corner(bottom.x + bottom.width, bottom.y);
    if (jump) {
        Vector2 j = SizeOf(jump.Get());
        Rect jumpAt(corner.x - j.x, corner.y, j.x, j.y);
        Put(jump.Get(), jumpAt);
        cluster.push_back(jumpAt);
        Vector2 rs = run ? SizeOf(run.Get()) : Vector2(0.0f);
        Vector2 cs = crouch ? SizeOf(crouch.Get()) : Vector2(0.0f);
        // Run beside Jump and Crouch above it where the stick leaves room; else all three in a column.
        Rect runAt(jumpAt.x - gap * 2 - rs.x, corner.y, rs.x, rs.y);
        Rect crouchAt(corner.x - cs.x - (j.x - cs.x) * 0.5f, jumpAt.y + j.y + gap * 2, cs.x, cs.y);
        if (engine::Overlaps(runAt, _reach) || runAt.x < bottom.x) {
            runAt = Rect(jumpAt.x + (j.x - rs.x) * 0.5f, jumpAt.y + j.y + gap * 2, rs.x, rs.y);
            crouchAt.y = runAt.y + rs.y + gap * 2;
        }
        if (run) {
            Put(run.Get(), runAt);
            cluster.push_back(runAt);
        }
        if (crouch) {
            Put(crouch.Get(), crouchAt);
            cluster.push_back(crouchAt);
        }
    }
    std::vector<Rect> blocked;
    for (const Rect& r : cluster) blocked.push_back(engine::Inflate(r, gap));
    if (stick) blocked.push_back(_reach);
    PlaceActions(blocked, bandBottom - gap);
}

Rect HudLayout::TopBandPixels() const {
    const float bottom = _bandBottom * _scale, height = static_cast<float>(engine::Screen::height());
    return Rect(0.0f, bottom, static_cast<float>(engine::Screen::width()), std::max(0.0f, height - bottom));
}

void HudLayout::PlaceActions(const std::vector<Rect>& blockedIn, float topLimit) {
    std::vector<Rect> blocked = blockedIn;
    Rect area = engine::Inflate(_safe, -gap);
    const Vector2 corner(_safe.x + _safe.width - thumbMargin, _safe.y + thumbMargin);
    const float middle = _safe.x + _safe.width * 0.5f;
    constexpr float kStep = 8.0f;
    for (auto& ref : actions) {
        RectTransform* r = ref.Get();
        if (!r) continue;
        Vector2 s = SizeOf(r);
        // The free spot nearest the right thumb's corner, on the right half of the screen, below the top
        // groups and clear of the cluster, the stick's reach and the buttons placed before.
        bool found = false;
        Rect best;
        float bestDistance = 0;
        for (float y = area.y; y + s.y <= topLimit; y += kStep) {
            for (float x = area.x + area.width - s.x; x >= area.x; x -= kStep) {
                if (x + s.x * 0.5f < middle) break;
                Rect at(x, y, s.x, s.y);
                bool clear = true;
                for (const Rect& b : blocked)
                    if (engine::Overlaps(at, b)) {
                        clear = false;
                        break;
                    }
                if (!clear) continue;
                float d = glm::length(Vector2(x + s.x, y) - corner);
                if (!found || d < bestDistance) {
                    found = true;
                    best = at;
                    bestDistance = d;
                }
            }
        }
        // No room anywhere (a screen far smaller than any phone): above the cluster.
        if (!found) best = Rect(corner.x - s.x, std::max(area.y, topLimit - s.y), s.x, s.y);
        Put(r, best);
        blocked.push_back(engine::Inflate(best, gap));
    }
}

}  // namespace game
