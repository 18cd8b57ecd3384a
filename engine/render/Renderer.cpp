/*
 * Draws a scene into an offscreen target and scales it up to the window. Gather sorts the visible
 * MeshRenderers into buckets, and FlushBuckets lays these out in _instances as ranges.
 * GatherCasters appends the shadow pass's ranges to the same array, so one upload serves both. The
 * passes then follow in a fixed order: shadow map, opaque, sky, transparent, particles, world
 * canvases, resolve, upscale, screen canvases. Buckets and GPU meshes share slot numbers,
 * primitives first and shapes after them.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/render/Frustum.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSet.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Shaders.h"
#include "engine/render/Shapes.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

// Render limits width and height to this separately, after the quality caps, so proportions change
// only for a request that goes past it.
constexpr int kMaxTargetSide = 8192;
constexpr float kShadowCasterReach = 80.0f;  // metres towards the sun that can still cast into view

Vector3 Linear(const Color& c) {
    return gl::ToLinear(c);
}

// The longest axis of a transform: how much its mesh's local units grow in the world.
float MaxAxisScale(const Matrix4& m) {
    // The first three columns are the transformed local axes, so their lengths are the scales;
    // comparing squares needs a single square root. A part scaled (1, 3, 2) gives 3.
    return std::sqrt(std::max({math::SqrMagnitude(Vector3(m[0])), math::SqrMagnitude(Vector3(m[1])),
                               math::SqrMagnitude(Vector3(m[2]))}));
}

// A value at or past Count becomes Box, so that Slot is given a type that has a bucket and a mesh.
PrimitiveType MeshOf(const MeshRenderer& r) {
    return static_cast<int>(r.mesh) < static_cast<int>(PrimitiveType::Count) ? r.mesh : PrimitiveType::Box;
}

}  // namespace

// Returns null when a step of Init fails; the destructor then frees the GL objects made up to that
// point. A GL context must be current, as Init creates programs and buffers at once.
std::unique_ptr<Renderer> Renderer::Create(std::string fontBytes, std::string* error) {
    auto r = std::unique_ptr<Renderer>(new Renderer());
    if (!r->Init(std::move(fontBytes), error)) return nullptr;
    return r;
}

// Loads the font, builds the programs, uploads the primitives and makes the UI, atlas and shadow
// objects, stopping at the first failure. The instance buffer has to exist before the Upload
// calls, which bind it.
bool Renderer::Init(std::string fontBytes, std::string* error) {
    std::string fontError;
    if (!_font.Load(std::move(fontBytes), &fontError)) {
        if (error) *error = "the font cannot be used: " + fontError;
        return false;
    }
    _painter = std::make_unique<CanvasPainter>(_font);

    // The default level's variants, so that a device that cannot build them says so here.
    const QualityBudget defaults = QualitySettings::Of(QualitySettings::kDefault);
    // Lit hands out this variant when another fails to build, without checking it, so Init must
    // not succeed unless it compiled. The sky's fallback follows the same rule.
    _litFallback = LitVariant(defaults.shadowFilterTaps, true, defaults.pixelLighting);
    if (!BuildLit(_litFallback, error)) return false;
    // The octave count doubles as the index into _sky, so it is held to 0..kSkyVariants - 1 here
    // and in DrawSky.
    _skyFallback = std::clamp(defaults.skyCloudOctaves, 0, kSkyVariants - 1);
    if (!BuildSky(_skyFallback, error)) return false;
    _programs.shadow = gl::BuildProgram("shadow", shaders::kShadowVertex, shaders::kShadowFragment, error);
    if (!_programs.shadow) return false;
    _programs.ui = gl::BuildProgram("ui", shaders::kUiVertex, shaders::kUiFragment, error);
    if (!_programs.ui) return false;
    _programs.upscale =
        gl::BuildProgram("upscale", shaders::kUpscaleVertex, shaders::kUpscaleFragment, error);
    if (!_programs.upscale) return false;
    _upscaleScene = gl::Uniform(_programs.upscale, "uScene");

    _shadowViewProjection = gl::Uniform(_programs.shadow, "uLightViewProjection");
    _uiMatrix = gl::Uniform(_programs.ui, "uMatrix");
    _uiAtlas = gl::Uniform(_programs.ui, "uAtlas");

    glGenBuffers(1, &_instanceBuffer);
    // Meshes and buckets are parallel: a slot number means the same mesh at the same level in
    // both. EnsureShape grows the two together.
    _meshes.resize(static_cast<size_t>(kPrimitiveSlots));
    _buckets.resize(static_cast<size_t>(kPrimitiveSlots));
    for (int t = 0; t < static_cast<int>(PrimitiveType::Count); ++t)
        for (int level = 0; level < kDetailLevels; ++level) {
            const auto type = static_cast<PrimitiveType>(t);
            // Slots of levels without a mesh of their own, such as Box levels 1 to 3, stay empty
            // and must not be drawn: DetailLevel gives 0 for those types, and GatherCasters checks
            // HasOwnMesh itself.
            if (!HasOwnMesh(type, level)) continue;
            Upload(PrimitiveMesh(type, level), _meshes[static_cast<size_t>(Slot(type, level))]);
        }

    glGenVertexArrays(1, &_uiVao);
    glBindVertexArray(_uiVao);
    glGenBuffers(1, &_uiVbo);
    glGenBuffers(1, &_uiIbo);
    glBindBuffer(GL_ARRAY_BUFFER, _uiVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _uiIbo);
    const GLsizei stride = sizeof(UiVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(UiVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(UiVertex, local)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(UiVertex, shape)));
    glEnableVertexAttribArray(4);
    // Colour bytes are normalised, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(UiVertex, color)));
    // This one has no attributes: the sky and the upscale each draw three vertices with no buffer
    // behind them.
    glGenVertexArrays(1, &_skyVao);
    glBindVertexArray(0);

    glGenTextures(1, &_atlasTexture);
    glBindTexture(GL_TEXTURE_2D, _atlasTexture);
    gl::FilterAndClamp();
    // Only the storage is made here, one byte per texel; the glyph pixels arrive through
    // UploadAtlas.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::kAtlasSize, FontAtlas::kAtlasSize, 0, GL_RED,
                 GL_UNSIGNED_BYTE, nullptr);

    // A map of the largest size any level uses, made once, so a device that cannot have one says so here.
    if (!EnsureShadowMap(QualitySettings::Of(QualityLevel::High).shadowMapSize)) {
        if (error) *error = "the shadow map framebuffer is incomplete";
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // EnsureTarget limits the sample count to this, and sets it to 0 if a multisampled target
    // turns out to be unusable.
    glGetIntegerv(GL_MAX_SAMPLES, &_maxSamples);
    return true;
}

// Packs three choices into one index: pixel lighting is worth 8, the filter step 2 and fog 1. Tap
// counts round down to a step that exists: 1 to 3 taps give step 1, 4 to 8 step 2, 9 or more step
// 3. With 4 taps, fog and pixel lighting the index is 8 + 4 + 1 = 13.
int Renderer::LitVariant(int shadowTaps, bool fog, bool pixelLighting) {
    const int filter = shadowTaps <= 0 ? 0 : shadowTaps < 4 ? 1 : shadowTaps < 9 ? 2 : 3;
    return (pixelLighting ? 8 : 0) + filter * 2 + (fog ? 1 : 0);
}

// Compiles the variant that LitVariant numbered and looks up its uniforms. A failure is kept in
// the entry, so that Lit does not compile it again in later frames.
bool Renderer::BuildLit(int variant, std::string* error) {
    static constexpr int kTaps[] = {0, 1, 4, 9};
    LitProgram& lit = _lit[static_cast<size_t>(variant)];
    // Undoes the packing: for 13, 13 / 2 % 4 = 2 picks 4 taps, 13 % 2 = 1 turns fog on and 13 / 8
    // = 1 turns pixel lighting on.
    const std::string defines = "#define SHADOW_TAPS " + std::to_string(kTaps[variant / 2 % 4]) +
                                "\n#define FOG " + std::to_string(variant % 2) + "\n#define PIXEL_LIGHTING " +
                                std::to_string(variant / 8) + "\n";
    const GLuint p = gl::BuildProgram("lit", shaders::Variant(shaders::kLitVertex, defines).c_str(),
                                      shaders::Variant(shaders::kLitFragment, defines).c_str(), error);
    if (!p) {
        lit.failed = true;
        return false;
    }
    // The values fill LitProgram by position, so this list and the struct's fields must change
    // together; two swapped locations would still compile.
    lit = {p,
           false,
           gl::Uniform(p, "uViewProjection"),
           gl::Uniform(p, "uShadowMatrix"),
           gl::Uniform(p, "uNormalOffset"),
           gl::Uniform(p, "uSunDirection"),
           gl::Uniform(p, "uSunColor"),
           gl::Uniform(p, "uAmbientSky"),
           gl::Uniform(p, "uAmbientGround"),
           gl::Uniform(p, "uCameraPosition"),
           gl::Uniform(p, "uFogColor"),
           gl::Uniform(p, "uFog"),
           gl::Uniform(p, "uFogRay"),
           gl::Uniform(p, "uShadowMap"),
           gl::Uniform(p, "uShadowTexel"),
           gl::Uniform(p, "uShadowStrength")};
    return true;
}

// The sky's counterpart of BuildLit. The octave count is both the index into _sky and the value
// compiled in, so each count has its own program.
bool Renderer::BuildSky(int octaves, std::string* error) {
    SkyProgram& sky = _sky[static_cast<size_t>(octaves)];
    const std::string defines = "#define CLOUD_OCTAVES " + std::to_string(octaves) + "\n";
    const GLuint p = gl::BuildProgram("sky", shaders::kSkyVertex,
                                      shaders::Variant(shaders::kSkyFragment, defines).c_str(), error);
    if (!p) {
        sky.failed = true;
        return false;
    }
    sky = {p,
           false,
           gl::Uniform(p, "uInverseViewProjection"),
           gl::Uniform(p, "uSkyTop"),
           gl::Uniform(p, "uSkyHorizon"),
           gl::Uniform(p, "uSkyGround"),
           gl::Uniform(p, "uSunDirection"),
           gl::Uniform(p, "uSunColor"),
           gl::Uniform(p, "uClouds"),
           gl::Uniform(p, "uCloudColor"),
           gl::Uniform(p, "uCloudScale")};
    return true;
}

// Returns a program that is ready to use, building it at the first request. A variant that failed
// is logged once and skipped from then on; the default stands in, so meshes are still drawn,
// though filter, fog or lighting may differ.
const Renderer::LitProgram& Renderer::Lit(int variant) {
    LitProgram& lit = _lit[static_cast<size_t>(variant)];
    if (lit.program) return lit;
    if (!lit.failed) {
        std::string error;
        if (BuildLit(variant, &error)) return lit;
        Log::Error("A lit shader variant cannot be built; drawing with the default one: " + error);
    }
    return _lit[static_cast<size_t>(_litFallback)];
}

// Works as Lit does, with the octave count as the key. The compile happens inside the frame that
// first asks for that count.
const Renderer::SkyProgram& Renderer::Sky(int octaves) {
    SkyProgram& sky = _sky[static_cast<size_t>(octaves)];
    if (sky.program) return sky;
    if (!sky.failed) {
        std::string error;
        if (BuildSky(octaves, &error)) return sky;
        Log::Error("A sky shader variant cannot be built; drawing with the default one: " + error);
    }
    return _sky[static_cast<size_t>(_skyFallback)];
}

// Records a mesh in its own vertex array: vertex data at locations 0, 1 and 8, instance data at 2
// to 7. It overwrites the names in m without freeing them, so it is meant for empty slots.
void Renderer::Upload(const MeshData& data, GpuMesh& m) {
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(8);
    glVertexAttribPointer(8, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, color)));
    glGenBuffers(1, &m.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    // Indices are 16-bit here, so DrawInstances has to pass GL_UNSIGNED_SHORT, while the UI's are
    // 32-bit.
    m.indexCount = static_cast<GLsizei>(data.indices.size());
    glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer);
    // Four columns of the model matrix, then colour and emissive, each advancing once per
    // instance. DrawInstances sets the pointers, because the offset changes with each range.
    for (GLuint loc = 2; loc <= 7; ++loc) {
        glEnableVertexAttribArray(loc);
        glVertexAttribDivisor(loc, 1);
    }
    glBindVertexArray(0);
}

// Puts a shape's meshes on the GPU the first time it is drawn or casts a shadow. Growing the
// vectors moves their elements, so call this before taking a reference to a bucket or a mesh.
void Renderer::EnsureShape(int shape) {
    const size_t first = static_cast<size_t>(ShapeSlot(shape, 0));
    // The levels are uploaded together below, so a vertex array at level 0 stands for the whole
    // shape.
    if (first < _meshes.size() && _meshes[first].vao) return;
    // The slot of the count is one past the last shape's slots, so a single resize makes room for
    // the shapes known so far and not just this one.
    const size_t needed = static_cast<size_t>(ShapeSlot(Shapes::Count(), 0));
    if (_meshes.size() < needed) {
        _meshes.resize(needed);
        _buckets.resize(needed);
    }
    // Room for a scattering of copies at every level up front: a level first drawn in the middle of
    // play (a prop coming nearer) then finds its bucket ready instead of allocating in that frame.
    constexpr size_t kCopiesPerLevel = 48;
    for (int level = 0; level < kDetailLevels; ++level) {
        const auto slot = static_cast<size_t>(ShapeSlot(shape, level));
        Upload(Shapes::Mesh(shape, level), _meshes[slot]);
        _buckets[slot].reserve(kCopiesPerLevel);
    }
}

// Makes the map match the wanted size, or frees it when size is 0 or less. That also counts as
// success, so a caller that needs a map must test _shadowMapSize too. On failure nothing is kept
// and the size stays 0.
bool Renderer::EnsureShadowMap(int size) {
    if (size == _shadowMapSize) return true;
    // glTexStorage2D gives storage that cannot be resized, so a new size means a new texture.
    // Deleting the name 0 does nothing, which covers the first call.
    glDeleteTextures(1, &_shadowTexture);
    glDeleteFramebuffers(1, &_shadowFbo);
    _shadowTexture = _shadowFbo = 0;
    _shadowMapSize = 0;
    if (size <= 0) return true;
    glGenTextures(1, &_shadowTexture);
    glBindTexture(GL_TEXTURE_2D, _shadowTexture);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_DEPTH_COMPONENT16, size, size);
    gl::FilterAndClamp();
    // With compare mode on, a lookup through a shadow sampler returns the outcome of reference <=
    // stored depth instead of the depth: 1 for lit, 0 for shadowed.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &_shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, _shadowTexture, 0);
    GLenum none = GL_NONE;
    // The framebuffer has depth and no colour attachment, so drawing and reading of colour are
    // switched off.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        glDeleteTextures(1, &_shadowTexture);
        glDeleteFramebuffers(1, &_shadowFbo);
        _shadowTexture = _shadowFbo = 0;
        return false;
    }
    _shadowMapSize = size;
    return true;
}

// Needs the context the objects were made in to be current. Names that are still 0, after an Init
// that stopped early or for a freed shadow map, are ignored by the glDelete calls.
Renderer::~Renderer() {
    for (GpuMesh& m : _meshes) {
        if (!m.vao) continue;
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    glDeleteBuffers(1, &_instanceBuffer);
    glDeleteVertexArrays(1, &_uiVao);
    glDeleteBuffers(1, &_uiVbo);
    glDeleteBuffers(1, &_uiIbo);
    glDeleteVertexArrays(1, &_skyVao);
    glDeleteTextures(1, &_atlasTexture);
    glDeleteTextures(1, &_shadowTexture);
    glDeleteFramebuffers(1, &_shadowFbo);
    DeleteTarget();
    for (GLuint program : {_programs.shadow, _programs.ui, _programs.upscale}) glDeleteProgram(program);
    for (const LitProgram& lit : _lit) glDeleteProgram(lit.program);
    for (const SkyProgram& sky : _sky) glDeleteProgram(sky.program);
}

// The names must go back to 0: EnsureTarget reads _resolveFbo as the sign that a target exists,
// and a stale name deleted again could by then belong to a new object.
void Renderer::DeleteTarget() {
    glDeleteFramebuffers(1, &_msaaFbo);
    glDeleteRenderbuffers(1, &_msaaColor);
    glDeleteRenderbuffers(1, &_msaaDepth);
    glDeleteFramebuffers(1, &_resolveFbo);
    glDeleteTextures(1, &_resolveColor);
    glDeleteRenderbuffers(1, &_resolveDepth);
    _msaaFbo = _msaaColor = _msaaDepth = _resolveFbo = _resolveColor = _resolveDepth = 0;
}

// Keeps the target while size and sample count are unchanged, else rebuilds it. With samples the
// scene is drawn into _msaaFbo and resolved into _resolveFbo; with 0 it goes into _resolveFbo
// directly, which then needs a depth buffer of its own.
void Renderer::EnsureTarget(int width, int height, int samples) {
    samples = std::min(samples, _maxSamples);
    // One sample is no multisampling, so 0 and 1 are the same setting and switching between them
    // rebuilds nothing.
    if (samples < 2) samples = 0;
    if (width == _targetWidth && height == _targetHeight && samples == _samples && _resolveFbo) return;
    DeleteTarget();
    _targetWidth = width;
    _targetHeight = height;
    _samples = samples;

    glGenFramebuffers(1, &_resolveFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _resolveFbo);
    // A texture, which the upscale samples.
    glGenTextures(1, &_resolveColor);
    glBindTexture(GL_TEXTURE_2D, _resolveColor);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height);
    gl::FilterAndClamp();
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _resolveColor, 0);
    if (_samples == 0) {
        glGenRenderbuffers(1, &_resolveDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, _resolveDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _resolveDepth);
        return;
    }
    glGenFramebuffers(1, &_msaaFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _msaaFbo);
    glGenRenderbuffers(1, &_msaaColor);
    glBindRenderbuffer(GL_RENDERBUFFER, _msaaColor);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, _samples, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _msaaColor);
    glGenRenderbuffers(1, &_msaaDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, _msaaDepth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, _samples, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _msaaDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Warning("Multisampled scene target unavailable; drawing without multisampling");
        // The call with 0 samples returns before this check, so it goes only one level deep. With
        // _maxSamples at 0, later frames are limited to 0 samples as well, match the plain target
        // and do not try or warn again.
        _targetWidth = 0;
        _maxSamples = 0;
        EnsureTarget(width, height, 0);
    }
}

// An instance count of 0 means an ordinary draw, counted as one copy. The statistics assume
// triangles: 36 indices in 10 instances add 120.
void Renderer::Draw(GLenum mode, GLsizei count, GLenum type, GLsizei instances) {
    if (instances > 0) {
        glDrawElementsInstanced(mode, count, type, nullptr, instances);
    } else {
        glDrawElements(mode, count, type, nullptr);
        instances = 1;
    }
    ++_stats.drawCalls;
    _stats.triangles += count / 3 * instances;
}

// Collects what the camera sees: culls by world bounds, picks a level of detail, and files opaque
// parts by slot and see-through ones in a list. It clears _instances and the ranges, so it must
// run before GatherCasters, which appends to them and also reads the _receiversBottom found here.
void Renderer::Gather(Scene& scene, const Camera& camera, const Matrix4& viewProjection,
                      const QualityBudget& q) {
    for (auto& b : _buckets) b.clear();
    _transparent.clear();
    _instances.clear();
    _opaqueRanges.clear();
    _transparentRanges.clear();
    _shadowRanges.clear();
    // Infinity stands for no opaque part in view, which GatherCasters tests with isfinite.
    _receiversBottom = std::numeric_limits<float>::infinity();
    RenderSet* set = RenderSet::Of(&scene);
    if (!set) return;
    const Frustum frustum = Frustum::FromMatrix(viewProjection);
    const Vector3 eye = camera.transform()->position();
    // Target pixels per metre at one metre from the eye.
    const float tanHalf = std::tan(math::Clamp(camera.fieldOfView, 1.0f, 179.0f) * 0.5f * math::Deg2Rad);
    // For 1080 rows and a field of view of 60 degrees this is 1080 / (2 * 0.577), about 935. A
    // part with scale 2 whose nearest point is 10 m away then gets 935 * 2 / 10 = 187 target
    // pixels per local unit.
    const float focal = static_cast<float>(_targetHeight) / (2.0f * tanHalf);
    // Keeps the division below finite when the eye is inside a part's bounding sphere, where the
    // distance would be zero or negative.
    const float nearest = std::max(camera.nearClipPlane, 1e-3f);
    for (MeshRenderer* r : set->meshRenderers) {
        if (!r->isActiveAndEnabled()) continue;
        const int shape = r->shape.empty() ? -1 : r->shapeId();
        if (!r->shape.empty() && shape < 0) continue;  // its shape is missing: nothing to draw
        Bounds b = r->worldBounds();
        if (!frustum.Intersects(b)) {
            ++_stats.culled;
            continue;
        }
        const Matrix4& model = r->transform()->localToWorldMatrix();
        Instance inst;
        // glm stores matrices by column, which is the layout that the attributes at locations 2 to
        // 5 read.
        std::memcpy(inst.model, &model[0][0], sizeof inst.model);
        Vector3 c = Linear(r->material.color), e = Linear(r->material.emissive);
        inst.color[0] = c.x;
        inst.color[1] = c.y;
        inst.color[2] = c.z;
        // The spare fourth floats carry alpha here and shininess in emissive, both held to 0..1.
        inst.color[3] = math::Clamp01(r->material.color.a);
        inst.emissive[0] = e.x;
        inst.emissive[1] = e.y;
        inst.emissive[2] = e.z;
        inst.emissive[3] = math::Clamp01(r->material.shininess);
        const PrimitiveType type = MeshOf(*r);
        int level = 0;
        if (q.detailPixels > 0.0f) {
            // The nearest point of the part decides: a big thing close by keeps its finest mesh.
            const float distance =
                std::max(nearest, glm::length(b.center() - eye) - glm::length(b.extents()));
            const float unitsToPixels = MaxAxisScale(model) * focal / distance;
            level = shape >= 0 ? Shapes::DetailLevel(shape, unitsToPixels, q.detailPixels)
                               : DetailLevel(type, unitsToPixels, q.detailPixels);
        }
        if (shape >= 0) EnsureShape(shape);
        const int slot = shape >= 0 ? ShapeSlot(shape, level) : Slot(type, level);
        // An alpha of 0.9995 is still drawn as opaque. A translucent shape goes to the see-through
        // list whatever its material's alpha.
        if (inst.color[3] < 0.999f || (shape >= 0 && Shapes::Info(shape).translucent)) {
            _transparent.push_back(
                {math::SqrMagnitude(b.center() - eye), static_cast<int>(_transparent.size()), slot, inst});
        } else {
            // Near small things first and the far sides of big ones last, so the depth test spares
            // the shading of what they hide (the ground and the paths most of all).
            const float key = glm::length(b.center() - eye) + glm::length(b.extents());
            // A crate 10 m off with extents of length 0.5 gets 10.5, while a ground slab centred 5
            // m away with extents of length 50 gets 55 and sorts after it.
            _buckets[static_cast<size_t>(slot)].push_back({key, inst});
            // The lowest point of the opaque parts limits how far down a caster's shadow has to be
            // followed.
            _receiversBottom = std::min(_receiversBottom, b.min.y);
        }
        ++_stats.instances;
    }
    // Opaque instances are laid out first, then the see-through ones, then any shadow casters. A
    // range stays valid because _instances only grows until the next Gather.
    FlushBuckets(_opaqueRanges);
    // See-through things are drawn far to near; neighbours with the same mesh still share a draw.
    // Ties keep the order they were enabled in (std::stable_sort would allocate a buffer every frame).
    std::sort(_transparent.begin(), _transparent.end(), [](const SeeThrough& a, const SeeThrough& b) {
        return a.distance != b.distance ? a.distance > b.distance : a.order < b.order;
    });
    for (const SeeThrough& item : _transparent) {
        // A new range starts when the mesh changes or the current range is full. Slots 5, 5, 9, 5
        // give ranges of 2, 1 and 1: the last 5 cannot join the first two without breaking the
        // far-to-near order.
        if (_transparentRanges.empty() || _transparentRanges.back().mesh != item.slot ||
            _transparentRanges.back().count >= static_cast<size_t>(kMaxInstancesPerDraw))
            _transparentRanges.push_back({item.slot, _instances.size(), 0});
        _instances.push_back(item.instance);
        ++_transparentRanges.back().count;
    }
}

// Fits an orthographic light view around the part of the camera's view within the shadow distance.
// Returns false, which turns shadows off for the frame, when the light has no usable direction,
// the map has no size or the range is empty. On success it sets the matrices and the texel size
// that later steps read.
bool Renderer::PrepareShadows(const Camera& camera, const Light& light, float distance, int mapSize) {
    const Transform* lt = light.transform();
    Vector3 dir = math::Normalized(lt->forward());
    // A unit vector has a squared length of 1, so less than 0.5 means there was no direction to
    // normalise.
    if (math::SqrMagnitude(dir) < 0.5f || mapSize <= 0) return false;
    const float nearD = camera.nearClipPlane;
    const float farD = std::min(camera.farClipPlane, distance);
    if (farD <= nearD) return false;
    const Transform* ct = camera.transform();
    const Vector3 pos = ct->position(), fwd = ct->forward(), right = ct->right(), up = ct->up();
    const float t = std::tan(math::Clamp(camera.fieldOfView, 1.0f, 179.0f) * 0.5f * math::Deg2Rad);
    const float aspect = camera.aspect();
    Vector3 corners[8];
    int k = 0;
    for (float d : {nearD, farD})
        for (float sy : {-1.0f, 1.0f})
            for (float sx : {-1.0f, 1.0f})
                corners[k++] = pos + fwd * d + right * (sx * d * t * aspect) + up * (sy * d * t);
    Vector3 centre(0.0f);
    // The mean of the eight corners. A sphere around it keeps its size as the camera turns, so the
    // texel size does not depend on where the camera looks.
    for (auto& c : corners) centre += c * 0.125f;
    float radius = 0;
    for (auto& c : corners) radius = std::max(radius, glm::length(c - centre));
    // Whole metres and texel-sized steps keep the shadow edges from crawling as the camera moves.
    radius = std::ceil(radius);
    // A light shining almost straight up or down is nearly parallel to the y axis, and lookAt
    // cannot build its axes from two parallel vectors, so z takes over.
    const Vector3 upHint = std::fabs(dir.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
    const Matrix4 rotation = glm::lookAtLH(Vector3(0.0f), dir, upHint);
    // A radius of 32 m on a 2048 map gives 64 / 2048 = 0.03125 m per texel.
    const float texel = 2.0f * radius / static_cast<float>(mapSize);
    // The centre is snapped in light space, where the map's columns and rows run along x and y,
    // and then turned back into world space. Its depth is left alone, as that does not shift
    // texels.
    Vector3 lc = Vector3(rotation * Vector4(centre, 1.0f));
    lc.x = std::floor(lc.x / texel) * texel;
    lc.y = std::floor(lc.y / texel) * texel;
    centre = Vector3(glm::inverse(rotation) * Vector4(lc, 1.0f));
    // The light's eye sits beyond the sphere by the caster reach, so things between the sun and
    // the view are still caught. The far plane at 2 * radius + reach then touches the far side of
    // the sphere.
    const Matrix4 view = glm::lookAtLH(centre - dir * (radius + kShadowCasterReach), centre, upHint);
    const Matrix4 proj =
        glm::orthoLH_NO(-radius, radius, -radius, radius, 0.0f, 2.0f * radius + kShadowCasterReach);
    _lightViewProjection = proj * view;
    // Maps clip coordinates from -1..1 to the 0..1 of texture coordinates and depth: the scale
    // applies first and turns -1 into -0.5, the shift then makes it 0.
    const Matrix4 bias =
        glm::translate(Matrix4(1.0f), Vector3(0.5f)) * glm::scale(Matrix4(1.0f), Vector3(0.5f));
    _shadowMatrix = bias * _lightViewProjection;
    _shadowTexel = texel;
    return true;
}

// Fills the buckets again, this time for the shadow map. It relies on Gather having run and
// flushed, and on PrepareShadows for _lightViewProjection and _shadowTexel. A part outside the
// camera's view may still be taken, since its shadow can fall into it.
void Renderer::GatherCasters(Scene& scene, const Camera& camera, const Matrix4& viewProjection,
                             const Light& light, float distance, const QualityBudget& q) {
    RenderSet* set = RenderSet::Of(&scene);
    if (!set) return;
    const Frustum lightView = Frustum::FromMatrix(_lightViewProjection);
    // Where shadows can be seen: the view, out to the shadow distance.
    const Transform* ct = camera.transform();
    const Vector3 fwd = math::Normalized(ct->forward());
    // The plane's value at a point is the shadow distance minus how far the point lies ahead of
    // the camera, so it turns negative beyond that distance.
    const Frustum receivers = Frustum::FromMatrix(viewProjection)
                                  .WithFarPlane(Vector4(-fwd, glm::dot(fwd, ct->position()) + distance));
    const Vector3 dir = math::Normalized(light.transform()->forward());
    const bool anyReceivers = std::isfinite(_receiversBottom);
    for (auto& b : _buckets) b.clear();
    for (MeshRenderer* r : set->meshRenderers) {
        if (!r->castShadows || !r->isActiveAndEnabled() || r->material.color.a < 0.999f) continue;
        const int shape = r->shape.empty() ? -1 : r->shapeId();
        if (!r->shape.empty() && (shape < 0 || Shapes::Info(shape).translucent)) continue;
        const Bounds b = r->worldBounds();
        const Vector3 size = b.max - b.min;
        // The longest side decides, so a tall thin pole still casts a shadow.
        if (std::max({size.x, size.y, size.z}) < q.minShadowCasterSize) {
            ++_stats.smallCasters;
            continue;
        }
        if (!lightView.Intersects(b)) continue;
        if (q.cullCastersToView) {
            // The shadow runs from the part along the light down to the lowest thing drawn; the box
            // around that sweep must reach into the view.
            float reach = kShadowCasterReach;
            // With the part's top 3 m above the lowest receiver and dir.y = -0.6, the sweep is 3 /
            // 0.6 = 5 m. Light that is nearly level or points upward keeps the full reach, as
            // dividing by such a dir.y would give a huge or negative length.
            if (dir.y < -0.05f) reach = std::clamp((b.max.y - _receiversBottom) / -dir.y, 0.0f, reach);
            const Vector3 shift = dir * reach;
            const Bounds swept{glm::min(b.min, b.min + shift), glm::max(b.max, b.max + shift)};
            // With no opaque part in view, a caster that gets this far is dropped whatever its
            // sweep.
            if (!anyReceivers || !receivers.Intersects(swept)) {
                ++_stats.castersOutOfView;
                continue;
            }
        }
        const Matrix4& model = r->transform()->localToWorldMatrix();
        Instance inst;
        std::memcpy(inst.model, &model[0][0], sizeof inst.model);
        // Zeroed rather than left undefined, since the whole struct is uploaded.
        std::memset(inst.color, 0, sizeof inst.color);
        std::memset(inst.emissive, 0, sizeof inst.emissive);
        const PrimitiveType type = MeshOf(*r);
        // Never the finest mesh: the map's filter blurs an edge over a couple of texels, more than a facet.
        int level = 0;
        if (q.coarseShadowMeshes && _shadowTexel > 0) {
            // The same choice of level as for the view, but measured in shadow map texels with an
            // error of 2 allowed. The light view has no perspective, so distance plays no part.
            const float unitsToTexels = MaxAxisScale(model) / _shadowTexel;
            level = std::max(1, shape >= 0 ? Shapes::DetailLevel(shape, unitsToTexels, 2.0f)
                                           : DetailLevel(type, unitsToTexels, 2.0f));
        }
        int slot;
        if (shape >= 0) {
            EnsureShape(shape);
            slot = ShapeSlot(shape, level);
        } else {
            if (!HasOwnMesh(type, level)) level = 0;  // boxes and planes have one mesh for every level
            slot = Slot(type, level);
        }
        // The keys are equal in this pass, so FlushBuckets orders the meshes by slot rank alone.
        _buckets[static_cast<size_t>(slot)].push_back({0.0f, inst});
        ++_stats.shadowCasters;
    }
    FlushBuckets(_shadowRanges);
}

// Empties the buckets into _instances, each mesh's instances side by side, and appends a range for
// each draw. Clearing a bucket keeps its capacity, so later frames reuse the memory.
void Renderer::FlushBuckets(std::vector<Range>& ranges) {
    // Meshes in the order of their nearest instance, so that the big things that most others stand in
    // front of (the ground grid, walls: their keys count their size) come last. On ties, boxes last.
    const int slots = static_cast<int>(_buckets.size());
    _bucketOrder.clear();
    for (int k = 0; k < slots; ++k) {
        // Starts after the first kDetailLevels slots, which are Box's, and wraps round to them at
        // the end; rank below is the inverse. With 28 slots, slot 4 has rank 0 and slot 0 has rank
        // 24.
        const int m = (k + kDetailLevels) % slots;
        auto& bucket = _buckets[static_cast<size_t>(m)];
        if (bucket.empty()) continue;
        // Sorting here puts the nearest instance at the front, whose key then decides the order of
        // the meshes.
        std::sort(bucket.begin(), bucket.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
        _bucketOrder.push_back(m);
    }
    auto rank = [&](int m) { return (m - kDetailLevels + slots) % slots; };
    std::sort(_bucketOrder.begin(), _bucketOrder.end(), [&](int a, int b) {
        const float ka = _buckets[static_cast<size_t>(a)].front().key;
        const float kb = _buckets[static_cast<size_t>(b)].front().key;
        return ka != kb ? ka < kb : rank(a) < rank(b);
    });
    for (const int m : _bucketOrder) {
        auto& bucket = _buckets[static_cast<size_t>(m)];
        // Splits a bucket that is too long for one draw: one instance over kMaxInstancesPerDraw
        // gives a full range and a second range of 1.
        for (size_t i = 0; i < bucket.size(); i += kMaxInstancesPerDraw) {
            size_t n = std::min(bucket.size() - i, static_cast<size_t>(kMaxInstancesPerDraw));
            ranges.push_back({m, _instances.size(), n});
            for (size_t j = i; j < i + n; ++j) _instances.push_back(bucket[j].instance);
        }
        bucket.clear();
    }
}

// Rebuilds the opaque and shadow batches from the ranges and _instances, which keep their content
// until the next Gather; see-through ranges are left out. Slot 9 decodes as type 9 / 4 = 2, a
// Capsule, at level 9 % 4 = 1.
void Renderer::LastFrameBatches(std::vector<DrawnBatch>& out) const {
    out.clear();
    auto add = [&](const std::vector<Range>& ranges, bool shadow) {
        for (const Range& r : ranges) {
            DrawnBatch batch;
            if (r.mesh < kPrimitiveSlots)
                batch.type = static_cast<PrimitiveType>(r.mesh / kDetailLevels);
            else
                batch.shape = (r.mesh - kPrimitiveSlots) / kDetailLevels;
            batch.level = r.mesh % kDetailLevels;
            batch.shadowPass = shadow;
            for (size_t i = r.first; i < r.first + r.count; ++i) {
                Matrix4 m;
                std::memcpy(&m[0][0], _instances[i].model, sizeof _instances[i].model);
                batch.models.push_back(m);
            }
            out.push_back(std::move(batch));
        }
    };
    add(_opaqueRanges, false);
    add(_shadowRanges, true);
}

// Issues one instanced draw per range. The caller chooses the program, framebuffer, depth and
// blend state, and must have uploaded _instances beforehand.
void Renderer::DrawInstances(const std::vector<Range>& ranges) {
    for (const Range& r : ranges) {
        const GpuMesh& m = _meshes[static_cast<size_t>(r.mesh)];
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer);
        // OpenGL ES 3.0 has no draw with a base instance, so a range is selected by moving the
        // attribute pointers to its first instance. The matrix columns sit 16 bytes apart:
        // location 4 reads 32 bytes in.
        const size_t base = r.first * sizeof(Instance);
        for (GLuint loc = 2; loc <= 5; ++loc)
            glVertexAttribPointer(loc, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<void*>(base + offsetof(Instance, model) + (loc - 2) * 16));
        glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(base + offsetof(Instance, color)));
        glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(base + offsetof(Instance, emissive)));
        Draw(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, static_cast<GLsizei>(r.count));
    }
    glBindVertexArray(0);
}

// Draws the sky and its clouds with one triangle. It leaves its own program, depth function, depth
// mask and culling state behind, which the caller has to reset before it draws meshes.
void Renderer::DrawSky(const Environment& env, const Matrix4& viewProjection, const Vector3& sunDirection,
                       const Vector3& sunColor) {
    // The triangle lies on the far plane: the depth test keeps it behind whatever was drawn.
    glEnable(GL_DEPTH_TEST);
    // The far plane has depth 1, the value the buffer is cleared to, so GL_LESS would reject the
    // sky everywhere.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    const float coverage = std::clamp(env.cloudCoverage, 0.0f, 1.0f);
    // A clear sky takes the variant with 0 octaves, whatever the quality level allows.
    const int octaves =
        coverage > 0.0f ? std::clamp(QualitySettings::current().skyCloudOctaves, 0, kSkyVariants - 1) : 0;
    const SkyProgram& sky = Sky(octaves);
    glUseProgram(sky.program);
    gl::SetMatrix(sky.inverseViewProjection, glm::inverse(viewProjection));
    gl::SetVec3(sky.top, Linear(env.skyTop));
    gl::SetVec3(sky.horizon, Linear(env.skyHorizon));
    gl::SetVec3(sky.ground, Linear(env.skyGround));
    gl::SetVec3(sky.sunDirection, sunDirection);
    gl::SetVec3(sky.sunColor, sunColor);
    // The drift wraps at the noise's 64-cell period on each axis: seamless, and small enough for float
    // precision after hours of play. Game time, so the clouds stop with a pause.
    const double drift = Time::timeAsDouble() * static_cast<double>(env.cloudSpeed * env.cloudScale);
    // The angle runs clockwise from +z, so the sine goes with x and the cosine with z. At speed
    // 0.01 and scale 1.2 the drift is 0.012 cells a second: two hours make 86.4 cells, which a
    // wind at 90 degrees wraps to 22.4 on x.
    const double wind = static_cast<double>(glm::radians(env.cloudDirection));
    gl::SetVec4(sky.clouds, Vector4(coverage, static_cast<float>(octaves),
                                    static_cast<float>(std::fmod(drift * std::sin(wind), 64.0)),
                                    static_cast<float>(std::fmod(drift * std::cos(wind), 64.0))));
    gl::SetVec3(sky.cloudColor, Linear(env.cloudColor));
    glUniform1f(sky.cloudScale, env.cloudScale);
    glBindVertexArray(_skyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // Counted by hand, because Draw handles indexed geometry only.
    ++_stats.drawCalls;
    ++_stats.triangles;
    glBindVertexArray(0);
}

// Sends the whole atlas when its pixels have changed since the last upload. It binds the texture
// on whichever unit is active at the time.
void Renderer::UploadAtlas() {
    if (!_font.dirty()) return;
    glBindTexture(GL_TEXTURE_2D, _atlasTexture);
    // The rows are packed bytes without padding; GL's default alignment of 4 would misread them at
    // a width that is not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, FontAtlas::kAtlasSize, FontAtlas::kAtlasSize, GL_RED,
                    GL_UNSIGNED_BYTE, _font.pixels().data());
    _font.ClearDirty();
}

// Draws canvas geometry with the camera's matrix for the world or a pixel projection for the
// screen. Blending and culling are set here, while the depth state is left to the caller. The
// atlas goes up first, so that new glyphs are in the texture before they are sampled.
void Renderer::DrawUi(const UiGeometry& geometry, const Matrix4& matrix) {
    if (geometry.empty()) return;
    UploadAtlas();
    glUseProgram(_programs.ui);
    gl::SetMatrix(_uiMatrix, matrix);
    glUniform1i(_uiAtlas, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _atlasTexture);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    // Must be bound before the index upload below: GL_ELEMENT_ARRAY_BUFFER means the index buffer
    // recorded in the bound vertex array.
    glBindVertexArray(_uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, _uiVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(geometry.vertices.size() * sizeof(UiVertex)),
                 geometry.vertices.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(geometry.indices.size() * sizeof(uint32_t)),
                 geometry.indices.data(), GL_STREAM_DRAW);
    Draw(GL_TRIANGLES, static_cast<GLsizei>(geometry.indices.size()), GL_UNSIGNED_INT, 0);
    glBindVertexArray(0);
}

// Loads the variant's values for the frame. Uniforms belong to the program, so they survive the
// sky's program in between, and the transparent pass needs no second call.
void Renderer::SetLitUniforms(const LitProgram& lit, const Environment& env, const Camera& camera,
                              const Matrix4& viewProjection, const Vector3& sunDirection,
                              const Vector3& sunColor, float shadowStrength, int targetWidth,
                              int targetHeight) {
    glUseProgram(lit.program);
    gl::SetMatrix(lit.viewProjection, viewProjection);
    gl::SetMatrix(lit.shadowMatrix, _shadowMatrix);
    // _shadowTexel is in metres, so the offset is one and a half shadow texels in world units and
    // grows with the area that the map covers.
    if (lit.normalOffset >= 0) glUniform1f(lit.normalOffset, _shadowTexel * 1.5f);
    gl::SetVec3(lit.sunDirection, sunDirection);
    gl::SetVec3(lit.sunColor, sunColor);
    gl::SetVec3(lit.ambientSky, Linear(env.ambientSky) * env.ambientIntensity);
    gl::SetVec3(lit.ambientGround, Linear(env.ambientGround) * env.ambientIntensity);
    gl::SetVec3(lit.cameraPosition, camera.transform()->position());
    gl::SetVec3(lit.fogColor, Linear(env.skyHorizon));
    // The shader gets the start and the inverse of the range: 40 to 160 m gives 1 / 120. The lower
    // limit keeps the division finite when fogEnd is not beyond fogStart.
    const float fogRange = std::max(0.01f, env.fogEnd - env.fogStart);
    gl::SetVec3(lit.fog, Vector3(env.fogStart, 1.0f / fogRange, env.fog ? 1.0f : 0.0f));
    if (lit.fogRay >= 0) {
        // The same field of view and aspect as the camera's projection.
        const float ty = std::tan(math::Clamp(camera.fieldOfView, 0.01f, 179.0f) * 0.5f * math::Deg2Rad);
        const float tx = ty * camera.aspect();
        // A scale and an offset that turn a pixel position into a point on the view plane at
        // distance 1: x = 0 gives -tx, the middle of the target 0 and its right edge +tx.
        glUniform4f(lit.fogRay, 2.0f * tx / static_cast<float>(std::max(1, targetWidth)),
                    2.0f * ty / static_cast<float>(std::max(1, targetHeight)), -tx, -ty);
    }
    if (lit.shadowMap >= 0) glUniform1i(lit.shadowMap, 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, _shadowTexture);
    // Unit 0 is made active again so that later binds, such as the atlas upload, do not replace
    // the shadow map on unit 1.
    glActiveTexture(GL_TEXTURE0);
    // The texel in texture coordinates this time, 1 / 2048 for a 2048 map, where _shadowTexel is
    // in metres.
    const float texel = _shadowMapSize > 0 ? 1.0f / static_cast<float>(_shadowMapSize) : 0.0f;
    if (lit.shadowTexel >= 0) glUniform2f(lit.shadowTexel, texel, texel);
    if (lit.shadowStrength >= 0) glUniform1f(lit.shadowStrength, shadowStrength);
}

// Adds the time since the previous mark to a pass, or only restarts the clock when given null.
// glFinish makes the GPU's work count towards the pass that issued it, but it stalls, so nothing
// happens unless _timePasses is set.
void Renderer::Mark(double* pass) {
    if (!_timePasses) return;
    glFinish();
    const double now =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (pass) *pass += now - _lastMark;
    _lastMark = now;
}

// Draws one frame and leaves it in the window's framebuffer. Without a camera there is still a
// sky, and the screen canvases and the overlay are painted if there is a scene or an overlay to
// paint.
void Renderer::Render(Scene* scene, int windowWidth, int windowHeight, ScreenOverlay* overlay) {
    // The passes add to these, prepare three times over, so they start from zero each frame.
    _stats = {};
    _passTimes = {};
    Mark(nullptr);
    windowWidth = std::max(1, windowWidth);
    windowHeight = std::max(1, windowHeight);
    const QualityBudget& q = QualitySettings::current();
    const int fps = Application::targetFrameRate();
    // A target of 60 frames makes the budget 1 / 60 s. Without a target the budget is 0, which
    // leaves the scale where it stands, within the level's limits.
    _dynamic.Update(Time::unscaledDeltaTime(), fps > 0 ? 1.0f / static_cast<float>(fps) : 0.0f,
                    q.minDynamicScale);
    const TargetSize size = CappedTargetSize(Screen::renderWidth(), Screen::renderHeight(), windowWidth,
                                             Screen::pixelsPerPoint(), q, _dynamic.scale());
    const int rw = std::min(size.width, kMaxTargetSide);
    const int rh = std::min(size.height, kMaxTargetSide);
    // Must come before _samples is read below, as it may lower the sample count.
    EnsureTarget(rw, rh, q.msaaSamples);

    // Clears and blits obey the scissor rectangle, so a test left on would cut the frame short.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glFrontFace(GL_CW);  // our meshes wind outward-facing; the left-handed view shows them clockwise
    const GLuint sceneFbo = _samples ? _msaaFbo : _resolveFbo;
    Camera* camera = scene ? Camera::MainOf(scene) : nullptr;
    Light* light = scene ? Light::MainOf(scene) : nullptr;
    const Environment& env = RenderSettings::Of(scene);
    Vector3 sunDirection = math::Normalized(Vector3(0.35f, 0.8f, -0.45f));
    Vector3 sunColor(0.0f);
    if (light) {
        // Points towards the sun, against the way its light travels. Without a light the fixed
        // direction above stays and the sun's colour is black.
        sunDirection = -math::Normalized(light->transform()->forward());
        sunColor = Linear(light->color) * std::max(0.0f, light->intensity);
    }

    Matrix4 viewProjection(1.0f);
    if (camera) {
        viewProjection = camera->projectionMatrix() * camera->worldToCameraMatrix();
        Gather(*scene, *camera, viewProjection, q);
        const float shadowDistance = light ? std::min(light->shadowDistance, q.shadowDistance) : 0.0f;
        // The order of the tests counts: the map is made or resized only once shadows are wanted,
        // and PrepareShadows needs its final size to work out the texel.
        _shadowsOn = q.shadows && light && light->shadows && light->shadowStrength > 0 &&
                     EnsureShadowMap(q.shadowMapSize) && _shadowMapSize > 0 &&
                     PrepareShadows(*camera, *light, shadowDistance, _shadowMapSize);
        if (_shadowsOn) GatherCasters(*scene, *camera, viewProjection, *light, shadowDistance, q);

        // The instances of the opaque, transparent and shadow passes go up together, before the
        // first of them draws.
        glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer);
        const size_t bytes = _instances.size() * sizeof(Instance);
        if (bytes > _instanceCapacity) {
            // Grows to at least one and a half times the old size, so a slowly growing scene does
            // not change the buffer's size each frame.
            _instanceCapacity = std::max(bytes, _instanceCapacity * 3 / 2);
        }
        if (_instanceCapacity > 0) {
            // Orphaning the buffer each frame lets the driver keep drawing from last frame's copy.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_instanceCapacity), nullptr,
                         GL_STREAM_DRAW);
            if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), _instances.data());
        }

        Mark(&_passTimes.prepare);
        if (_shadowsOn) {
            glBindFramebuffer(GL_FRAMEBUFFER, _shadowFbo);
            glViewport(0, 0, _shadowMapSize, _shadowMapSize);
            // glClear leaves depth alone while depth writes are off, so the mask has to be on
            // first.
            glDepthMask(GL_TRUE);
            glClear(GL_DEPTH_BUFFER_BIT);
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LESS);
            glDisable(GL_CULL_FACE);  // flat pieces (planes) cast from both sides
            glDisable(GL_BLEND);
            glEnable(GL_POLYGON_OFFSET_FILL);
            // Pushes the stored depth a little away from the light, more so on steep slopes, which
            // keeps lit surfaces from shadowing themselves.
            glPolygonOffset(1.5f, 3.0f);
            glUseProgram(_programs.shadow);
            gl::SetMatrix(_shadowViewProjection, _lightViewProjection);
            // The triangle count is shared by the passes, so the shadow pass's part is taken as a
            // difference.
            const int before = _stats.triangles;
            DrawInstances(_shadowRanges);
            _stats.shadowTriangles = _stats.triangles - before;
            _stats.shadowMapSize = _shadowMapSize;
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
        Mark(&_passTimes.shadowMap);
    }
    // No shadows at this level: the map's memory goes too.
    if (!q.shadows) EnsureShadowMap(0);

    // The canvases' geometry is CPU work alone: the world's is built while the GPU draws the shadow map,
    // before the first lit draw has to wait for the map; the screen's while it draws the scene.
    if (_shadowsOn) glFlush();
    // World canvases gather in _ui and the screen's in _screenUi, so the two can be filled and
    // drawn at different points of the frame.
    _ui.Clear();
    if (camera) {
        _painter->PaintLines(*scene, *camera, _ui);
        _painter->PaintWorld(*scene, *camera, _ui);
    }
    Mark(&_passTimes.prepare);

    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glViewport(0, 0, rw, rh);
    glDepthMask(GL_TRUE);
    // The sky covers every pixel nothing else does, so the colour is not cleared, only declared
    // undefined: a software GPU does not fill it and a tiled one does not load it.
    const GLenum colour = GL_COLOR_ATTACHMENT0;
    glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, &colour);
    glClear(GL_DEPTH_BUFFER_BIT);
    if (!camera) {
        // No camera: a level view of the sky, so the window is never a black hole.
        Matrix4 level = glm::perspectiveLH_NO(60.0f * math::Deg2Rad,
                                              static_cast<float>(windowWidth) / windowHeight, 0.1f, 10.0f);
        DrawSky(env, level, sunDirection, sunColor);
    }

    if (camera) {
        const float strength = _shadowsOn ? math::Clamp01(light->shadowStrength) : 0.0f;
        // Shadows that are on take at least 1 tap, even where the quality level says 0; a strength
        // of 0 picks the variant with no shadow taps.
        const LitProgram& lit =
            Lit(LitVariant(strength > 0.0f ? std::max(1, q.shadowFilterTaps) : 0, env.fog, q.pixelLighting));
        SetLitUniforms(lit, env, *camera, viewProjection, sunDirection, sunColor, strength, rw, rh);

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glDisable(GL_BLEND);
        DrawInstances(_opaqueRanges);
        Mark(&_passTimes.opaque);
        // The sky after the opaque things, at the far plane: only the pixels they left uncovered pay for
        // its gradient and clouds. See-through things blend over it afterwards.
        DrawSky(env, viewProjection, sunDirection, sunColor);
        Mark(&_passTimes.sky);
        glUseProgram(lit.program);
        glDepthFunc(GL_LESS);
        glEnable(GL_CULL_FACE);

        if (!_transparentRanges.empty()) {
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            // See-through things test against the opaque depth but do not write their own. They
            // are sorted by centre only, so where they overlap one could otherwise cut a hole in
            // another.
            glDepthMask(GL_FALSE);
            DrawInstances(_transparentRanges);
        }

        const ParticleDraw::Drawn fx = _particles.Draw(*scene, *camera, viewProjection);
        _stats.drawCalls += fx.draws;
        // Each particle is a quad of two triangles. ParticleDraw keeps its own counts, so they are
        // added here.
        _stats.triangles += 2 * fx.particles;
        _stats.particleDraws = fx.draws;
        _stats.particles = fx.particles;
        Mark(&_passTimes.transparent);

        glEnable(GL_DEPTH_TEST);
        // World canvases are hidden by nearer opaque meshes; GL_LEQUAL lets one at exactly a
        // surface's depth still show.
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        DrawUi(_ui, viewProjection);
        glDepthMask(GL_TRUE);
        glDisable(GL_DEPTH_TEST);
        Mark(&_passTimes.worldUi);
    }
    // A software GPU only starts on what it was given at a flush: it draws the scene while the screen's
    // canvases are laid out, instead of after.
    glFlush();
    _screenUi.Clear();
    if (scene) _painter->PaintScreen(*scene, _screenUi);
    if (overlay) overlay->Paint(windowWidth, windowHeight, _font, _screenUi);
    Mark(&_passTimes.prepare);

    if (_samples) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, _msaaFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _resolveFbo);
        // Resolving a multisampled buffer in OpenGL ES needs equal rectangles and formats, so the
        // scaling to the window is left to the upscale pass.
        glBlitFramebuffer(0, 0, rw, rh, 0, 0, rw, rh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        const GLenum resolved[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT};
        // The samples are no longer needed once resolved; saying so spares a tiled GPU from
        // writing them to memory.
        glInvalidateFramebuffer(GL_READ_FRAMEBUFFER, 2, resolved);
    }
    if (!_samples) {
        glBindFramebuffer(GL_FRAMEBUFFER, _resolveFbo);
        // The upscale reads only colour, so the depth is given up and the colour attachment kept.
        const GLenum depth = GL_DEPTH_ATTACHMENT;
        glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, &depth);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, windowWidth, windowHeight);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(_programs.upscale);
    glUniform1i(_upscaleScene, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _resolveColor);
    glBindVertexArray(_skyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    Mark(&_passTimes.upscale);

    // Over the upscaled scene, in the window's framebuffer the upscale left bound.
    DrawUi(_screenUi, glm::ortho(0.0f, static_cast<float>(windowWidth), 0.0f,
                                 static_cast<float>(windowHeight), -1.0f, 1.0f));
    Mark(&_passTimes.screenUi);
}

// Copies the window's framebuffer into an image, waiting for the GPU to finish it. Call it after
// Render and before the buffers are swapped, as the content may be undefined after that.
Image8 Renderer::ReadPixels(int windowWidth, int windowHeight) const {
    Image8 image;
    image.width = std::max(1, windowWidth);
    image.height = std::max(1, windowHeight);
    std::vector<uint8_t> raw(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    // GL counts rows from the bottom; images are stored from the top.
    image.rgba.resize(raw.size());
    const size_t row = static_cast<size_t>(image.width) * 4;
    // In an image 3 rows high, row 0 comes from GL's row 2 and row 2 from GL's row 0.
    for (int y = 0; y < image.height; ++y)
        std::memcpy(image.rgba.data() + static_cast<size_t>(y) * row,
                    raw.data() + static_cast<size_t>(image.height - 1 - y) * row, row);
    return image;
}

}  // namespace engine
