// Cost of drawing frames at 1280 x 720 in a GLES 3.0 context, on its own Xvfb when there is no display.
// BM_ShippedSceneRenderedFrame runs the game's scene as the windowed game does (simulation, drawing, swap);
// BM_RenderFrame draws a synthetic scene of 200 primitives, 40 world-space labels and a screen canvas.
// "CPU" is the main thread's time; "Time" adds waiting for the (software) GPU at the swap.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "XvfbDisplay.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/backends/sdl/SdlFile.h"
#include "engine/backends/sdl/SdlWindow.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/platform/PreferencesStore.h"
#include "engine/render/CanvasPainter.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/EngineModule.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Camera.h"
#include "engine/ui/Joystick.h"
#include "game/GameModule.h"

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

constexpr int kDrawCallTarget = 150;

// A 1280 x 720 window with its context and a renderer; on failure the benchmark is skipped with the reason.
struct GlWindow {
    std::unique_ptr<SdlWindow> window;
    std::unique_ptr<Renderer> renderer;
    int width = 0, height = 0;

    bool Open(benchmark::State& state, const std::string& contentRoot) {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
            auto& xvfb = frontendtest::XvfbDisplay::Shared();
            if (!xvfb.available()) {
                state.SkipWithError(xvfb.installed() ? xvfb.problem().c_str() : "no display and no Xvfb");
                return false;
            }
        }
        std::string error;
        WindowConfig config;
        config.vsync = false;
        window = SdlWindow::Open(config, &error);
        auto font = window ? SdlFile::ReadFont(contentRoot, &error) : std::nullopt;
        if (font) renderer = Renderer::Create(std::move(*font), &error);
        if (!renderer) {
            state.SkipWithError(error.c_str());
            return false;
        }
        width = window->drawableWidth();
        height = window->drawableHeight();
        Screen::SetSize(width, height);
        return true;
    }
    ~GlWindow() {
        renderer.reset();  // needs the context: before the window goes
        window.reset();
    }
};

void ReportTarget(benchmark::State& state, const GlWindow& gl) {
    state.counters["target_draw_calls"] = kDrawCallTarget;
    state.SetLabel(std::to_string(gl.width) + "x" + std::to_string(gl.height) + ", " +
                   std::to_string(gl.renderer->samples()) +
                   "x MSAA; target: <= " + std::to_string(kDrawCallTarget) + " draw calls");
}

// This thread's CPU seconds, as in the CPU column: time spent waiting for the driver's own threads
// does not count.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The shipped scene as the windowed game runs it, the player walking in a circle through the stick.
// Per frame: the simulation, Render (gathering, painting the canvases and issuing GL), the swap; their
// CPU times as sim_ms, render_ms and swap_ms. draw_calls is the most any measured frame took.
void BM_ShippedSceneRenderedFrame(benchmark::State& state) {
    TimeControl::Reset();
    ProcessState::ResetAll();
    Application::ResetForNewProcess();
    Log::SetConsoleEnabled(false);
    game::RegisterGame();
    Prefs::Close();  // in memory: the frame, not the disk
    Application::SetHeadless(false);
    GlWindow gl;
    if (!gl.Open(state, Resources::ContentRoot())) return;
    SimulatedClock clock;
    Runtime runtime(clock);
    std::string error;
    if (!runtime.LoadScene("scenes/Game.json", &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Joystick* stick = nullptr;
    if (auto* go = runtime.scene()->FindByPath("MainCanvas/Controls/Joystick"))
        stick = go->GetComponent<Joystick>();
    long long frame = 0;
    auto step = [&] {
        if (stick) {
            float a = static_cast<float>(frame) * 0.01f;
            stick->SetKeyboardDirection({std::cos(a), std::sin(a)});
        }
        ++frame;
        clock.Advance(1.0 / 60.0);
        runtime.Frame();
    };
    // Two seconds in: the first units are on the conveyor and the bots are about.
    for (int i = 0; i < 120; ++i) {
        step();
        gl.renderer->Render(runtime.scene(), gl.width, gl.height);
        gl.window->SwapBuffers();
    }
    double sim = 0, render = 0, swap = 0;
    long long drawCalls = 0, frames = 0;
    int mostDrawCalls = 0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        step();
        const double t1 = ThreadSeconds();
        gl.renderer->Render(runtime.scene(), gl.width, gl.height);
        const double t2 = ThreadSeconds();
        gl.window->SwapBuffers();
        const double t3 = ThreadSeconds();
        sim += t1 - t0;
        render += t2 - t1;
        swap += t3 - t2;
        const RenderStats& s = gl.renderer->stats();
        drawCalls += s.drawCalls;
        mostDrawCalls = std::max(mostDrawCalls, s.drawCalls);
        ++frames;
    }
    const double n = static_cast<double>(std::max(1LL, frames));
    state.counters["sim_ms"] = sim / n * 1e3;
    state.counters["render_ms"] = render / n * 1e3;
    state.counters["swap_ms"] = swap / n * 1e3;
    state.counters["draw_calls"] = mostDrawCalls;
    state.counters["draw_calls_mean"] = static_cast<double>(drawCalls) / n;
    const RenderStats& s = gl.renderer->stats();
    state.counters["instances"] = s.instances;
    state.counters["shadow_casters"] = s.shadowCasters;
    state.counters["triangles"] = s.triangles;
    ReportTarget(state, gl);
    runtime.UnloadScene();
}
BENCHMARK(BM_ShippedSceneRenderedFrame)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_RenderFrame(benchmark::State& state) {
    RegisterEngine();
    GlWindow gl;
    if (!gl.Open(state, "")) return;
    const int w = gl.width, h = gl.height;
    Renderer* renderer = gl.renderer.get();
    TimeControl::Reset();
    std::string error;
    auto scene = SceneLoader::LoadText(SceneJson(), "bench.json", &error);
    if (!scene) {
        state.SkipWithError(error.c_str());
        return;
    }
    Scene::SetActive(scene.get());
    scene->Step(1.0 / 60);
    for (int i = 0; i < 5; ++i) {
        renderer->Render(scene.get(), w, h);
        gl.window->SwapBuffers();
    }
    for (auto _ : state) {
        renderer->Render(scene.get(), w, h);
        gl.window->SwapBuffers();
    }
    const RenderStats& s = renderer->stats();
    state.counters["draw_calls"] = s.drawCalls;
    state.counters["instances"] = s.instances;
    state.counters["shadow_casters"] = s.shadowCasters;
    state.counters["triangles"] = s.triangles;
    ReportTarget(state, gl);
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
