#include "engine/render/Mesh.h"

#include <algorithm>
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

// A chord across an arc of `angle` radians on a circle of radius r misses the arc by this much.
float ChordError(float r, float angle) {
    return r * (1.0f - std::cos(angle * 0.5f));
}

// Subdivisions per level, finest first: segments around, and steps per quarter circle along the profile.
constexpr std::array<int, kDetailLevels> kSegments = {32, 16, 10, 6};
constexpr std::array<int, kDetailLevels> kSphereSteps = {12, 6, 4, 2};
constexpr std::array<int, kDetailLevels> kCapsuleSteps = {8, 4, 2, 1};
constexpr std::array<int, kDetailLevels> kRoundedArc = {4, 2, 1, 0};  // 0: a plain box

MeshData RoundedBox(int kArc) {
    const float r = kRoundedBoxRadius, inner = 0.5f - r;
    if (kArc <= 0) {
        MeshData box = Box();
        box.error = (std::sqrt(3.0f) - 1.0f) * r;  // a sharp corner stands that far off the rounded one
        return box;
    }
    // Each face is a grid whose lines bunch up at the edges, placed so that once pushed onto the rounded
    // shell the edge arcs are split into equal angles.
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
    // The corners bend both ways: a facet there misses the shell by about two edge chords.
    b.mesh.error = 2.0f * ChordError(r, kPi / (2.0f * kArc));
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

// A round surface misses its shape by the chord error around plus the one along the profile.
float RoundError(float r, int segments, int quarterSteps) {
    return ChordError(r, 2.0f * kPi / static_cast<float>(segments)) +
           (quarterSteps > 0 ? ChordError(r, kPi / (2.0f * static_cast<float>(quarterSteps))) : 0.0f);
}

MeshData Sphere(int segments, int steps) {
    Builder b;
    std::vector<ProfilePoint> profile;
    Hemisphere(profile, 0.5f, 0.0f, true, steps);
    profile.pop_back();  // the equator is the first point of the lower half
    Hemisphere(profile, 0.5f, 0.0f, false, steps);
    Revolve(b, profile, segments);
    b.Finish();
    b.mesh.error = RoundError(0.5f, segments, steps);
    return std::move(b.mesh);
}

MeshData Capsule(int segments, int steps) {
    Builder b;
    std::vector<ProfilePoint> profile;
    Hemisphere(profile, 0.5f, 0.5f, true, steps);
    Hemisphere(profile, 0.5f, -0.5f, false, steps);
    Revolve(b, profile, segments);
    b.Finish();
    b.mesh.error = RoundError(0.5f, segments, steps);
    return std::move(b.mesh);
}

MeshData Cylinder(int segments) {
    Builder b;
    Revolve(b, {{0.5f, 1.0f, {1, 0}}, {0.5f, -1.0f, {1, 0}}}, segments);
    Cap(b, 1.0f, 0.5f, 1.0f, segments);
    Cap(b, -1.0f, 0.5f, -1.0f, segments);
    b.Finish();
    b.mesh.error = RoundError(0.5f, segments, 0);
    return std::move(b.mesh);
}

MeshData Cone(int segments) {
    Builder b;
    // The side's normal leans up by the slope; the tip ring keeps it so the shading stays smooth.
    Vector2 n = glm::normalize(Vector2(1.0f, 0.5f));
    Revolve(b, {{0.0f, 0.5f, n}, {0.5f, -0.5f, n}}, segments);
    Cap(b, -0.5f, 0.5f, -1.0f, segments);
    b.Finish();
    b.mesh.error = RoundError(0.5f, segments, 0);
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

MeshData BuildPrimitive(PrimitiveType type, int level) {
    const size_t l = static_cast<size_t>(std::clamp(level, 0, kDetailLevels - 1));
    switch (type) {
        case PrimitiveType::Box:
            return Box();
        case PrimitiveType::Sphere:
            return Sphere(kSegments[l], kSphereSteps[l]);
        case PrimitiveType::Capsule:
            return Capsule(kSegments[l], kCapsuleSteps[l]);
        case PrimitiveType::Cylinder:
            return Cylinder(kSegments[l]);
        case PrimitiveType::Cone:
            return Cone(kSegments[l]);
        case PrimitiveType::Plane:
            return Plane();
        case PrimitiveType::RoundedBox:
            return RoundedBox(kRoundedArc[l]);
        case PrimitiveType::Count:
            break;
    }
    return Box();
}

bool HasOwnMesh(PrimitiveType type, int level) {
    if (level == 0) return true;
    return type != PrimitiveType::Box && type != PrimitiveType::Plane && level > 0 && level < kDetailLevels;
}

const MeshData& PrimitiveMesh(PrimitiveType type, int level) {
    constexpr size_t kTypes = static_cast<size_t>(PrimitiveType::Count);
    static std::array<std::array<MeshData, kDetailLevels>, kTypes> meshes;
    static std::array<std::array<bool, kDetailLevels>, kTypes> built{};
    const size_t t = static_cast<size_t>(type) < kTypes ? static_cast<size_t>(type) : 0;
    level = std::clamp(level, 0, kDetailLevels - 1);
    if (!HasOwnMesh(static_cast<PrimitiveType>(t), level)) level = 0;
    const size_t l = static_cast<size_t>(level);
    if (!built[t][l]) {
        meshes[t][l] = BuildPrimitive(static_cast<PrimitiveType>(t), level);
        built[t][l] = true;
    }
    return meshes[t][l];
}

int DetailLevel(PrimitiveType type, float unitsToPixels, float tolerancePixels) {
    if (!(tolerancePixels > 0.0f) || !(unitsToPixels >= 0.0f)) return 0;
    for (int level = kDetailLevels - 1; level > 0; --level)
        if (HasOwnMesh(type, level) && PrimitiveMesh(type, level).error * unitsToPixels <= tolerancePixels)
            return level;
    return 0;
}

}  // namespace engine
