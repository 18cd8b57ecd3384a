/*
 * Draws a scene's live particles as instanced quads that face the camera. Draw copies the visible
 * particles of each pool into one array and notes a run per pool, then uploads the array once and
 * issues one instanced draw per run with that pool's blend and softness. Ready builds the program
 * and vertex array the first time there is something alive to draw. The vectors and the buffer
 * size persist between frames so that their storage is reused.
 */
#include "engine/render/ParticleDraw.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "engine/core/Log.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace engine {
namespace {

// Corners run from -1 to 1, hence the factor 0.5: a particle of size 2 has its corner (1, 1)
// placed 1 unit right and 1 unit up of its centre, giving a quad 2 units wide.
const char* const kVertex = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCentre;  // xyz, size
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vLocal;
out vec4 vColor;
void main() {
    vec3 world = aCentre.xyz + (uRight * aCorner.x + uUp * aCorner.y) * (0.5 * aCentre.w);
    gl_Position = uViewProjection * vec4(world, 1.0);
    vLocal = aCorner;
    vColor = aColor;
}
)";

// Colours are as authored (like the user interface's): a glow adds to what the lit pass encoded.
const char* const kFragment = R"(#version 300 es
precision mediump float;
in vec2 vLocal;
in vec4 vColor;
uniform float uSoftness;
out vec4 fragColor;
void main() {
    float d = length(vLocal);
    float a = vColor.a * (1.0 - smoothstep(1.0 - max(uSoftness, 0.04), 1.0, d));
    if (a <= 0.003) discard;
    fragColor = vec4(vColor.rgb, a);
}
)";

}  // namespace

// The GL context must still be current here. A renderer that never drew a particle has nothing to
// free.
ParticleDraw::~ParticleDraw() {
    if (_program) glDeleteProgram(_program);
    if (_vao) glDeleteVertexArrays(1, &_vao);
    if (_corners) glDeleteBuffers(1, &_corners);
    if (_instanceBuffer) glDeleteBuffers(1, &_instanceBuffer);
}

// Builds the program and buffers once and returns true from then on. A failed build is remembered
// in _failed, so the compile and its log line are not repeated each frame.
bool ParticleDraw::Ready() {
    if (_program) return true;
    if (_failed) return false;
    std::string error;
    _program = gl::BuildProgram("particles", kVertex, kFragment, &error);
    if (!_program) {
        _failed = true;  // said once; the frame goes on without particles
        Log::Error("Particles are not drawn: " + error);
        return false;
    }
    _viewProjection = gl::Uniform(_program, "uViewProjection");
    _right = gl::Uniform(_program, "uRight");
    _up = gl::Uniform(_program, "uUp");
    _softness = gl::Uniform(_program, "uSoftness");

    // A triangle strip over one quad; everything else comes per instance.
    const float corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glGenVertexArrays(1, &_vao);
    glBindVertexArray(_vao);
    glGenBuffers(1, &_corners);
    glBindBuffer(GL_ARRAY_BUFFER, _corners);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &_instanceBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer);
    // Locations 1 and 2 advance once per instance instead of once per corner. Their pointers are
    // left to Draw, which moves them for each run.
    for (GLuint loc = 1; loc <= 2; ++loc) {
        glEnableVertexAttribArray(loc);
        glVertexAttribDivisor(loc, 1);
    }
    glBindVertexArray(0);
    return true;
}

ParticleDraw::Drawn ParticleDraw::Draw(const Scene& scene, const Camera& camera,
                                       const Matrix4& viewProjection) {
    Drawn drawn;
    const ParticleWorld* world = ParticleWorld::Find(&scene);
    if (!world || world->alive() == 0) return drawn;
    if (!Ready()) return drawn;

    _instances.clear();
    _runs.clear();
    // Room for every pool at once: it changes only when a kind is loaded, so frames do not allocate.
    _instances.reserve(world->capacity());
    _runs.reserve(world->pools().size());
    for (const auto& pool : world->pools()) {
        if (pool->alive == 0) continue;
        const size_t first = _instances.size();
        for (int i = 0; i < pool->alive; ++i) {
            ParticleInstance inst;
            world->Instance(*pool, pool->particles[static_cast<size_t>(i)], inst);
            // Particles with no size or no opacity are left out before the upload, so they cost no
            // GPU work and are not counted.
            if (inst.size > 0.0f && inst.a > 0.0f) _instances.push_back(inst);
        }
        // A pool whose particles were all left out adds no run, so a draw with 0 instances does
        // not occur.
        if (_instances.size() > first)
            _runs.push_back({first, _instances.size() - first, pool->kind.blend, pool->kind.softness});
    }
    if (_runs.empty()) return drawn;

    glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer);
    const size_t bytes = _instances.size() * sizeof(ParticleInstance);
    // Grows straight to the room that all pools need together, so the size settles after one step.
    if (bytes > _bufferBytes) _bufferBytes = std::max(bytes, world->capacity() * sizeof(ParticleInstance));
    // Orphaned each frame, as the mesh instances are.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_bufferBytes), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), _instances.data());

    glUseProgram(_program);
    gl::SetMatrix(_viewProjection, viewProjection);
    const Transform* t = camera.transform();
    gl::SetVec3(_right, t->right());
    gl::SetVec3(_up, t->up());
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Particles are hidden by nearer geometry but write no depth, so overlapping quads do not cut
    // pieces out of each other. Depth writes and culling are still off on return.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBindVertexArray(_vao);
    for (const Run& run : _runs) {
        // Additive adds colour scaled by alpha and keeps the target's alpha as it was; the other
        // mode blends over what is there.
        if (run.blend == ParticleBlend::Additive)
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        else
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUniform1f(_softness, run.softness);
        // The run is chosen by byte offset: one that starts at instance 100 reads from 100 *
        // sizeof(ParticleInstance). Each pointer takes four floats in a row, so x to size and r to
        // a must stay adjacent in the struct.
        const size_t base = run.first * sizeof(ParticleInstance);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                              reinterpret_cast<void*>(base + offsetof(ParticleInstance, x)));
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                              reinterpret_cast<void*>(base + offsetof(ParticleInstance, r)));
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(run.count));
        ++drawn.draws;
        drawn.particles += static_cast<int>(run.count);
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    return drawn;
}

}  // namespace engine
