#pragma once
// Shapes: meshes built from a content file's few numbers (content/shapes/<Name>.json) rather than stored
// as vertices. Four kinds:
//   lathe  a profile of [radius, y] points turned about y (a closed solid: an end that is not on the
//          axis gets a flat cap)
//   tube   a circle swept along a smooth path of [x, y, z, radius] points, with round or flat ends
//   blob   ellipsoids merged by a smooth minimum, meshed as one surface
//   grid   a height field in the x-z plane with a colour per vertex
// Each comes in kDetailLevels levels like the round primitives, 0 the finest, each with an error figure
// measured against the smooth shape, so DetailLevel's rule applies to them unchanged. Local units, y up,
// facing +z. Vertex colours (sRGB bytes) multiply the material colour; kinds without colours are white.
#include <array>
#include <string>

#include "engine/assets/JsonFwd.h"
#include "engine/render/Mesh.h"

namespace engine {

struct ShapeMeshes {
    std::string name;
    std::string file;  // relative to the content root
    // Around every level's vertices, known from the description without building a mesh.
    Bounds bounds;
    // Some vertex is partly see-through: the shape is drawn in the blended pass and casts no shadow.
    bool translucent = false;
    std::array<float, kDetailLevels> errors{};  // filled when the levels are built
};

// Builds one level of a shape from its description; throws ContentError naming file and field.
MeshData BuildShape(const Json& description, const std::string& file, int level = 0);
// The bounds of a description (throws like BuildShape): cheap, from the control points.
Bounds ShapeBounds(const Json& description, const std::string& file);

// Every shape a renderer has named, loaded once and shared. Ids are small numbers from 0 and stay valid
// for the program's life; a name whose file is missing or bad is remembered as such, logged once.
class Shapes {
public:
    // The shape content/shapes/<name>.json under the current content root, or -1 (error logged).
    static int Find(const std::string& name);
    static int Count();
    static const ShapeMeshes& Info(int id);
    // The mesh of a level (built with all its levels on first use; levels out of range clamp).
    static const MeshData& Mesh(int id, int level = 0);
    // DetailLevel's rule for a shape: the coarsest level within tolerance.
    static int DetailLevel(int id, float unitsToPixels, float tolerancePixels);
};

}  // namespace engine
