#include "engine/render/Mesh.h"

#include <array>
#include <cmath>

namespace engine {
namespace {

constexpr float kPi = math::kPi;
constexpr float kRoundedBoxRadius = 0.12f;

class Builder {
public:
    MeshData mesh;

    uint16_t Vertex(Vector3 p, Vector3 n) {
        mesh.vertices.push_back({p, glm::normalize(n)});
        return static_cast<uint16_t>(mesh.vertices.size() - 1);
    }
    // Adds the triangle wound so that it faces along `outward`.
    void Triangle(uint16_t a, uint16_t b, uint16_t c, Vector3 outward) {
        const auto& v = mesh.vertices;
        Vector3 n = glm::cross(v[b].position - v[a].position, v[c].position - v[a].position);
        if (glm::dot(n, outward) < 0) std::swap(b, c);
        mesh.indices.insert(mesh.indices.end(), {a, b, c});
    }
    // Each triangle faces along its vertices' average normal.
    void Quad(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
        const auto& v = mesh.vertices;
        Vector3 n = v[a].normal + v[b].normal + v[c].normal + v[d].normal;
        // Degenerate halves (at a pole) are dropped rather than drawn as slivers.
        auto area = [&](uint16_t x, uint16_t y, uint16_t z) {
            return glm::length(glm::cross(v[y].position - v[x].position, v[z].position - v[x].position));
        };
        if (area(a, b, c) > 1e-9f) Triangle(a, b, c, n);
        if (area(a, c, d) > 1e-9f) Triangle(a, c, d, n);
    }

    void Finish() {
        if (mesh.vertices.empty()) return;
        mesh.bounds.min = mesh.bounds.max = mesh.vertices[0].position;
        for (auto& v : mesh.vertices) {
            mesh.bounds.min = glm::min(mesh.bounds.min, v.position);
            mesh.bounds.max = glm::max(mesh.bounds.max, v.position);
        }
    }
};

// The six faces of a cube: normal, and two in-face axes.
struct Face {
    Vector3 n, u, v;
};
constexpr std::array<Face, 6> kFaces = {{
    {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
    {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
}};

MeshData Box() {
    Builder b;
    for (const Face& f : kFaces) {
        Vector3 c = f.n * 0.5f;
        uint16_t i0 = b.Vertex(c - f.u * 0.5f - f.v * 0.5f, f.n);
        uint16_t i1 = b.Vertex(c + f.u * 0.5f - f.v * 0.5f, f.n);
        uint16_t i2 = b.Vertex(c + f.u * 0.5f + f.v * 0.5f, f.n);
        uint16_t i3 = b.Vertex(c - f.u * 0.5f + f.v * 0.5f, f.n);
        b.Quad(i0, i1, i2, i3);
    }
    b.Finish();
    return std::move(b.mesh);
}

MeshData RoundedBox() {
    // Each face is a grid whose lines bunch up at the edges, placed so that once pushed onto the rounded
    // shell the edge arcs are split into equal angles.
    const float r = kRoundedBoxRadius, inner = 0.5f - r;
    constexpr int kArc = 4;
    std::vector<float> coords;
    for (int k = kArc; k >= 0; --k) coords.push_back(-(inner + r * std::tan(k * kPi / (4.0f * kArc))));
    for (int k = 0; k <= kArc; ++k) coords.push_back(inner + r * std::tan(k * kPi / (4.0f * kArc)));
    const int n = static_cast<int>(coords.size());
    Builder b;
    for (const Face& f : kFaces) {
        std::vector<uint16_t> grid(static_cast<size_t>(n * n));
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i) {
                Vector3 p =
                    f.n * 0.5f + f.u * coords[static_cast<size_t>(i)] + f.v * coords[static_cast<size_t>(j)];
                Vector3 core = glm::clamp(p, Vector3(-inner), Vector3(inner));
                Vector3 d = p - core;
                Vector3 normal = glm::length(d) > 1e-6f ? glm::normalize(d) : f.n;
                grid[static_cast<size_t>(j * n + i)] = b.Vertex(core + normal * r, normal);
            }
        }
        for (int j = 0; j + 1 < n; ++j)
            for (int i = 0; i + 1 < n; ++i)
                b.Quad(grid[static_cast<size_t>(j * n + i)], grid[static_cast<size_t>(j * n + i + 1)],
                       grid[static_cast<size_t>((j + 1) * n + i + 1)],
                       grid[static_cast<size_t>((j + 1) * n + i)]);
    }
    b.Finish();
    return std::move(b.mesh);
}

// A surface of revolution around y from a profile of (radius, y, normal) points, top to bottom.
struct ProfilePoint {
    float radius, y;
    Vector2 normal;  // (outward, up)
};

void Revolve(Builder& b, const std::vector<ProfilePoint>& profile, int segments) {
    const uint16_t base = static_cast<uint16_t>(b.mesh.vertices.size());
    const int rings = static_cast<int>(profile.size());
    for (const ProfilePoint& p : profile) {
        for (int s = 0; s <= segments; ++s) {
            float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            Vector3 dir(std::sin(a), 0.0f, std::cos(a));
            b.Vertex(dir * p.radius + Vector3(0, p.y, 0), dir * p.normal.x + Vector3(0, p.normal.y, 0));
        }
    }
    const int stride = segments + 1;
    for (int r = 0; r + 1 < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            uint16_t a = static_cast<uint16_t>(base + r * stride + s), c = static_cast<uint16_t>(a + stride);
            b.Quad(a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(c + 1), c);
        }
}

void Cap(Builder& b, float y, float radius, float up, int segments) {
    Vector3 n(0, up, 0);
    uint16_t centre = b.Vertex(Vector3(0, y, 0), n);
    std::vector<uint16_t> ring;
    for (int s = 0; s <= segments; ++s) {
        float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
        ring.push_back(b.Vertex(Vector3(std::sin(a) * radius, y, std::cos(a) * radius), n));
    }
    for (int s = 0; s < segments; ++s)
        b.Triangle(centre, ring[static_cast<size_t>(s)], ring[static_cast<size_t>(s + 1)], n);
}

// Half a sphere's profile: from the pole (at yCentre ± radius) to the equator, inclusive.
void Hemisphere(std::vector<ProfilePoint>& out, float radius, float yCentre, bool top, int steps) {
    for (int i = 0; i <= steps; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(steps);
        float phi = top ? t * kPi * 0.5f : kPi * 0.5f + t * kPi * 0.5f;  // from +y down
        float s = std::sin(phi), c = std::cos(phi);
        out.push_back({radius * s, yCentre + radius * c, {s, c}});
    }
}

MeshData Sphere() {
    Builder b;
    std::vector<ProfilePoint> profile;
    Hemisphere(profile, 0.5f, 0.0f, true, 12);
    profile.pop_back();  // the equator is the first point of the lower half
    Hemisphere(profile, 0.5f, 0.0f, false, 12);
    Revolve(b, profile, 32);
    b.Finish();
    return std::move(b.mesh);
}

MeshData Capsule() {
    Builder b;
    std::vector<ProfilePoint> profile;
    Hemisphere(profile, 0.5f, 0.5f, true, 8);
    Hemisphere(profile, 0.5f, -0.5f, false, 8);
    Revolve(b, profile, 32);
    b.Finish();
    return std::move(b.mesh);
}

MeshData Cylinder() {
    Builder b;
    Revolve(b, {{0.5f, 1.0f, {1, 0}}, {0.5f, -1.0f, {1, 0}}}, 32);
    Cap(b, 1.0f, 0.5f, 1.0f, 32);
    Cap(b, -1.0f, 0.5f, -1.0f, 32);
    b.Finish();
    return std::move(b.mesh);
}

MeshData Cone() {
    Builder b;
    // The side's normal leans up by the slope; the tip ring keeps it so the shading stays smooth.
    Vector2 n = glm::normalize(Vector2(1.0f, 0.5f));
    Revolve(b, {{0.0f, 0.5f, n}, {0.5f, -0.5f, n}}, 32);
    Cap(b, -0.5f, 0.5f, -1.0f, 32);
    b.Finish();
    return std::move(b.mesh);
}

MeshData Plane() {
    Builder b;
    Vector3 n(0, 1, 0);
    uint16_t a = b.Vertex({-0.5f, 0, -0.5f}, n), c = b.Vertex({0.5f, 0, -0.5f}, n);
    uint16_t d = b.Vertex({0.5f, 0, 0.5f}, n), e = b.Vertex({-0.5f, 0, 0.5f}, n);
    b.Quad(a, c, d, e);
    b.Finish();
    return std::move(b.mesh);
}

}  // namespace

MeshData BuildPrimitive(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Box:
            return Box();
        case PrimitiveType::Sphere:
            return Sphere();
        case PrimitiveType::Capsule:
            return Capsule();
        case PrimitiveType::Cylinder:
            return Cylinder();
        case PrimitiveType::Cone:
            return Cone();
        case PrimitiveType::Plane:
            return Plane();
        case PrimitiveType::RoundedBox:
            return RoundedBox();
        case PrimitiveType::Count:
            break;
    }
    return Box();
}

const MeshData& PrimitiveMesh(PrimitiveType type) {
    static std::array<MeshData, static_cast<size_t>(PrimitiveType::Count)> meshes;
    static std::array<bool, static_cast<size_t>(PrimitiveType::Count)> built{};
    size_t i = static_cast<size_t>(type) < meshes.size() ? static_cast<size_t>(type) : 0;
    if (!built[i]) {
        meshes[i] = BuildPrimitive(static_cast<PrimitiveType>(i));
        built[i] = true;
    }
    return meshes[i];
}

}  // namespace engine
