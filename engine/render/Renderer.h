#pragma once
// Draws a scene with GLES 3.0: the sun's shadow map, the sky, every MeshRenderer lit and instanced by mesh
// and level of detail, line renderers and world-space canvases into an offscreen target of the render
// resolution (Screen::renderWidth/Height within the quality budget's caps and dynamic resolution,
// multisampled as the budget says), scaled to the window; then the screen canvases on top at the window's
// own resolution, so text stays sharp when the scene is drawn smaller. QualitySettings::current() is read
// every frame: shadow distance, map size and filter, which parts cast, multisampling, detail.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/QualitySettings.h"
#include "engine/core/Screen.h"
#include "engine/render/CanvasPainter.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/Gl.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleDraw.h"
#include "engine/render/RenderScale.h"
#include "engine/render/Screenshot.h"
#include "engine/render/UiGeometry.h"

namespace engine {

class Scene;
class MeshRenderer;
class Camera;
class Light;
struct Environment;

// Drawn over everything, outside the scene (the front-end's pause panel): it shows while the scene is paused.
class ScreenOverlay {
public:
    virtual ~ScreenOverlay() = default;
    // Window pixels, origin bottom-left.
    virtual void Paint(int windowWidth, int windowHeight, FontAtlas& font, UiGeometry& out) = 0;
};

struct RenderStats {
    int drawCalls = 0;
    int triangles = 0;        // every pass
    int shadowTriangles = 0;  // of those, the shadow map's
    int instances = 0;        // mesh renderers drawn in the main pass
    int culled = 0;           // mesh renderers outside the view
    int shadowCasters = 0;
    int smallCasters = 0;      // parts below the budget's caster size, left out of the shadow map
    int castersOutOfView = 0;  // casters whose shadow could not fall inside the view
    int shadowMapSize = 0;     // 0: no shadow map this frame
    int particleDraws = 0;     // of drawCalls, the particles': one per kind in view
    int particles = 0;
};

// Seconds each pass of a frame took, when timed: the GPU is finished after each, so they add up to more
// than an untimed frame (where the passes overlap the CPU's work). For finding where the time goes.
struct PassTimes {
    double prepare = 0;  // gathering, the instance upload and the canvases' geometry
    double shadowMap = 0;
    double opaque = 0;
    double sky = 0;
    double transparent = 0;  // see-through parts and particles
    double worldUi = 0;      // world canvases and lines
    double upscale = 0;      // the resolve (if multisampled) and the copy to the window
    double screenUi = 0;
};

// One batch of the last frame (main pass or shadow map): a mesh and where its instances stood.
struct DrawnBatch {
    PrimitiveType type = PrimitiveType::Box;  // when shape is -1
    int shape = -1;                           // an id in Shapes
    int level = 0;
    bool shadowPass = false;
    std::vector<Matrix4> models;
};

class Renderer {
public:
    // Needs a current GLES 3.0 context and the bytes of a TrueType font. Null with *error set on failure.
    static std::unique_ptr<Renderer> Create(std::string fontBytes, std::string* error);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // One frame into the window's framebuffer (drawable pixels). scene may be null (sky only).
    void Render(Scene* scene, int windowWidth, int windowHeight, ScreenOverlay* overlay = nullptr);
    // The window's pixels as last drawn (call before the swap).
    Image8 ReadPixels(int windowWidth, int windowHeight) const;

    const RenderStats& stats() const { return _stats; }
    // Times each pass of the following frames into passTimes(), finishing the GPU after each.
    void TimePasses(bool on) { _timePasses = on; }
    const PassTimes& passTimes() const { return _passTimes; }
    int sceneTargetWidth() const { return _targetWidth; }
    int sceneTargetHeight() const { return _targetHeight; }
    int samples() const { return _samples; }
    float dynamicScale() const { return _dynamic.scale(); }
    FontAtlas& font() { return _font; }
    // The last frame's opaque and shadow batches with their instances' matrices (allocates: for comparisons).
    void LastFrameBatches(std::vector<DrawnBatch>& out) const;

    // Instanced batches are split at this many instances.
    static constexpr int kMaxInstancesPerDraw = 4096;

private:
    Renderer() = default;
    bool Init(std::string fontBytes, std::string* error);

    struct Instance {
        float model[16];
        float color[4];
        float emissive[4];  // rgb + shininess
    };
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
    };
    struct Range {
        int mesh;
        size_t first, count;  // into _instances
    };
    struct Programs {
        GLuint shadow = 0, ui = 0, upscale = 0;
    };

    // Mesh slots: the primitives' levels first, then each shape's levels by its id in Shapes.
    static constexpr int kPrimitiveSlots = static_cast<int>(PrimitiveType::Count) * kDetailLevels;
    static int Slot(PrimitiveType type, int level) { return static_cast<int>(type) * kDetailLevels + level; }
    static int ShapeSlot(int shape, int level) { return kPrimitiveSlots + shape * kDetailLevels + level; }
    void Upload(const MeshData& data, GpuMesh& m);
    // Uploads a shape's levels the first time it is drawn (the slot tables grow then, and only then).
    void EnsureShape(int shape);

    void EnsureTarget(int width, int height, int samples);
    void DeleteTarget();             // the off-screen target's framebuffers and buffers
    bool EnsureShadowMap(int size);  // size 0 frees it
    void Gather(Scene& scene, const Camera& camera, const Matrix4& viewProjection, const QualityBudget& q);
    bool PrepareShadows(const Camera& camera, const Light& light, float distance, int mapSize);
    void GatherCasters(Scene& scene, const Camera& camera, const Matrix4& viewProjection, const Light& light,
                       float distance, const QualityBudget& q);
    void DrawInstances(const std::vector<Range>& ranges);
    // Moves every mesh bucket into the instance list as draws of at most kMaxInstancesPerDraw.
    void FlushBuckets(std::vector<Range>& ranges);
    void DrawSky(const Environment& env, const Matrix4& viewProjection, const Vector3& sunDirection,
                 const Vector3& sunColor);
    void DrawUi(const UiGeometry& geometry, const Matrix4& matrix);
    void UploadAtlas();
    // With TimePasses on: finishes the GPU and adds the time since the last mark to *pass.
    void Mark(double* pass);
    // instances 0: a plain (not instanced) draw.
    void Draw(GLenum mode, GLsizei count, GLenum type, GLsizei instances);

    struct LitProgram {
        GLuint program = 0;
        bool failed = false;
        GLint viewProjection, shadowMatrix, normalOffset, sunDirection, sunColor, ambientSky, ambientGround,
            cameraPosition, fogColor, fog, fogRay, shadowMap, shadowTexel, shadowStrength;
    };
    struct SkyProgram {
        GLuint program = 0;
        bool failed = false;
        GLint inverseViewProjection, top, horizon, ground, sunDirection, sunColor, clouds, cloudColor,
            cloudScale;
    };
    // The lit and sky shaders are compiled per setting a frame can have (lighting per pixel or vertex,
    // shadow filter and fog; cloud octaves), each the first time a frame needs it: a slow GPU pays for both
    // sides of every branch.
    static constexpr int kLitVariants = 16, kSkyVariants = 3;
    static int LitVariant(int shadowTaps, bool fog, bool pixelLighting);  // shadowTaps 0: no shadow map
    bool BuildLit(int variant, std::string* error);
    bool BuildSky(int octaves, std::string* error);
    // The program for a variant, compiled now if it was not; one that cannot be falls back to the
    // variant Init built (and says so once).
    const LitProgram& Lit(int variant);
    const SkyProgram& Sky(int octaves);
    void SetLitUniforms(const LitProgram& lit, const Environment& env, const Camera& camera,
                        const Matrix4& viewProjection, const Vector3& sunDirection, const Vector3& sunColor,
                        float shadowStrength, int targetWidth, int targetHeight);

    Programs _programs;
    std::array<LitProgram, kLitVariants> _lit{};
    std::array<SkyProgram, kSkyVariants> _sky{};
    int _litFallback = 0, _skyFallback = 0;
    GLint _shadowViewProjection = -1, _uiMatrix = -1, _uiAtlas = -1, _upscaleScene = -1;
    std::vector<GpuMesh> _meshes;  // by slot; levels without a mesh of their own stay empty
    GLuint _instanceBuffer = 0;
    size_t _instanceCapacity = 0;
    GLuint _uiVao = 0, _uiVbo = 0, _uiIbo = 0;
    GLuint _skyVao = 0;
    GLuint _atlasTexture = 0;
    GLuint _shadowTexture = 0, _shadowFbo = 0;
    int _shadowMapSize = 0;
    // Offscreen scene target: multisampled colour and depth, resolved into a single-sample buffer.
    GLuint _msaaFbo = 0, _msaaColor = 0, _msaaDepth = 0;
    GLuint _resolveFbo = 0, _resolveColor = 0, _resolveDepth = 0;
    int _targetWidth = 0, _targetHeight = 0, _samples = 0, _maxSamples = 0;
    DynamicResolution _dynamic;

    FontAtlas _font;
    std::unique_ptr<CanvasPainter> _painter;
    UiGeometry _ui;        // this frame's world-space canvases and lines
    UiGeometry _screenUi;  // and its screen canvases and overlay
    RenderStats _stats;
    PassTimes _passTimes;
    bool _timePasses = false;
    double _lastMark = 0;
    ParticleDraw _particles;

    // Per-frame scratch, kept for its capacity.
    std::vector<Instance> _instances;
    struct Keyed {
        float key;  // draw order within a mesh: smaller first
        Instance instance;
    };
    std::vector<std::vector<Keyed>> _buckets;  // by slot
    std::vector<int> _bucketOrder;             // the slots with something to draw, in drawing order
    struct SeeThrough {
        float distance;  // squared, from the eye
        int order;
        int slot;
        Instance instance;
    };
    std::vector<SeeThrough> _transparent;
    std::vector<Range> _opaqueRanges, _transparentRanges, _shadowRanges;
    Matrix4 _lightViewProjection{1.0f};
    Matrix4 _shadowMatrix{1.0f};
    float _shadowTexel = 0.0f;      // world metres per shadow-map texel
    float _receiversBottom = 0.0f;  // the lowest point of what the main pass draws: where shadows end
    bool _shadowsOn = false;
};

}  // namespace engine
