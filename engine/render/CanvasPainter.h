#pragma once
// Walks the user-interface trees and turns them into UiGeometry: screen canvases in window pixels with
// their CanvasScaler layout, world-space canvases as panels turned to face the camera, line renderers as
// ribbons. Pure CPU work; the renderer draws what it produces.
#include <vector>

#include "engine/render/FontAtlas.h"
#include "engine/render/UiGeometry.h"

namespace engine {

class Scene;
class Camera;
class GameObject;
class Canvas;

class CanvasPainter {
public:
    explicit CanvasPainter(FontAtlas& font) : _font(font) {}

    // Every enabled screen-overlay canvas, lowest sortingOrder first (later ones draw over earlier ones).
    void PaintScreen(Scene& scene, UiGeometry& out);
    // Every enabled world-space canvas, farthest from the camera first.
    void PaintWorld(Scene& scene, const Camera& camera, UiGeometry& out);
    // Every enabled line renderer as a strip facing the camera.
    void PaintLines(Scene& scene, const Camera& camera, UiGeometry& out);

    int elementsPainted() const { return _elements; }

private:
    struct Style {
        float unit = 1.0f;   // target units per canvas unit
        float alpha = 1.0f;  // a disabled button dims what it holds
        bool world = false;
    };
    enum class Part { None, StickRing, StickKnob };

    void CollectJoysticks(Scene& scene);
    Part PartOf(const GameObject* obj) const;
    void PaintTree(GameObject* obj, const Rect& parentRect, const PlaneMapping& m, Style style,
                   UiGeometry& out, bool isRoot);
    Rect RootRect(const Canvas& canvas) const;

    FontAtlas& _font;
    std::vector<std::pair<const GameObject*, Part>> _parts;
    TextLayoutResult _layout;
    std::vector<Vector3> _points;
    int _elements = 0;
};

}  // namespace engine
