/*
 * Tests whether a screen point is over an element, and gives access to its screen rectangle,
 * RectTransform and canvas.
 */
#include "engine/ui/Graphic.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {
// Positive when p is left of the line from a to b, negative when right, zero on it.
float Cross(Vector2 a, Vector2 b, Vector2 p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}
}  // namespace

bool Graphic::Raycast(Vector2 p) const {
    const Canvas* root = Canvas::RootCanvasOf(gameObject());
    if (!root || root->renderMode != RenderMode::WorldSpace)
        return RectTransform::ScreenRectOf(*gameObject()).Contains(p);
    // A world panel seen at an angle is a convex quad on the screen, wound either way.
    Vector2 q[4];
    if (!RectTransform::ScreenQuadOf(*gameObject(), q)) return false;
    bool anyNeg = false, anyPos = false;
    for (int i = 0; i < 4; ++i) {
        float c = Cross(q[i], q[(i + 1) % 4], p);
        anyNeg |= c < 0;
        anyPos |= c > 0;
    }
    // An inside point is on one side of all four edges; zeros set neither flag, so edges count as
    // inside.
    return !(anyNeg && anyPos);
}

Rect Graphic::GetScreenRect() const {
    return RectTransform::ScreenRectOf(*gameObject());
}
RectTransform* Graphic::rectTransform() const {
    return GetComponent<RectTransform>();
}
Canvas* Graphic::canvas() const {
    return GetComponentInParent<Canvas>();
}

}  // namespace engine
