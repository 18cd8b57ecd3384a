#pragma once
// GLSL ES 3.00 sources of every program the renderer uses.
#include <string>

namespace engine::shaders {

// source with defines (lines of "#define NAME VALUE") put in after its #version line.
std::string Variant(const char* source, const std::string& defines);

// Lit, instanced: per-instance model matrix and material (locations 2..7).
extern const char* const kLitVertex;
extern const char* const kLitFragment;
// Depth only, instanced, for the sun's shadow map.
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
// Full-screen sky gradient behind everything.
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
// The scene's target drawn over the whole window (one triangle), filtered.
extern const char* const kUpscaleVertex;
extern const char* const kUpscaleFragment;
// Flat user-interface geometry: rounded rectangles, rings, soft shadows and distance-field glyphs.
extern const char* const kUiVertex;
extern const char* const kUiFragment;

}  // namespace engine::shaders
