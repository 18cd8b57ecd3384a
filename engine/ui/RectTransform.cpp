/*
 * Computes where an element lies by walking up to its root canvas and laying out each rectangle
 * inside its parent's on the way back. PlaneRect gives the rectangle in canvas units;
 * WorldCornersOf turns it into pixels for overlays or world points for world-space canvases, and
 * ScreenQuadOf and ScreenRectOf bring both to the screen. Nothing is cached, so each call repeats
 * the walk.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>

#include "engine/core/Screen.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"

namespace engine {
namespace {

Rect ScreenUnits(float scale) {
    return {0.0f, 0.0f, static_cast<float>(Screen::width()) / scale,
            static_cast<float>(Screen::height()) / scale};
}

// The root canvas's own rectangle in its plane.
Rect RootRect(const Canvas* root) {
    if (!root) return ScreenUnits(1.0f);
    if (root->renderMode == RenderMode::ScreenSpaceOverlay) return ScreenUnits(root->scaleFactor());
    // A world-space panel is centred on its pivot at the canvas object's origin.
    const RectTransform* rt = root->GetComponent<RectTransform>();
    Vector2 size = rt ? rt->sizeDelta : Vector2(100.0f);
    Vector2 pivot = rt ? rt->pivot : Vector2(0.5f);
    // A 200x100 panel with pivot (0.5, 0.5) gives {-100, -50, 200, 100}.
    return {-size.x * pivot.x, -size.y * pivot.y, size.x, size.y};
}

Rect PlaneRect(const GameObject& obj, const Canvas* root) {
    // The recursion ends at the root canvas, whose own anchors are not used. Below it, an object
    // without a RectTransform takes its parent's rectangle whole.
    if (root && &obj == root->gameObject()) return RootRect(root);
    const GameObject* parent = obj.ParentObject();
    Rect parentRect = parent ? PlaneRect(*parent, root) : RootRect(nullptr);
    const RectTransform* rt = obj.GetComponent<RectTransform>();
    return rt ? rt->Layout(parentRect) : parentRect;
}

// Goes round the rectangle, so neighbouring entries share an edge; the edge test in
// Graphic::Raycast relies on that order.
void PlaneCorners(const Rect& r, Vector2 out[4]) {
    out[0] = {r.x, r.y};
    out[1] = {r.x, r.y + r.height};
    out[2] = {r.x + r.width, r.y + r.height};
    out[3] = {r.x + r.width, r.y};
}

}  // namespace

// With stretched anchors sizeDelta is a difference from the anchored span. In an 800x600 parent at
// (0, 0), anchors (0, 0) to (1, 0), sizeDelta (-20, 50), pivot (0.5, 0) and anchoredPosition (0,
// 10) give size 780x50 with its corner at (10, 10).
Rect RectTransform::Layout(const Rect& parent) const {
    Vector2 aMin = parent.min() + parent.size() * anchorMin;
    Vector2 aMax = parent.min() + parent.size() * anchorMax;
    Vector2 size = (aMax - aMin) + sizeDelta;
    Vector2 pivotPoint = aMin + (aMax - aMin) * pivot + anchoredPosition;
    Vector2 min = pivotPoint - size * pivot;
    return {min.x, min.y, size.x, size.y};
}

Rect RectTransform::CanvasRectOf(const GameObject& obj) {
    return PlaneRect(obj, Canvas::RootCanvasOf(&obj));
}

void RectTransform::WorldCornersOf(const GameObject& obj, Vector3 corners[4]) {
    const Canvas* root = Canvas::RootCanvasOf(&obj);
    Rect r = PlaneRect(obj, root);
    Vector2 c[4];
    PlaneCorners(r, c);
    if (root && root->renderMode == RenderMode::WorldSpace) {
        const Transform* t = root->transform();
        for (int i = 0; i < 4; ++i) corners[i] = t->TransformPoint(Vector3(c[i], 0.0f));
        return;
    }
    float s = root ? root->scaleFactor() : 1.0f;
    for (int i = 0; i < 4; ++i) corners[i] = Vector3(c[i] * s, 0.0f);
}

bool RectTransform::ScreenQuadOf(const GameObject& obj, Vector2 quad[4]) {
    const Canvas* root = Canvas::RootCanvasOf(&obj);
    Vector3 corners[4];
    WorldCornersOf(obj, corners);
    if (!root || root->renderMode != RenderMode::WorldSpace) {
        for (int i = 0; i < 4; ++i) quad[i] = Vector2(corners[i]);
        return true;
    }
    const Camera* cam = Camera::main();
    if (!cam) return false;
    for (int i = 0; i < 4; ++i) {
        Vector3 p = cam->WorldToScreenPoint(corners[i]);
        // One corner at or before the near plane rejects the whole quad, since points behind a
        // camera do not project to usable positions.
        if (p.z <= cam->nearClipPlane) return false;
        quad[i] = Vector2(p);
    }
    return true;
}

Rect RectTransform::ScreenRectOf(const GameObject& obj) {
    Vector2 q[4];
    // The empty rectangle contains no point, so an element that cannot be projected is not hit
    // through it.
    if (!ScreenQuadOf(obj, q)) return {};
    Vector2 lo = q[0], hi = q[0];
    for (int i = 1; i < 4; ++i) {
        lo = glm::min(lo, q[i]);
        hi = glm::max(hi, q[i]);
    }
    return Rect::MinMax(lo, hi);
}

Rect RectTransform::GetCanvasRect() const {
    return CanvasRectOf(*gameObject());
}
Rect RectTransform::GetScreenRect() const {
    return ScreenRectOf(*gameObject());
}
void RectTransform::GetWorldCorners(Vector3 corners[4]) const {
    WorldCornersOf(*gameObject(), corners);
}

}  // namespace engine
