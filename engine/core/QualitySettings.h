#pragma once
// What a frame may spend, per quality level: shadows, multisampling, the scene's resolution and the detail
// of the round meshes. A process-wide value like Screen (a new process starts at the default): the game
// picks a level, the renderer reads the budget every frame. Each level is a budget for a class of phone;
// Medium is the default.
#include <cstdint>

namespace engine {

enum class QualityLevel : uint8_t { Lowest, Low, Medium, High, Count };

struct QualityBudget {
    // Sun shadows. Without them no shadow map is drawn or kept.
    bool shadows = true;
    float shadowDistance = 40.0f;  // metres from the camera that get shadows (the light's own also caps it)
    int shadowMapSize = 1024;      // texels a side
    int shadowFilterTaps = 4;      // 1, 4 or 9 depth comparisons a pixel
    float minShadowCasterSize = 0.25f;  // metres: parts whose largest side is shorter cast no shadow
    bool cullCastersToView = true;      // skip casters whose shadow cannot fall inside the view
    bool coarseShadowMeshes = true;     // the shadow pass draws the coarsest mesh its map can tell apart

    // Lit per pixel (smooth highlights on coarse meshes) or at the vertices, which costs a slow GPU far
    // less: most of a lit pixel's price there is the values interpolated to it.
    bool pixelLighting = false;

    // The scene's off-screen target.
    int msaaSamples = 0;             // 0: none
    float maxPixelsPerPoint = 2.0f;  // device pixels per window (CSS) point the scene is drawn with; 0: any
    int maxShortSide = 1080;         // pixels on the target's shorter side; 0: any
    float minDynamicScale = 0.5f;    // long frames lower the resolution down to this factor; 1: never

    // Noise octaves of the sky's clouds: 0 a clear sky, 1 soft blobs, 2 with finer edges.
    int skyCloudOctaves = 2;

    // How far, in target pixels, a coarser mesh may stray from the true shape; 0: always the finest.
    float detailPixels = 1.0f;

    // Particles a burst or a stream starts, as a share of its kind's count; 0: no effects at all.
    float particles = 1.0f;
};

class QualitySettings {
public:
    static constexpr QualityLevel kDefault = QualityLevel::Medium;

    static QualityLevel level() { return _level; }
    static void SetLevel(QualityLevel level);
    // The budget in force: the level's, or the one SetBudget gave until the next SetLevel.
    static const QualityBudget& current() { return _current; }
    // A budget no level has (benchmarks comparing configurations, tests).
    static void SetBudget(const QualityBudget& budget) { _current = budget; }
    static QualityBudget Of(QualityLevel level);
    static const char* Name(QualityLevel level);

private:
    static inline QualityLevel _level = kDefault;
    static QualityBudget _current;
};

}  // namespace engine
