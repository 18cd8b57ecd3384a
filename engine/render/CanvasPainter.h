#pragma once
// Walks the user-interface trees and turns them into UiGeometry: screen canvases in window pixels with
// their CanvasScaler layout, world-space canvases as panels turned to face the camera, line renderers as
// ribbons. Pure CPU work; the renderer draws what it produces.
#include <vector>

#include "engine/render/FontAtlas.h"
#include "engine/render/UiGeometry.h"
#include "engine/scene/Object.h"

namespace engine {

class Scene;
class Camera;
class GameObject;
class Canvas;
class Joystick;
class LineRenderer;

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
        // The motion of the elements above, as drawn = laid out * scale + shift (canvas units).
        float scale = 1.0f;
        Vector2 shift{0.0f};
        bool world = false;
    };
    enum class Part { None, StickRing, StickKnob };

    void CollectJoysticks(Scene& scene);
    void AddParts(const Joystick& stick);
    void Meet(Joystick* stick);  // a stick seen while painting: known from now on
    Part PartOf(const GameObject* obj) const;
    void PaintTree(GameObject* obj, const Rect& parentRect, const PlaneMapping& m, Style style,
                   UiGeometry& out, bool isRoot);
    Rect RootRect(const Canvas& canvas) const;

    FontAtlas& _font;
    // The scene's sticks, found once (see CollectJoysticks), and this frame's parts of the enabled ones.
    std::vector<Ref<Joystick>> _sticks;
    const Scene* _sticksOf = nullptr;
    std::vector<Joystick*> _found;
    std::vector<std::pair<const GameObject*, Part>> _parts;
    // The scene's canvases and lines, active or not: searched for again only for another scene, when a
    // behaviour joined it or when any object was destroyed, not in every frame.
    void KeepFound(const Scene& scene);
    const Scene* _foundOf = nullptr;
    uint64_t _foundAdded = 0, _foundDestroyed = 0;
    std::vector<Canvas*> _canvases;
    std::vector<LineRenderer*> _lines;
    // Per-frame lists, kept for their capacity.
    std::vector<Canvas*> _screenRoots;
    std::vector<std::pair<float, Canvas*>> _worldRoots;
    TextLayoutResult _layout;
    std::vector<Vector3> _points;
    int _elements = 0;
};

}  // namespace engine
