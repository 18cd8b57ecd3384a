// How many draw calls a frame takes, on the private Xvfb: one per mesh in each pass however many objects
// share it, batches split at the instance limit, see-through runs broken only where the mesh changes, and
// every canvas of a kind in one draw, and one draw per kind of particle; and every level's shaders build
// and draw what the level asks for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "XvfbDisplay.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/backends/sdl/SdlFile.h"
#include "engine/backends/sdl/SdlWindow.h"
#include "engine/core/Log.h"
#include "engine/core/QualitySettings.h"
#include "engine/core/Screen.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/platform/Application.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shapes.h"
#include "engine/runtime/EngineModule.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

constexpr int kWidth = 320, kHeight = 180;

struct Thing {
    const char* mesh;
    float x, z;
    const char* color = "#ff6b6b";
    float scale = 0.3f;
};

struct Frame {
    std::vector<Thing> things;
    int worldLabels = 0;
    bool hud = false;
    bool camera = true;
};

// A camera high above the origin looking straight down on a 40 m square, a sun, the things on the
// ground, labels above them and a screen canvas with a button.
std::string SceneJson(const Frame& f) {
    std::string objects =
        R"({"name": "Sun", "transform": {"rotation": [60, 30, 0]}, "components": [{"type": "Light"}]})";
    if (f.camera)
        objects +=
            R"(, {"name": "Camera", "tag": "MainCamera", "transform": {"position": [0, 40, 0], "rotation": [90, 0, 0]},
                       "components": [{"type": "Camera", "fieldOfView": 60}]})";
    char buf[768];
    for (size_t i = 0; i < f.things.size(); ++i) {
        const Thing& t = f.things[i];
        // "shape:Name" names a shape instead of a primitive.
        const std::string mesh = t.mesh;
        const bool shape = mesh.rfind("shape:", 0) == 0;
        std::snprintf(buf, sizeof buf,
                      R"(, {"name": "T%zu", "transform": {"position": [%g, %g, %g], "scale": %g},
                          "components": [{"type": "MeshRenderer", "%s": "%s", "material": {"color": "%s"}}]})",
                      i, t.x, 0.05 + t.scale * 0.5, t.z, t.scale, shape ? "shape" : "mesh",
                      shape ? mesh.c_str() + 6 : t.mesh, t.color);
        objects += buf;
    }
    for (int i = 0; i < f.worldLabels; ++i) {
        std::snprintf(
            buf, sizeof buf,
            R"(, {"name": "L%d", "transform": {"position": [%d, 1, 0], "rotation": [90, 0, 0], "scale": 0.01},
                          "components": [{"type": "Canvas", "renderMode": "WorldSpace"}, {"type": "RectTransform", "sizeDelta": [200, 60]}],
                          "children": [{"name": "Text", "components": [
                            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                            {"type": "Text", "text": "Unit %d <color=#ffd23f>+5/s</color>", "fontSize": 40}]}]})",
            i, i * 2 - f.worldLabels, i);
        objects += buf;
    }
    if (f.hud)
        objects += R"(, {"name": "Hud", "components": [{"type": "Canvas"}], "children": [
                       {"name": "Button", "components": [
                         {"type": "RectTransform", "anchoredPosition": [0, 0], "sizeDelta": [120, 40]},
                         {"type": "Image", "color": "#ff9f1c", "cornerRadius": 12}, {"type": "Button"}],
                        "children": [{"name": "Label", "components": [
                          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                          {"type": "Text", "text": "Buy", "fontSize": 24}]}]},
                       {"name": "Coins", "components": [{"type": "RectTransform", "anchoredPosition": [0, 60], "sizeDelta": [120, 40]},
                         {"type": "Text", "text": "12.5K", "fontSize": 24}]}]})";
    return R"({"objects": [)" + objects + "]}";
}

// n things of one mesh on a grid in the middle of the view.
std::vector<Thing> Grid(const char* mesh, int n, float offset = 0) {
    std::vector<Thing> out;
    for (int i = 0; i < n; ++i)
        out.push_back({mesh, (i % 64) * 0.4f - 12.8f + offset, (i / 64) * 0.4f - 12.8f});
    return out;
}

std::vector<Thing> Join(std::vector<Thing> a, const std::vector<Thing>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class DrawCallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto& xvfb = frontendtest::XvfbDisplay::Shared();
        if (!xvfb.available()) return;
        std::string error;
        WindowConfig config;
        config.width = kWidth;
        config.height = kHeight;
        config.vsync = false;
        window = SdlWindow::Open(config, &error);
        auto font = window ? SdlFile::ReadFont(ZORB_FIXTURES_DIR, &error) : std::nullopt;
        if (font) renderer = Renderer::Create(std::move(*font), &error);
        if (!renderer) problem = error;
    }
    static void TearDownTestSuite() {
        renderer.reset();  // needs the context: before the window goes
        window.reset();
    }
    void SetUp() override {
        testsupport::ResetEngineClock();
        RegisterEngine();
        Screen::SetSize(kWidth, kHeight);
    }
    void TearDown() override {
        Scene::SetActive(nullptr);
        QualitySettings::SetLevel(QualitySettings::kDefault);
    }

    // The stats of the second of two frames: what one frame takes, not what has piled up.
    RenderStats Draw(const Frame& f) {
        std::string error;
        auto scene = SceneLoader::LoadText(SceneJson(f), "draw-calls.json", &error);
        EXPECT_TRUE(scene) << error;
        if (!scene) return {};
        Scene::SetActive(scene.get());
        scene->Step(1.0 / 60);
        renderer->Render(scene.get(), kWidth, kHeight);
        window->SwapBuffers();
        renderer->Render(scene.get(), kWidth, kHeight);
        window->SwapBuffers();
        RenderStats s = renderer->stats();
        Scene::SetActive(nullptr);
        return s;
    }

    static inline std::unique_ptr<SdlWindow> window;
    static inline std::unique_ptr<Renderer> renderer;
    static inline std::string problem;
};

#define REQUIRE_RENDERER()                       \
    do {                                         \
        REQUIRE_DISPLAY();                       \
        ASSERT_NE(renderer, nullptr) << problem; \
    } while (0)

}  // namespace

TEST_F(DrawCallTest, OneDrawPerMeshAndPassWhateverTheNumberOfThingsAndLabels) {
    REQUIRE_RENDERER();
    const int over = Renderer::kMaxInstancesPerDraw + 1;
    struct Case {
        const char* what;
        Frame frame;
        int drawCalls;  // sky + main pass + shadow pass + world canvases + screen canvases
        int things;
    };
    const Case cases[] = {
        {"nothing but the sky", {{}, 0, false, true}, 1, 0},
        {"no camera: the sky and the screen canvas", {Grid("Box", 10), 3, true, false}, 1 + 1, 0},
        {"one box", {Grid("Box", 1)}, 1 + 1 + 1, 1},
        {"a hundred boxes", {Grid("Box", 100)}, 1 + 1 + 1, 100},
        {"three meshes",
         {Join(Join(Grid("Box", 30), Grid("Sphere", 30, 0.2f)), Grid("Cylinder", 30, 0.1f))},
         1 + 3 + 3,
         90},
        {"one label, and the screen canvas", {Grid("Box", 5), 1, true}, 1 + 1 + 1 + 1 + 1, 5},
        {"twenty labels, and the screen canvas", {Grid("Box", 5), 20, true}, 1 + 1 + 1 + 1 + 1, 5},
        {"one over the instance limit", {Grid("Box", over)}, 1 + 2 + 2, over},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderStats s = Draw(c.frame);
        ASSERT_EQ(s.instances, c.things) << "fixture: everything is in view";
        EXPECT_EQ(s.shadowCasters, c.things);
        EXPECT_EQ(s.drawCalls, c.drawCalls);
    }
}

TEST_F(DrawCallTest, SeeThroughThingsShareADrawOnlyWithTheirNeighboursInDepthOrder) {
    REQUIRE_RENDERER();
    // The camera looks down from 40 m: depth order is distance from the point under it.
    const std::vector<Thing> sameMesh = {
        {"Sphere", 12, 0, "#ff000080"}, {"Sphere", 6, 0, "#00ff0080"}, {"Sphere", 0, 0, "#0000ff80"}};
    const std::vector<Thing> interleaved = {
        {"Sphere", 12, 0, "#ff000080"}, {"Box", 6, 0, "#00ff0080"}, {"Sphere", 0, 0, "#0000ff80"}};
    RenderStats s = Draw({sameMesh});
    EXPECT_EQ(s.instances, 3);
    EXPECT_EQ(s.shadowCasters, 0) << "see-through things cast no shadow";
    EXPECT_EQ(s.drawCalls, 1 + 1);
    s = Draw({interleaved});
    EXPECT_EQ(s.drawCalls, 1 + 3) << "a box between two spheres keeps them apart";
}

TEST_F(DrawCallTest, ShadowsLeaveOutSmallPartsAndPartsWhoseShadowFallsOutOfView) {
    REQUIRE_RENDERER();
    // The view covers about 82 x 46 m of the ground; x = 50 is beyond its edge but inside the sun's map.
    const Frame frame{{{"Box", 0, 0},
                       {"Sphere", 3, 0, "#ff6b6b", 0.1f},
                       {"Sphere", 4, 0, "#ff6b6b", 0.2f},
                       {"Box", 50, 0},
                       {"Box", 50, 4}}};
    RenderStats s = Draw(frame);
    EXPECT_EQ(s.instances, 3) << "fixture: two boxes out of view";
    EXPECT_EQ(s.smallCasters, 2) << "the 0.1 and 0.2 m spheres";
    EXPECT_EQ(s.castersOutOfView, 2);
    EXPECT_EQ(s.shadowCasters, 1);

    QualityBudget everything = QualitySettings::current();
    everything.minShadowCasterSize = 0;
    everything.cullCastersToView = false;
    QualitySettings::SetBudget(everything);
    s = Draw(frame);
    EXPECT_EQ(s.smallCasters + s.castersOutOfView, 0);
    EXPECT_EQ(s.shadowCasters, 5);
}

TEST_F(DrawCallTest, TheShadowPassDrawsCoarserMeshesAndTheLowestLevelNoShadowMap) {
    REQUIRE_RENDERER();
    // A sphere 6 m across under the camera: big on screen and in the map.
    const Frame frame{{{"Sphere", 0, 0, "#ff6b6b", 6.0f}}};
    const int finest = static_cast<int>(PrimitiveMesh(PrimitiveType::Sphere, 0).indices.size() / 3);
    RenderStats s = Draw(frame);
    ASSERT_EQ(s.shadowCasters, 1);
    EXPECT_GT(s.shadowTriangles, 0);
    EXPECT_LT(s.shadowTriangles, finest) << "a low-poly sphere in the shadow map";
    EXPECT_EQ(s.shadowMapSize, QualitySettings::current().shadowMapSize);

    QualityBudget full = QualitySettings::current();
    full.coarseShadowMeshes = false;
    full.detailPixels = 0;
    QualitySettings::SetBudget(full);
    s = Draw(frame);
    EXPECT_EQ(s.shadowTriangles, finest);
    EXPECT_EQ(s.triangles, 1 + 2 * finest) << "the sky, and the finest sphere twice";

    QualitySettings::SetLevel(QualityLevel::Lowest);
    s = Draw(frame);
    EXPECT_EQ(s.shadowMapSize, 0);
    EXPECT_EQ(s.shadowCasters, 0);
    EXPECT_EQ(s.shadowTriangles, 0);
    EXPECT_EQ(s.drawCalls, 1 + 1) << "the sky and the sphere";
    EXPECT_EQ(renderer->samples(), 0);
    QualitySettings::SetLevel(QualityLevel::High);
    Draw(frame);
    EXPECT_EQ(renderer->stats().shadowMapSize, 2048);
}

TEST_F(DrawCallTest, ShapesBatchLikePrimitivesInBothPassesAndAMissingOneDrawsNothing) {
    REQUIRE_RENDERER();
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("zorb-draw-shapes-" + std::to_string(::getpid()));
    fs::create_directories(root / "shapes");
    std::ofstream(root / "shapes" / "Pot.json")
        << R"({"kind": "lathe", "profile": [[0, -0.5], [0.5, -0.2], [0.4, 0.3], [0, 0.5]]})";
    std::ofstream(root / "shapes" / "Horn.json")
        << R"({"kind": "tube", "points": [[0, -0.5, 0, 0.3], [0.2, 0, 0, 0.2], [0, 0.5, 0.2, 0.05]]})";
    const std::string saved = Resources::ContentRoot();
    Resources::SetContentRoot(root.string());
    LogCapture log;
    const Frame frame{
        Join(Join(Join(Grid("shape:Pot", 40), Grid("shape:Horn", 40, 0.2f)), Grid("Box", 40, 0.1f)),
             Grid("shape:Nowhere", 40, 0.3f))};
    RenderStats s = Draw(frame);
    EXPECT_EQ(s.instances, 120) << "the forty naming a missing shape draw nothing";
    EXPECT_EQ(s.shadowCasters, 120);
    EXPECT_EQ(s.drawCalls, 1 + 3 + 3) << "one draw per mesh and pass";
    EXPECT_EQ(log.Count(LogLevel::Error, "shapes/Nowhere.json"), 1) << "logged once, not per renderer";

    std::vector<DrawnBatch> batches;
    renderer->LastFrameBatches(batches);
    const int pot = Shapes::Find("Pot");
    int potMain = 0, potShadow = 0;
    for (const DrawnBatch& b : batches) {
        if (b.shape != pot) continue;
        (b.shadowPass ? potShadow : potMain) += static_cast<int>(b.models.size());
        if (b.shadowPass) {
            EXPECT_GE(b.level, 1) << "a coarser mesh in the shadow map";
        }
    }
    EXPECT_EQ(potMain, 40);
    EXPECT_EQ(potShadow, 40);
    Resources::SetContentRoot(saved);
    fs::remove_all(root);
}

TEST_F(DrawCallTest, ABoxCastsItsWholeMeshIntoTheCoarseShadowMap) {
    REQUIRE_RENDERER();
    // Boxes have one mesh for every level; the shadow pass asks for a coarse level and must still get it.
    RenderStats s = Draw({Grid("Box", 1)});
    ASSERT_EQ(s.shadowCasters, 1);
    EXPECT_EQ(s.shadowTriangles, static_cast<int>(PrimitiveMesh(PrimitiveType::Box).indices.size() / 3));
}

TEST_F(DrawCallTest, ParticlesTakeOneDrawPerKindHoweverManySystemsAndNoneAtTheLowestLevel) {
    REQUIRE_RENDERER();
    // Five systems of two kinds (one blended, one additive) under the camera, each burst once.
    std::string objects =
        R"({"name": "Camera", "tag": "MainCamera", "transform": {"position": [0, 40, 0], "rotation": [90, 0, 0]},
            "components": [{"type": "Camera", "fieldOfView": 60}]})";
    const char* kinds[] = {"LandDust", "LandDust", "LandDust", "BuySparkles", "BuySparkles"};
    char buf[256];
    for (int i = 0; i < 5; ++i) {
        std::snprintf(buf, sizeof buf,
                      R"(, {"name": "P%d", "transform": {"position": [%d, 1, 0]},
                          "components": [{"type": "ParticleSystem", "kind": "%s"}]})",
                      i, i * 3 - 6, kinds[i]);
        objects += buf;
    }
    auto frame = [&](bool burst) {
        std::string error;
        auto scene = SceneLoader::LoadText(R"({"objects": [)" + objects + "]}", "particles.json", &error);
        EXPECT_TRUE(scene) << error;
        if (!scene) return RenderStats{};
        Scene::SetActive(scene.get());
        int started = 0;
        if (burst)
            for (int i = 0; i < 5; ++i)
                started += scene->Find("P" + std::to_string(i))->GetComponent<ParticleSystem>()->Play();
        scene->Step(1.0 / 60);
        renderer->Render(scene.get(), kWidth, kHeight);
        window->SwapBuffers();
        RenderStats s = renderer->stats();
        EXPECT_EQ(s.particles, started) << "fixture: every particle is in view and alive";
        Scene::SetActive(nullptr);
        return s;
    };
    const RenderStats none = frame(false);
    EXPECT_EQ(none.particleDraws, 0);
    const RenderStats all = frame(true);
    EXPECT_GT(all.particles, 5);
    EXPECT_EQ(all.particleDraws, 2);
    EXPECT_EQ(all.drawCalls, none.drawCalls + 2);
    EXPECT_EQ(all.triangles, none.triangles + 2 * all.particles);

    QualitySettings::SetLevel(QualityLevel::Lowest);
    const RenderStats lowest = frame(true);
    EXPECT_EQ(lowest.particles, 0);
    EXPECT_EQ(lowest.particleDraws, 0);
}

// Each level's shadow filter and the fog setting are compiled into a lit shader of their own, and the
// clouds' octaves into the sky's, the first time a frame needs them; one that failed to build would only
// log an error and draw with the default one. So every level, with fog on and off, must draw without an
// error, and show what it was built for: a shadow where the level has shadows, none where it has not,
// and a difference where the fog is turned off.
TEST_F(DrawCallTest, EveryLevelsShadersBuildAndDrawItsShadowsAndTheFog) {
    REQUIRE_RENDERER();
    // The sum of the floor's channels: the crate's shadow darkens it, the fog lightens its far part.
    auto brightness = [&](bool fog, bool shadows) {
        char json[1536];
        std::snprintf(json, sizeof json, R"({"objects": [
            {"name": "Camera", "tag": "MainCamera", "transform": {"position": [0, 5, -10], "rotation": [22, 0, 0]},
             "components": [{"type": "Camera", "fieldOfView": 50}]},
            {"name": "Sun", "transform": {"rotation": [45, 60, 0]},
             "components": [{"type": "Light", "shadows": %s, "shadowStrength": 0.8}]},
            {"name": "Environment", "components": [{"type": "RenderSettings", "fog": %s, "fogStart": 4,
              "fogEnd": 30, "cloudCoverage": 0.6}]},
            {"name": "Floor", "transform": {"position": [0, -0.1, 0], "scale": [30, 0.2, 30]},
             "components": [{"type": "MeshRenderer", "mesh": "Box", "material": {"color": "#8fd16a"}}]},
            {"name": "Crate", "transform": {"position": [0, 1.25, 0], "scale": 2.5},
             "components": [{"type": "MeshRenderer", "mesh": "Box", "material": {"color": "#e8504a"}}]}]})",
                      shadows ? "true" : "false", fog ? "true" : "false");
        std::string error;
        auto scene = SceneLoader::LoadText(json, "variants.json", &error);
        EXPECT_TRUE(scene) << error;
        if (!scene) return 0.0;
        Scene::SetActive(scene.get());
        scene->Step(1.0 / 60);
        renderer->Render(scene.get(), kWidth, kHeight);
        const Image8 shot = renderer->ReadPixels(kWidth, kHeight);
        window->SwapBuffers();
        Scene::SetActive(nullptr);
        double sum = 0;
        // The lower half only: the floor, the crate and its shadow, not the drifting clouds.
        for (size_t i = shot.rgba.size() / 2; i < shot.rgba.size(); i += 4)
            sum += shot.rgba[i] + shot.rgba[i + 1] + shot.rgba[i + 2];
        return sum;
    };
    for (int level = 0; level < static_cast<int>(QualityLevel::Count); ++level) {
        QualitySettings::SetLevel(static_cast<QualityLevel>(level));
        SCOPED_TRACE(QualitySettings::Name(QualitySettings::level()));
        const int errors = Log::ErrorCount();
        const double unshaded = brightness(true, false), shaded = brightness(true, true);
        const double clear = brightness(false, true);
        EXPECT_EQ(Log::ErrorCount(), errors) << (Log::Errors().empty() ? "" : Log::Errors().back());
        if (QualitySettings::current().shadows)
            EXPECT_LT(shaded, unshaded * 0.998) << "the crate casts a shadow";
        else
            EXPECT_EQ(shaded, unshaded) << "no shadow map, no shadow";
        EXPECT_LT(clear, shaded * 0.97) << "without the fog the far floor is not faded to the bright horizon";
    }
}
