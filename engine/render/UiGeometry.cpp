#include "engine/render/UiGeometry.h"

#include <algorithm>

namespace engine {
namespace {

void SetColor(UiVertex& v, const Color& c) {
    auto byte = [](float x) { return static_cast<uint8_t>(math::Clamp01(x) * 255.0f + 0.5f); };
    v.color[0] = byte(c.r);
    v.color[1] = byte(c.g);
    v.color[2] = byte(c.b);
    v.color[3] = byte(c.a);
}

UiVertex Make(const Vector3& p, Vector2 uv, Vector2 local, const Vector4& shape, const Color& c) {
    UiVertex v;
    v.position[0] = p.x;
    v.position[1] = p.y;
    v.position[2] = p.z;
    v.uv[0] = uv.x;
    v.uv[1] = uv.y;
    v.local[0] = local.x;
    v.local[1] = local.y;
    v.shape[0] = shape.x;
    v.shape[1] = shape.y;
    v.shape[2] = shape.z;
    v.shape[3] = shape.w;
    SetColor(v, c);
    return v;
}

// The part of a rounded rectangle at least `depth` inside its edge (as the shader measures it), as a
// rectangle: null when that leaves nothing worth cutting out.
bool InnerRect(const Rect& r, float radius, float depth, Rect* out) {
    const Vector2 half = r.size() * 0.5f;
    radius = std::clamp(radius, 0.0f, std::min(half.x, half.y));
    // Inset by s on every side: once s reaches the radius, the rounded corners are behind it and the
    // distance there is s; short of it, the worst point is the inner rectangle's corner, sqrt(2) (r - s)
    // out into the rounding.
    const float s = radius > depth ? radius - (radius - depth) * 0.70710678f : depth;
    const Vector2 e = half - Vector2(s);
    if (e.x <= 1.0f || e.y <= 1.0f) return false;
    const Vector2 c = r.center();
    *out = Rect::MinMax(c - e, c + e);
    return true;
}

}  // namespace

void UiGeometry::Quad(const UiVertex& a, const UiVertex& b, const UiVertex& c, const UiVertex& d) {
    uint32_t base = static_cast<uint32_t>(vertices.size());
    vertices.insert(vertices.end(), {a, b, c, d});
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void UiGeometry::Shape(const PlaneMapping& m, const Rect& r, float radius, float w, float pad,
                       const Color& color, const Rect* hole) {
    if (r.width <= 0 || r.height <= 0 || color.a <= 0) return;
    Vector2 half = r.size() * 0.5f, c = r.center();
    radius = std::clamp(radius, 0.0f, std::min(half.x, half.y));
    Vector4 shape(half.x, half.y, radius, w);
    // The quad grows by a little so the anti-aliased (or blurred) edge has room.
    Vector2 e = half + Vector2(pad);
    auto vertex = [&](Vector2 local) { return Make(m.Map(c + local), Vector2(0.0f), local, shape, color); };
    Vector2 lo(0.0f), hi(0.0f);
    if (hole) {
        lo = glm::max(hole->min() - c, -e);
        hi = glm::min(hole->max() - c, e);
    }
    if (!hole || hi.x - lo.x < 1.0f || hi.y - lo.y < 1.0f) {
        const UiVertex a = vertex({-e.x, -e.y}), b = vertex({e.x, -e.y});
        Quad(a, b, vertex({e.x, e.y}), vertex({-e.x, e.y}));
        return;
    }
    // A frame around the hole: the outer corners, then the inner ones, each counter-clockwise, and two
    // triangles a side. The local coordinates are affine across the plane, so the edge comes out the same.
    const uint32_t base = static_cast<uint32_t>(vertices.size());
    vertices.insert(vertices.end(),
                    {vertex({-e.x, -e.y}), vertex({e.x, -e.y}), vertex({e.x, e.y}), vertex({-e.x, e.y}),
                     vertex({lo.x, lo.y}), vertex({hi.x, lo.y}), vertex({hi.x, hi.y}), vertex({lo.x, hi.y})});
    for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t o0 = base + k, o1 = base + (k + 1) % 4, i0 = base + 4 + k, i1 = base + 4 + (k + 1) % 4;
        indices.insert(indices.end(), {o0, o1, i1, o0, i1, i0});
    }
}

void UiGeometry::RoundedRect(const PlaneMapping& m, const Rect& r, float radius, const Color& color) {
    float pad = std::max(1.0f, std::min(r.width, r.height) * 0.02f);
    Shape(m, r, radius, 0.0f, pad, color);
}

void UiGeometry::Ring(const PlaneMapping& m, const Rect& r, float radius, float thickness,
                      const Color& color) {
    if (thickness <= 0) return;
    float pad = std::max(1.0f, std::min(r.width, r.height) * 0.02f);
    // Nothing shows inside the ring's inner edge and its anti-aliasing (a pixel or so: 2 to be safe).
    Rect inside;
    const bool hollow = InnerRect(r, radius, thickness + 2.0f, &inside);
    Shape(m, r, radius, thickness, pad, color, hollow ? &inside : nullptr);
}

void UiGeometry::SoftShadow(const PlaneMapping& m, const Rect& r, float radius, float blur,
                            const Color& color, const Rect* cover, float coverRadius) {
    if (blur <= 0) return;
    // The cover is opaque a pixel inside its anti-aliased edge; 2 to be safe.
    Rect hidden;
    const bool hole = cover && InnerRect(*cover, coverRadius, 2.0f, &hidden);
    Shape(m, r, radius, -blur, blur, color, hole ? &hidden : nullptr);
}

void UiGeometry::Glyphs(const PlaneMapping& m, const std::vector<GlyphQuad>& quads, float alpha,
                        float outline, float outlineAlpha, float weight) {
    Vector4 shape(-1.0f, outline, weight, outlineAlpha);
    for (const GlyphQuad& q : quads) {
        Color c = q.color;
        c.a *= alpha;
        if (c.a <= 0) continue;
        UiVertex a = Make(m.Map({q.min.x, q.min.y}), {q.uvMin.x, q.uvMax.y}, Vector2(0.0f), shape, c);
        UiVertex b = Make(m.Map({q.max.x, q.min.y}), {q.uvMax.x, q.uvMax.y}, Vector2(0.0f), shape, c);
        UiVertex d = Make(m.Map({q.max.x, q.max.y}), {q.uvMax.x, q.uvMin.y}, Vector2(0.0f), shape, c);
        UiVertex e = Make(m.Map({q.min.x, q.max.y}), {q.uvMin.x, q.uvMin.y}, Vector2(0.0f), shape, c);
        Quad(a, b, d, e);
    }
}

void UiGeometry::Ribbon(const std::vector<Vector3>& points, float width, const Vector3& eye,
                        const Color& color) {
    if (points.size() < 2 || width <= 0 || color.a <= 0) return;
    const float half = width * 0.5f;
    // No edge along the strip, anti-aliased edges across it.
    const Vector4 shape(1e9f, half, 0.0f, 0.0f);
    std::vector<Vector3>& sides = _sides;
    sides.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        Vector3 tangent = points[std::min(i + 1, points.size() - 1)] - points[i > 0 ? i - 1 : 0];
        Vector3 side = glm::cross(tangent, eye - points[i]);
        float len = glm::length(side);
        sides[i] = len > 1e-6f ? side / len * half : (i > 0 ? sides[i - 1] : Vector3(half, 0, 0));
    }
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        UiVertex a = Make(points[i] - sides[i], Vector2(0.0f), {0, -half}, shape, color);
        UiVertex b = Make(points[i + 1] - sides[i + 1], Vector2(0.0f), {0, -half}, shape, color);
        UiVertex c = Make(points[i + 1] + sides[i + 1], Vector2(0.0f), {0, half}, shape, color);
        UiVertex d = Make(points[i] + sides[i], Vector2(0.0f), {0, half}, shape, color);
        Quad(a, b, c, d);
    }
}

}  // namespace engine
