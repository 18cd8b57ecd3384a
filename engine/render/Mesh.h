#pragma once
// Procedural meshes: the primitives every model in the game is built from. Built once on the CPU and
// shared; the renderer uploads each once. The round ones come in kDetailLevels subdivisions, 0 the finest;
// the flat-sided ones (Box, Plane) have one shape that every level shares.
//
// Sizes (local units, centred on the origin, y up):
//   Box, RoundedBox  1 x 1 x 1 (RoundedBox edges rounded with radius 0.12)
//   Sphere           diameter 1
//   Capsule          diameter 1, total height 2, along y
//   Cylinder         diameter 1, height 2, along y
//   Cone             base diameter 1 at y = -0.5, tip at y = +0.5
//   Plane            1 x 1 in the x-z plane, facing +y
// Triangles wind so that cross(b - a, c - a) points out of the surface.
#include <array>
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
    // sRGB bytes and alpha, multiplying the material's colour: white on the primitives.
    std::array<uint8_t, 4> color{255, 255, 255, 255};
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
    // How far (local units) the facets may stray from the smooth shape they stand for; 0 when exact.
    float error = 0.0f;
};

constexpr int kDetailLevels = 4;

// The shared mesh of a primitive at a level of detail (built on first use; levels out of range clamp).
const MeshData& PrimitiveMesh(PrimitiveType type, int level = 0);
MeshData BuildPrimitive(PrimitiveType type, int level = 0);
// The coarsest level whose error, times unitsToPixels (target pixels per local unit where the part
// stands), stays within tolerancePixels. A tolerance of 0 or less always gives level 0.
int DetailLevel(PrimitiveType type, float unitsToPixels, float tolerancePixels);
// Levels that draw the very same mesh as a finer one share its number (Box and Plane are always 0).
bool HasOwnMesh(PrimitiveType type, int level);

}  // namespace engine
