// Cost of drawing one frame at 1280 x 720: 200 primitives, 40 world-space labels and a screen canvas with
// buttons, labels and the stick. Runs on its own Xvfb when there is no display. "CPU" is the main thread's
// time to build and submit the frame; "Time" adds waiting for the (software) GPU at the swap.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "XvfbDisplay.h"
#include "engine/EngineModule.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/platform/SdlFile.h"
#include "engine/platform/SdlWindow.h"
#include "engine/render/Camera.h"
#include "engine/render/CanvasPainter.h"
#include "engine/render/Renderer.h"

using namespace engine;

namespace {

std::string SceneJson() {
    const char* meshes[] = {"Box", "Sphere", "Capsule", "Cylinder", "Cone", "RoundedBox", "Plane"};
    const char* colours[] = {"#ff6b6b", "#7b6cff", "#3fd0c9", "#ffd23f", "#86d45c", "#ff8fb1", "#4d8dff"};
    std::string objects =
        R"({"name": "Camera", "tag": "MainCamera", "transform": {"position": [0, 14, -26], "rotation": [28, 0, 0]},
            "components": [{"type": "Camera", "fieldOfView": 55}]},
           {"name": "Sun", "transform": {"rotation": [50, 35, 0]}, "components": [{"type": "Light"}]},
           {"name": "Ground", "transform": {"scale": [80, 1, 80], "position": [0, -0.5, 0]},
            "components": [{"type": "MeshRenderer", "material": {"color": "#86d45c"}}]})";
    // 199 more primitives on a grid: 200 with the ground.
    for (int i = 0; i < 199; ++i) {
        int x = i % 20, z = i / 20;
        char buf[512];
        std::snprintf(
            buf, sizeof buf,
            R"(, {"name": "P%d", "transform": {"position": [%d, 0.6, %d], "rotation": [0, %d, 0], "scale": 0.9},
                           "components": [{"type": "MeshRenderer", "mesh": "%s", "material": {"color": "%s"}}]})",
            i, x * 2 - 19, z * 2 - 4, i * 17, meshes[i % 7], colours[(i / 7) % 7]);
        objects += buf;
    }
    for (int i = 0; i < 40; ++i) {
        char buf[768];
        std::snprintf(buf, sizeof buf,
                      R"(, {"name": "Label%d", "transform": {"position": [%d, 1.8, %d], "scale": 0.01},
                           "components": [{"type": "Canvas", "renderMode": "WorldSpace"},
                                          {"type": "RectTransform", "sizeDelta": [300, 80]}],
                           "children": [{"name": "Text", "components": [
                             {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                             {"type": "Text", "text": "Unit %d <color=#ffd23f>+%dK/s</color>", "fontSize": 48,
                              "alignment": "MiddleCenter"}]}]})",
                      i, (i % 10) * 4 - 18, (i / 10) * 4 - 4, i, i * 3 + 1);
        objects += buf;
    }
    objects += R"(, {"name": "Hud", "components": [{"type": "Canvas"},
                  {"type": "CanvasScaler", "referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5}],
                  "children": [)";
    for (int i = 0; i < 6; ++i) {
        char buf[768];
        std::snprintf(buf, sizeof buf,
                      R"(%s{"name": "B%d", "components": [
                           {"type": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0],
                            "anchoredPosition": [-40, %d], "sizeDelta": [220, 80]},
                           {"type": "Image", "color": "#ff9f1c", "cornerRadius": 30}, {"type": "Button"}],
                           "children": [{"name": "L", "components": [
                             {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                             {"type": "Text", "text": "Button %d", "fontSize": 36, "alignment": "MiddleCenter"}]}]})",
                      i ? "," : "", i, 40 + i * 100, i);
        objects += buf;
    }
    objects += R"(, {"name": "Coins", "components": [
                     {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
                      "anchoredPosition": [30, -30], "sizeDelta": [300, 70]},
                     {"type": "Image", "color": "#1d2340b0", "cornerRadius": 35},
                     {"type": "Text", "text": "12.5K", "fontSize": 48, "alignment": "MiddleCenter"}]},
                   {"name": "Stick", "components": [
                     {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "anchoredPosition": [170, 170],
                      "sizeDelta": [300, 300]}, {"type": "Image", "color": "#00000000"},
                     {"type": "Joystick", "background": {"ref": "Hud/Stick/Ring"}, "knob": {"ref": "Hud/Stick/Ring/Knob"}}],
                     "children": [{"name": "Ring", "components": [{"type": "RectTransform", "sizeDelta": [220, 220]},
                                   {"type": "Image", "color": "#ffffffcc"}],
                       "children": [{"name": "Knob", "components": [{"type": "RectTransform", "sizeDelta": [100, 100]},
                                     {"type": "Image"}]}]}]}]})";
    return R"({"objects": [)" + objects + "]}";
}

void BM_RenderFrame(benchmark::State& state) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        auto& xvfb = frontendtest::XvfbDisplay::Shared();
        if (!xvfb.available()) {
            state.SkipWithError(xvfb.installed() ? xvfb.problem().c_str() : "no display and no Xvfb");
            return;
        }
    }
    RegisterEngine();
    std::string error;
    WindowConfig config;
    config.vsync = false;
    auto window = SdlWindow::Open(config, &error);
    if (!window) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto font = SdlFile::ReadFont("", &error);
    auto renderer = font ? Renderer::Create(std::move(*font), &error) : nullptr;
    if (!renderer) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int w = window->drawableWidth(), h = window->drawableHeight();
    Screen::SetSize(w, h);
    TimeControl::Reset();
    auto scene = SceneLoader::LoadText(SceneJson(), "bench.json", &error);
    if (!scene) {
        state.SkipWithError(error.c_str());
        return;
    }
    Scene::SetActive(scene.get());
    scene->Step(1.0 / 60);
    for (int i = 0; i < 5; ++i) {
        renderer->Render(scene.get(), w, h);
        window->SwapBuffers();
    }
    for (auto _ : state) {
        renderer->Render(scene.get(), w, h);
        window->SwapBuffers();
    }
    const RenderStats& s = renderer->stats();
    state.counters["draw_calls"] = s.drawCalls;
    state.counters["instances"] = s.instances;
    state.counters["shadow_casters"] = s.shadowCasters;
    state.counters["triangles"] = s.triangles;
    state.SetLabel(std::to_string(w) + "x" + std::to_string(h) + ", " + std::to_string(renderer->samples()) +
                   "x MSAA; target: <= 150 draw calls");
    scene.reset();
    Scene::SetActive(nullptr);
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Our own share of that frame's CPU work, without GL: laying out and building the geometry of the 40
// labels and the screen canvas (the software GL driver's vertex work dominates the frame above).
void BM_PaintCanvases(benchmark::State& state) {
    RegisterEngine();
    std::string error;
    auto font = SdlFile::ReadFont("", &error);
    FontAtlas atlas;
    if (!font || !atlas.Load(std::move(*font), &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Screen::SetSize(1280, 720);
    TimeControl::Reset();
    auto scene = SceneLoader::LoadText(SceneJson(), "bench.json", &error);
    if (!scene) {
        state.SkipWithError(error.c_str());
        return;
    }
    Scene::SetActive(scene.get());
    scene->Step(1.0 / 60);
    CanvasPainter painter(atlas);
    UiGeometry world, screen;
    for (auto _ : state) {
        world.Clear();
        screen.Clear();
        painter.PaintWorld(*scene, *Camera::main(), world);
        painter.PaintScreen(*scene, screen);
        benchmark::DoNotOptimize(world.vertices.data());
        benchmark::DoNotOptimize(screen.vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(world.vertices.size() + screen.vertices.size());
    scene.reset();
    Scene::SetActive(nullptr);
}
BENCHMARK(BM_PaintCanvases)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
