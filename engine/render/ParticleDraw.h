#pragma once
// Draws a scene's particles (engine/effects): camera-facing quads, instanced, one draw per kind however
// many systems share it, with a soft round sprite made in the fragment shader. Drawn after the opaque
// geometry, depth-tested without writing depth, blended as each kind says.
#include <vector>

#include "engine/core/Math.h"
#include "engine/effects/ParticleKind.h"
#include "engine/effects/ParticleWorld.h"
#include "engine/render/Gl.h"

namespace engine {

class Scene;
class Camera;

class ParticleDraw {
public:
    ParticleDraw() = default;
    ~ParticleDraw();
    ParticleDraw(const ParticleDraw&) = delete;
    ParticleDraw& operator=(const ParticleDraw&) = delete;

    struct Drawn {
        int draws = 0;
        int particles = 0;
    };
    // Needs the scene's target bound and a current context; builds its program at the first call.
    Drawn Draw(const Scene& scene, const Camera& camera, const Matrix4& viewProjection);

private:
    bool Ready();

    struct Run {
        size_t first, count;
        ParticleBlend blend;
        float softness;
    };
    GLuint _program = 0, _vao = 0, _corners = 0, _instanceBuffer = 0;
    GLint _viewProjection = -1, _right = -1, _up = -1, _softness = -1;
    size_t _bufferBytes = 0;
    bool _failed = false;
    // Per-frame scratch, kept for its capacity.
    std::vector<ParticleInstance> _instances;
    std::vector<Run> _runs;
};

}  // namespace engine
