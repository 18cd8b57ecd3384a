#include "engine/render/CanvasPainter.h"

#include <algorithm>

#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/LineRenderer.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {
namespace {

// How pressed and disabled buttons look: a pressed face darkens, a disabled one greys out and fades.
Color PressedTint(Color c) {
    return {c.r * 0.78f, c.g * 0.78f, c.b * 0.78f, c.a};
}
Color DisabledTint(Color c) {
    float grey = (c.r + c.g + c.b) / 3.0f;
    auto mix = [grey](float x) { return x * 0.35f + (grey * 0.8f + 0.12f) * 0.65f; };
    return {mix(c.r), mix(c.g), mix(c.b), c.a * 0.8f};
}
constexpr float kDisabledChildAlpha = 0.55f;

Rect Scaled(const Rect& r, float s) {
    return {r.x * s, r.y * s, r.width * s, r.height * s};
}

// Whether a colour covers what is under it completely (its alpha byte is 255).
bool Opaque(const Color& c) {
    return c.a >= 254.5f / 255.0f;
}

Rect Square(const Rect& r) {
    float side = std::min(r.width, r.height);
    Vector2 c = r.center();
    return {c.x - side * 0.5f, c.y - side * 0.5f, side, side};
}

// A stable insertion sort: the lists are a handful of canvases, and std::stable_sort would allocate a
// buffer every frame.
template <class T, class Less>
void SortStable(std::vector<T>& v, Less less) {
    for (size_t i = 1; i < v.size(); ++i)
        for (size_t j = i; j > 0 && less(v[j], v[j - 1]); --j) std::swap(v[j], v[j - 1]);
}

}  // namespace

void CanvasPainter::CollectJoysticks(Scene& scene) {
    // The scene is searched once; again only for another scene or when a stick found is destroyed. A
    // stick that was inactive then, or came later, joins when PaintTree meets it.
    bool lost = &scene != _sticksOf;
    for (const Ref<Joystick>& j : _sticks) lost = lost || !j;
    if (lost) {
        scene.FindObjectsOfType<Joystick>(_found);
        _sticks.assign(_found.begin(), _found.end());
        _sticksOf = &scene;
    }
    _parts.clear();
    for (const Ref<Joystick>& ref : _sticks) AddParts(*ref.Get());
}

void CanvasPainter::AddParts(const Joystick& j) {
    if (!j.enabled() || !j.gameObject()->activeInHierarchy()) return;
    if (j.background) _parts.emplace_back(j.background->gameObject(), Part::StickRing);
    if (j.knob) _parts.emplace_back(j.knob->gameObject(), Part::StickKnob);
}

void CanvasPainter::Meet(Joystick* j) {
    for (const Ref<Joystick>& known : _sticks)
        if (known.Get() == j) return;
    _sticks.emplace_back(j);
    AddParts(*j);
}

CanvasPainter::Part CanvasPainter::PartOf(const GameObject* obj) const {
    for (auto& [o, part] : _parts)
        if (o == obj) return part;
    return Part::None;
}

Rect CanvasPainter::RootRect(const Canvas& canvas) const {
    return RectTransform::CanvasRectOf(*canvas.gameObject());
}

void CanvasPainter::PaintTree(GameObject* obj, const Rect& parentRect, const PlaneMapping& m, Style style,
                              UiGeometry& out, bool isRoot) {
    if (!obj->activeInHierarchy()) return;
    // A nested canvas that is switched off hides its part of the tree.
    if (!isRoot)
        if (const Canvas* c = obj->GetComponent<Canvas>(); c && !c->enabled()) return;
    if (Joystick* stick = obj->GetComponent<Joystick>()) Meet(stick);
    const RectTransform* rt = obj->GetComponent<RectTransform>();
    Rect rect = isRoot ? parentRect : (rt ? rt->Layout(parentRect) : parentRect);
    if (rt && rt->HasMotion()) {
        // This element's motion about its centre first, then what its parents' motion does to that.
        const Vector2 c = rect.center();
        const float k = rt->motionScale;
        style.shift = (c - c * k + rt->motionOffset) * style.scale + style.shift;
        style.scale *= k;
        style.alpha *= rt->motionAlpha;
    }
    if (style.alpha <= 0.0f) return;
    const Rect drawn{rect.x * style.scale + style.shift.x, rect.y * style.scale + style.shift.y,
                     rect.width * style.scale, rect.height * style.scale};
    Rect target = Scaled(drawn, style.unit);

    const Button* button = obj->GetComponent<Button>();
    bool disabled = button && button->enabled() && !button->interactable;
    bool pressed = button && button->enabled() && button->isPressed();

    if (const Image* image = obj->GetComponent<Image>(); image && image->enabled()) {
        Color color = image->color();
        if (pressed) color = PressedTint(color);
        if (disabled) color = DisabledTint(color);
        color.a *= style.alpha;
        float radius = image->cornerRadius * style.unit * style.scale;
        Part part = PartOf(obj);
        if (color.a > 0) {
            ++_elements;
            if (part == Part::StickRing) {
                Rect sq = Square(target);
                float r = sq.width * 0.5f;
                out.RoundedRect(m, sq, r, {color.r, color.g, color.b, color.a * 0.22f});
                out.Ring(m, sq, r, std::max(1.5f * style.unit, r * 0.07f), color);
            } else if (part == Part::StickKnob) {
                Rect sq = Square(target);
                float r = sq.width * 0.5f;
                Rect shadow = sq;
                shadow.y -= r * 0.08f;
                out.SoftShadow(m, shadow, r, r * 0.18f, {0, 0, 0, 0.25f * color.a},
                               Opaque(color) ? &sq : nullptr, r);
                out.RoundedRect(m, sq, r, color);
            } else {
                // Buttons stand off the screen a little, like toy keys.
                if (button && !style.world && !pressed && !disabled) {
                    Rect shadow = target;
                    float lift = std::max(2.0f, target.height * 0.06f);
                    shadow.y -= lift;
                    out.SoftShadow(m, shadow, radius, lift * 1.2f, {0, 0, 0, 0.22f * color.a},
                                   Opaque(color) ? &target : nullptr, radius);
                }
                out.RoundedRect(m, target, radius, color);
            }
        }
    }

    if (const Text* text = obj->GetComponent<Text>(); text && text->enabled() && !text->text().empty()) {
        float alpha = style.alpha * (disabled ? kDisabledChildAlpha : 1.0f);
        LayoutText(_font, text->Runs(), static_cast<float>(text->fontSize) * style.unit * style.scale,
                   text->alignment, target, _layout);
        if (!_layout.quads.empty()) {
            ++_elements;
            // Labels in the world float over anything, so they get a dark rim; screen text a faint one.
            float outline = (style.world ? 2.2f : 1.2f) * FontAtlas::kFieldPerPixel;
            float outlineAlpha = style.world ? 0.6f : 0.25f;
            // A little heavier than the font's regular strokes: labels have to read at arm's length.
            out.Glyphs(m, _layout.quads, alpha, outline, outlineAlpha, 0.6f * FontAtlas::kFieldPerPixel);
        }
    }

    if (disabled) style.alpha *= kDisabledChildAlpha;
    Transform* t = obj->transform();
    for (int i = 0; i < t->childCount(); ++i)
        PaintTree(t->GetChild(i)->gameObject(), rect, m, style, out, false);
}

void CanvasPainter::KeepFound(const Scene& scene) {
    if (&scene == _foundOf && scene.behavioursAdded() == _foundAdded &&
        Object::DestroyedCount() == _foundDestroyed)
        return;
    scene.FindObjectsOfTypeIncludingInactive<Canvas>(_canvases);
    scene.FindObjectsOfTypeIncludingInactive<LineRenderer>(_lines);
    _foundOf = &scene;
    _foundAdded = scene.behavioursAdded();
    _foundDestroyed = Object::DestroyedCount();
}

void CanvasPainter::PaintScreen(Scene& scene, UiGeometry& out) {
    _elements = 0;
    CollectJoysticks(scene);
    KeepFound(scene);
    std::vector<Canvas*>& roots = _screenRoots;
    roots.clear();
    for (Canvas* c : _canvases)
        if (c->enabled() && c->renderMode == RenderMode::ScreenSpaceOverlay &&
            c->gameObject()->activeInHierarchy() && c->isRootCanvas())
            roots.push_back(c);
    SortStable(roots, [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (Canvas* c : roots) {
        Style style;
        style.unit = c->scaleFactor();
        PaintTree(c->gameObject(), RootRect(*c), PlaneMapping{}, style, out, true);
    }
}

void CanvasPainter::PaintWorld(Scene& scene, const Camera& camera, UiGeometry& out) {
    CollectJoysticks(scene);
    const Transform* eye = camera.transform();
    const Vector3 eyePos = eye->position();
    KeepFound(scene);
    std::vector<std::pair<float, Canvas*>>& roots = _worldRoots;
    roots.clear();
    for (Canvas* c : _canvases) {
        if (!c->enabled() || c->renderMode != RenderMode::WorldSpace ||
            !c->gameObject()->activeInHierarchy() || !c->isRootCanvas())
            continue;
        float d = math::SqrMagnitude(c->transform()->position() - eyePos);
        roots.emplace_back(d, c);
    }
    // Far ones first, so nearer labels blend over them.
    // Many labels: a full sort; the older canvas first at equal distances, so ties do not flicker.
    std::sort(roots.begin(), roots.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second->GetInstanceID() < b.second->GetInstanceID();
    });
    const Vector3 right = eye->right(), up = eye->up();
    for (auto& [d, c] : roots) {
        const Transform* t = c->transform();
        Vector3 scale = t->lossyScale();
        PlaneMapping m{t->position(), right * scale.x, up * scale.y};
        Style style;
        style.world = true;
        PaintTree(c->gameObject(), RootRect(*c), m, style, out, true);
    }
}

void CanvasPainter::PaintLines(Scene& scene, const Camera& camera, UiGeometry& out) {
    const Vector3 eye = camera.transform()->position();
    KeepFound(scene);
    for (LineRenderer* line : _lines) {
        if (!line->enabled() || !line->gameObject()->activeInHierarchy() || line->positionCount() < 2)
            continue;
        _points.clear();
        for (int i = 0; i < line->positionCount(); ++i) _points.push_back(line->GetWorldPosition(i));
        out.Ribbon(_points, line->width, eye, line->color);
    }
}

}  // namespace engine
