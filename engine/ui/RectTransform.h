#pragma once
// Layout of a user-interface element inside its parent's rectangle, in canvas units. It sits beside the
// object's Transform; user-interface layout reads only RectTransforms (an element's Transform position is
// not used). An object under a canvas without a RectTransform fills its parent.
//
// With the parent's rectangle P: the anchors mark the points P.min + P.size * anchorMin and
// P.min + P.size * anchorMax; the element's size is the distance between them plus sizeDelta, and its pivot
// sits anchoredPosition away from the point between the anchors chosen by the pivot. Equal anchors give a
// fixed-size element; anchors (0,0)-(1,1) with sizeDelta (0,0) fill the parent.
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/Rect.h"

namespace engine {

class Canvas;

class RectTransform : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};             // 0..1 inside the element's own rectangle
    Vector2 sizeDelta{100.0f, 100.0f};     // canvas units
    Vector2 anchoredPosition{0.0f, 0.0f};  // canvas units, from the anchor point to the pivot

    // Motion on top of the layout, for drawing only: layout, hit tests and screen rects ignore it, so a
    // button that bounces under a thumb keeps its place. Tweens set it every frame; content does not.
    float motionScale = 1.0f;    // about the element's centre, with everything it holds
    Vector2 motionOffset{0.0f};  // canvas units
    float motionAlpha = 1.0f;    // fades the element and everything it holds
    bool HasMotion() const {
        return motionScale != 1.0f || motionOffset != Vector2(0.0f) || motionAlpha != 1.0f;
    }

    // This element's rectangle inside a parent rectangle (both in canvas units).
    Rect Layout(const Rect& parent) const;
    // Where the element is in its root canvas's plane, in canvas units (for a screen overlay, from the
    // bottom-left of the window).
    Rect GetCanvasRect() const;
    // Pixels, origin bottom-left, including the canvas's scale factor. For a world-space canvas, the
    // bounding box of the projected corners on the main camera (empty when there is none).
    Rect GetScreenRect() const;
    // Corners bottom-left, top-left, top-right, bottom-right: in the world for a world-space canvas, else
    // in pixels with z = 0.
    void GetWorldCorners(Vector3 corners[4]) const;

    // The same for any object, with or without a RectTransform.
    static Rect CanvasRectOf(const GameObject& obj);
    static Rect ScreenRectOf(const GameObject& obj);
    static void WorldCornersOf(const GameObject& obj, Vector3 corners[4]);
    // The element's outline on the screen; false when it cannot be seen (behind the camera, no camera).
    static bool ScreenQuadOf(const GameObject& obj, Vector2 quad[4]);

    template <class R>
    static void Reflect(R& r) {
        r.Field("anchorMin", &RectTransform::anchorMin);
        r.Field("anchorMax", &RectTransform::anchorMax);
        r.Field("pivot", &RectTransform::pivot);
        r.Field("sizeDelta", &RectTransform::sizeDelta);
        r.Field("anchoredPosition", &RectTransform::anchoredPosition);
    }
};

}  // namespace engine
