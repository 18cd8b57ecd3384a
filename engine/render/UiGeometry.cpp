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

}  // namespace

void UiGeometry::Quad(const UiVertex& a, const UiVertex& b, const UiVertex& c, const UiVertex& d) {
    uint32_t base = static_cast<uint32_t>(vertices.size());
    vertices.insert(vertices.end(), {a, b, c, d});
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void UiGeometry::Shape(const PlaneMapping& m, const Rect& r, float radius, float w, float pad,
                       const Color& color) {
    if (r.width <= 0 || r.height <= 0 || color.a <= 0) return;
    Vector2 half = r.size() * 0.5f, c = r.center();
    radius = std::clamp(radius, 0.0f, std::min(half.x, half.y));
    Vector4 shape(half.x, half.y, radius, w);
    // The quad grows by a little so the anti-aliased (or blurred) edge has room.
    Vector2 e = half + Vector2(pad);
    Vector2 corners[4] = {{-e.x, -e.y}, {e.x, -e.y}, {e.x, e.y}, {-e.x, e.y}};
    UiVertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = Make(m.Map(c + corners[i]), Vector2(0.0f), corners[i], shape, color);
    Quad(v[0], v[1], v[2], v[3]);
}

void UiGeometry::RoundedRect(const PlaneMapping& m, const Rect& r, float radius, const Color& color) {
    float pad = std::max(1.0f, std::min(r.width, r.height) * 0.02f);
    Shape(m, r, radius, 0.0f, pad, color);
}

void UiGeometry::Ring(const PlaneMapping& m, const Rect& r, float radius, float thickness,
                      const Color& color) {
    if (thickness <= 0) return;
    float pad = std::max(1.0f, std::min(r.width, r.height) * 0.02f);
    Shape(m, r, radius, thickness, pad, color);
}

void UiGeometry::SoftShadow(const PlaneMapping& m, const Rect& r, float radius, float blur,
                            const Color& color) {
    if (blur <= 0) return;
    Shape(m, r, radius, -blur, blur, color);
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
