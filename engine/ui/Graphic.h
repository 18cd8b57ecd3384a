#pragma once
// Base of everything a canvas draws: a colour, and whether the element catches pointers.
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/Rect.h"

namespace engine {

class Canvas;
class RectTransform;

class Graphic : public Component {
public:
    const Color& color() const { return _color; }
    virtual void SetColor(const Color& color) { _color = color; }
    // Whether the event system may pick this element; off lets pointers through to what lies beneath.
    bool raycastTarget = true;

    // Whether a screen point (pixels) is over the element.
    virtual bool Raycast(Vector2 screenPoint) const;
    Rect GetScreenRect() const;
    RectTransform* rectTransform() const;
    Canvas* canvas() const;

    template <class R>
    static void Reflect(R& r) {
        r.Field("color", &Graphic::_color);
        r.Field("raycastTarget", &Graphic::raycastTarget);
    }

protected:
    Color _color = Color::White();
};

}  // namespace engine
