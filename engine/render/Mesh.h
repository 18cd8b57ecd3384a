#pragma once
// Procedural meshes: the primitives every model in the game is built from. Built once on the CPU and
// shared; the renderer uploads each once.
//
// Sizes (local units, centred on the origin, y up):
//   Box, RoundedBox  1 x 1 x 1 (RoundedBox edges rounded with radius 0.12)
//   Sphere           diameter 1
//   Capsule          diameter 1, total height 2, along y
//   Cylinder         diameter 1, height 2, along y
//   Cone             base diameter 1 at y = -0.5, tip at y = +0.5
//   Plane            1 x 1 in the x-z plane, facing +y
// Triangles wind so that cross(b - a, c - a) points out of the surface.
#include <cstdint>
#include <vector>

#include "engine/assets/EnumNames.h"
#include "engine/core/Math.h"

namespace engine {

enum class PrimitiveType : uint8_t { Box, Sphere, Capsule, Cylinder, Cone, Plane, RoundedBox, Count };

template <>
struct EnumNames<PrimitiveType> {
    static constexpr std::pair<const char*, PrimitiveType> values[] = {
        {"Box", PrimitiveType::Box},
        {"Sphere", PrimitiveType::Sphere},
        {"Capsule", PrimitiveType::Capsule},
        {"Cylinder", PrimitiveType::Cylinder},
        {"Cone", PrimitiveType::Cone},
        {"Plane", PrimitiveType::Plane},
        {"RoundedBox", PrimitiveType::RoundedBox}};
};

struct MeshVertex {
    Vector3 position;
    Vector3 normal;
};

struct Bounds {
    Vector3 min{0.0f}, max{0.0f};
    Vector3 center() const { return (min + max) * 0.5f; }
    Vector3 extents() const { return (max - min) * 0.5f; }
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;  // triangles
    Bounds bounds;
};

// The shared mesh of a primitive (built on first use).
const MeshData& PrimitiveMesh(PrimitiveType type);
MeshData BuildPrimitive(PrimitiveType type);

}  // namespace engine
