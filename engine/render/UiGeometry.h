#pragma once
// Vertices of flat user-interface shapes, all drawn by one program in one call: rounded rectangles,
// rings, soft shadows, distance-field glyphs and camera-facing ribbons. Shapes are given in a 2D plane
// and mapped into the target (window pixels, or a world-space panel facing the camera).
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/TextLayout.h"
#include "engine/ui/Rect.h"

namespace engine {

struct UiVertex {
    float position[3];
    float uv[2];
    float local[2];
    float shape[4];
    uint8_t color[4];
};

// plane (x, y) -> origin + axisX * x + axisY * y
struct PlaneMapping {
    Vector3 origin{0.0f};
    Vector3 axisX{1, 0, 0};
    Vector3 axisY{0, 1, 0};
    Vector3 Map(Vector2 p) const { return origin + axisX * p.x + axisY * p.y; }
};

class UiGeometry {
public:
    std::vector<UiVertex> vertices;
    std::vector<uint32_t> indices;

    void Clear() {
        vertices.clear();
        indices.clear();
    }
    bool empty() const { return indices.empty(); }

    // A filled rectangle with rounded corners (radius clamped to half the shorter side).
    void RoundedRect(const PlaneMapping& m, const Rect& r, float radius, const Color& color);
    // The outline of a rounded rectangle, `thickness` wide inwards.
    void Ring(const PlaneMapping& m, const Rect& r, float radius, float thickness, const Color& color);
    // A blurred rounded rectangle (a drop shadow); blur spreads both ways from the edge. With `cover`, an
    // opaque rounded rectangle (of radius coverRadius) drawn right after it on top: the shadow leaves out
    // the middle that one hides, so those pixels are not shaded twice.
    void SoftShadow(const PlaneMapping& m, const Rect& r, float radius, float blur, const Color& color,
                    const Rect* cover = nullptr, float coverRadius = 0.0f);
    // Laid-out glyphs; outline and weight (thicker strokes) in distance-field units, 0 = none.
    void Glyphs(const PlaneMapping& m, const std::vector<GlyphQuad>& quads, float alpha, float outline,
                float outlineAlpha, float weight = 0.0f);
    // A strip through world points, `width` wide, turned to face the eye.
    void Ribbon(const std::vector<Vector3>& points, float width, const Vector3& eye, const Color& color);

private:
    // hole: a part of the quad left out (nothing would show there), in plane units; clipped to the quad.
    void Shape(const PlaneMapping& m, const Rect& r, float radius, float w, float pad, const Color& color,
               const Rect* hole = nullptr);
    void Quad(const UiVertex& a, const UiVertex& b, const UiVertex& c, const UiVertex& d);

    std::vector<Vector3> _sides;  // Ribbon's scratch, kept for its capacity
};

}  // namespace engine
