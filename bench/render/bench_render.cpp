// Cost of drawing frames at 1280 x 720 in a GLES 3.0 context, on its own Xvfb when there is no display.
// BM_ShippedSceneRenderedFrame runs the game's scene as the windowed game does (simulation, drawing, swap);
// BM_ShippedSceneQuality draws each simulated frame of that scene four ways in turn: with the settings the
// renderer had before quality levels ("today"), at the default level, with a plain GLES 3.0 program
// drawing the default frame's very triangles, and at the lowest level; it reports their ratios.
// BM_ShippedSceneEveryEffect is the first with every kind of particle bursting around the player as well;
// BM_EffectsOnlyFrame the same effects in a scene of nothing else, so its allocations are theirs alone.
// BM_RenderFrame draws a synthetic scene of 200 primitives, 40 world-space labels and a screen canvas.
// "CPU" is the main thread's time; "Time" adds waiting for the (software) GPU at the swap.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "AllocationCount.h"
#include "XvfbDisplay.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/backends/sdl/SdlFile.h"
#include "engine/backends/sdl/SdlWindow.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessState.h"
#include "engine/core/QualitySettings.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/effects/ParticleWorld.h"
#include "engine/platform/Application.h"
#include "engine/platform/PreferencesStore.h"
#include "engine/render/CanvasPainter.h"
#include "engine/render/Gl.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shapes.h"
#include "engine/runtime/EngineModule.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Camera.h"
#include "engine/ui/Joystick.h"
#include "game/GameModule.h"

using namespace engine;

namespace {

// Builds the JSON by appending to one string: camera, sun and ground first, then 199 primitives,
// 40 labels and the Hud canvas. Each appended object starts with its own comma, so the fixed head
// has to stay in front. BM_RenderFrame and BM_PaintCanvases both load this text, so a change here
// moves the figures of both.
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
        // Twenty columns, two units apart: i = 45 gives x = 5 and z = 2, which the arguments below
        // turn into the position (-9, 0.6, 0). The last one, i = 198, stands at (17, 0.6, 14).
        int x = i % 20, z = i / 20;
        char buf[512];
        // The mesh changes with each object and the colour after every seventh, so 49 objects pass
        // before a pair of mesh and colour repeats: i = 8 is a Sphere in the second colour.
        // snprintf cuts text that does not fit instead of overrunning, so a longer template needs
        // a larger buffer or the JSON ends in the middle of an object.
        std::snprintf(
            buf, sizeof buf,
            R"(, {"name": "P%d", "transform": {"position": [%d, 0.6, %d], "rotation": [0, %d, 0], "scale": 0.9},
                           "components": [{"type": "MeshRenderer", "mesh": "%s", "material": {"color": "%s"}}]})",
            i, x * 2 - 19, z * 2 - 4, i * 17, meshes[i % 7], colours[(i / 7) % 7]);
        objects += buf;
    }
    for (int i = 0; i < 40; ++i) {
        char buf[768];
        // Labels stand in rows of ten, four units apart: i = 13 lands at (-6, 1.8, 0) and reads
        // "Unit 13 +40K/s". The scale of 0.01 turns the 300 by 80 canvas into 3 by 0.8 world
        // units. The colour tag gives every label a rich text run to parse as well as plain
        // glyphs.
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
    // Leaves the Hud object and its children array open. The buttons, the coin counter and the
    // stick are appended inside it, and the end of the last literal closes both, so a new child
    // has to go in before that one.
    objects += R"(, {"name": "Hud", "components": [{"type": "Canvas"},
                  {"type": "CanvasScaler", "referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5}],
                  "children": [)";
    for (int i = 0; i < 6; ++i) {
        char buf[768];
        // The first button follows the opening bracket and takes no comma; the others start with
        // one. They stack upwards from the bottom right corner, 100 apart: the last has its lower
        // edge at 540 and its top at 620, inside the reference height of 720.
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
    // The joystick names its ring and knob by their full paths from the Hud down, so renaming any
    // object on those paths means changing the two refs too.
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
    // The pieces above are bare objects separated by commas; only here do they become one valid
    // document.
    return R"({"objects": [)" + objects + "]}";
}

// Only reported, as a counter and in the label: a frame above it does not fail the benchmark.
constexpr int kDrawCallTarget = 150;

// A 1280 x 720 window with its context and a renderer; on failure the benchmark is skipped with the reason.
struct GlWindow {
    std::unique_ptr<SdlWindow> window;
    std::unique_ptr<Renderer> renderer;
    int width = 0, height = 0;

    // Opens the display, window, font and renderer in that order. On failure it has already marked
    // the run as skipped, so a caller only has to return. The width, height and renderer are ready
    // to use only after it has returned true.
    bool Open(benchmark::State& state, const std::string& contentRoot) {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
            auto& xvfb = frontendtest::XvfbDisplay::Shared();
            if (!xvfb.available()) {
                // An Xvfb that is installed but did not come up gives its own reason; one that is
                // not installed gets the fixed text.
                state.SkipWithError(xvfb.installed() ? xvfb.problem().c_str() : "no display and no Xvfb");
                return false;
            }
        }
        std::string error;
        WindowConfig config;
        // With vertical sync on, the swap would wait for the display's refresh, and the frame
        // times would show the refresh rate instead of the cost of drawing.
        config.vsync = false;
        // Each step runs only if the one before it succeeded, so error keeps the message of the
        // step that failed, and the single test of renderer below covers all three.
        window = SdlWindow::Open(config, &error);
        auto font = window ? SdlFile::ReadFont(contentRoot, &error) : std::nullopt;
        if (font) renderer = Renderer::Create(std::move(*font), &error);
        if (!renderer) {
            state.SkipWithError(error.c_str());
            return false;
        }
        // The size is read back from the window instead of assumed, and Screen gets the same
        // numbers that the benchmarks later pass to Render, so layout and drawing agree.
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

// Reads the sample count from the renderer, so call it while the window is still open. The label
// carries the real drawable size, which shows when a run was not made at 1280 x 720.
void ReportTarget(benchmark::State& state, const GlWindow& gl) {
    state.counters["target_draw_calls"] = kDrawCallTarget;
    state.SetLabel(std::to_string(gl.width) + "x" + std::to_string(gl.height) + ", " +
                   std::to_string(gl.renderer->samples()) +
                   "x MSAA; target: <= " + std::to_string(kDrawCallTarget) + " draw calls");
}

// This thread's CPU seconds, as in the CPU column: time spent waiting for the driver's own threads
// does not count.
double ThreadSeconds() {
    // Starts at zero, so a failed clock call yields 0 and not stray memory. Only differences
    // between two calls on the same thread mean anything.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The shipped scene as the windowed game runs it, the player walking in a circle through the stick.
// Per frame: the simulation, Render (gathering, painting the canvases and issuing GL), the swap; their
// CPU times as sim_ms, render_ms and swap_ms. draw_calls is the most any measured frame took.
void BM_ShippedSceneRenderedFrame(benchmark::State& state) {
    // The library may enter this function several times in one process, while it looks for an
    // iteration count and again for each repetition. State kept outside the function is therefore
    // reset first, before the game registers itself, so that each entry starts alike.
    TimeControl::Reset();
    ProcessState::ResetAll();
    Application::ResetForNewProcess();
    Log::SetConsoleEnabled(false);
    game::RegisterGame();
    Prefs::Close();  // in memory: the frame, not the disk
    Application::SetHeadless(false);
    // Declared before the clock and the runtime, so that on every return they are destroyed first,
    // while the window and its context still exist.
    GlWindow gl;
    if (!gl.Open(state, Resources::ContentRoot())) return;
    // Simulated time moves only when step advances it. A slow machine therefore plays the same
    // sixtieths of a second as a fast one, and the scenes being timed stay comparable.
    SimulatedClock clock;
    Runtime runtime(clock);
    std::string error;
    if (!runtime.LoadScene("scenes/Game.json", &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Stays null if the scene has no such object. The run then goes on without steering instead of
    // being skipped.
    Joystick* stick = nullptr;
    if (auto* go = runtime.scene()->FindByPath("MainCanvas/Controls/Joystick"))
        stick = go->GetComponent<Joystick>();
    long long frame = 0;
    // One simulated frame. The direction is set before the clock advances, so the frame being run
    // already sees it. At 0.01 radians a frame a full circle takes about 628 frames, or 10.5
    // simulated seconds.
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
        // The warm-up draws and swaps as well as simulating, so what the renderer sets up on first
        // use falls outside the measured loop.
        step();
        gl.renderer->Render(runtime.scene(), gl.width, gl.height);
        gl.window->SwapBuffers();
    }
    double sim = 0, render = 0, swap = 0;
    long long drawCalls = 0, frames = 0;
    int mostDrawCalls = 0;
    for (auto _ : state) {
        // Neighbouring parts share a time stamp, so no work between the first and the last is left
        // out of the three sums. The statistics are read after the last stamp and count in none of
        // them.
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
    // At least 1, so that a run without a measured frame divides by one and not by zero.
    const double n = static_cast<double>(std::max(1LL, frames));
    state.counters["sim_ms"] = sim / n * 1e3;
    state.counters["render_ms"] = render / n * 1e3;
    state.counters["swap_ms"] = swap / n * 1e3;
    state.counters["draw_calls"] = mostDrawCalls;
    state.counters["draw_calls_mean"] = static_cast<double>(drawCalls) / n;
    // These are the figures of the last frame drawn, unlike draw_calls and draw_calls_mean, which
    // cover the whole run.
    const RenderStats& s = gl.renderer->stats();
    state.counters["instances"] = s.instances;
    state.counters["shadow_casters"] = s.shadowCasters;
    state.counters["triangles"] = s.triangles;
    ReportTarget(state, gl);
    // Unloaded by hand while the window and renderer are still alive.
    runtime.UnloadScene();
}
// Each of the three repetitions runs for at least two seconds and enters the function anew,
// warm-up included. Only the aggregates over them are printed, so one disturbed repetition stands
// out in the spread and not as a figure of its own.
BENCHMARK(BM_ShippedSceneRenderedFrame)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The shipped scene as above with every effect going at once: each kind bursts around the player every
// third of a second and the steal trail streams behind the player. Per frame over simulation, drawing and
// swap: allocations (allocs_per_frame, target 0), particles drawn, the particles' draws (one per kind).
void BM_ShippedSceneEveryEffect(benchmark::State& state) {
    TimeControl::Reset();
    ProcessState::ResetAll();
    Application::ResetForNewProcess();
    Log::SetConsoleEnabled(false);
    game::RegisterGame();
    Prefs::Close();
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
    // This pointer, and the player, trail and stick found through it, belong to the scene. They
    // are used for the whole run and must not be touched after UnloadScene.
    Scene* scene = runtime.scene();
    Joystick* stick = nullptr;
    if (auto* go = scene->FindByPath("MainCanvas/Controls/Joystick")) stick = go->GetComponent<Joystick>();
    GameObject* player = scene->FindWithTag("Player");
    ParticleWorld& world = ParticleWorld::Of(*scene);
    ParticleSystem* trail = nullptr;
    if (auto* go = scene->FindByPath("Effects/StealTrail")) trail = go->GetComponent<ParticleSystem>();
    // Without either object the frame would carry less work and the figures would look better than
    // they should, so the run is skipped instead.
    if (!player || !trail) {
        state.SkipWithError("the shipped scene has no player or no Effects/StealTrail");
        return;
    }
    trail->rate = 40;
    trail->SetEmitting(true);
    // The loop in step counts to a literal 7, so adding or removing a kind means changing that
    // bound as well.
    const char* kinds[] = {"CoinBurst", "BuySparkles", "UnitLand",     "LandDust",
                           "JumpPuff",  "LockShimmer", "UnlockShimmer"};
    long long frame = 0;
    auto step = [&] {
        if (stick) {
            float a = static_cast<float>(frame) * 0.01f;
            stick->SetKeyboardDirection({std::cos(a), std::sin(a)});
        }
        // Read before the runtime's frame, so the trail and the bursts start from where the player
        // stood at the end of the previous frame.
        const Vector3 at = player->transform()->position();
        trail->transform()->SetPosition(at + Vector3(0, 1.0f, 0));
        // Frames 0, 20, 40 and so on, which at 60 frames a second is three rounds a second. The
        // seven kinds are spread one unit apart, from 3 to the left of the player to 3 to the
        // right, so that the bursts do not all lie on one spot.
        if (frame % 20 == 0)
            for (int k = 0; k < 7; ++k)
                world.Burst(kinds[k], at + Vector3(static_cast<float>(k) - 3.0f, 0.8f, 2.0f),
                            Vector3(0.8f, 0.4f, 0));
        ++frame;
        clock.Advance(1.0 / 60.0);
        runtime.Frame();
    };
    for (int i = 0; i < 120; ++i) {
        step();
        gl.renderer->Render(scene, gl.width, gl.height);
        gl.window->SwapBuffers();
    }
    double render = 0;
    long long frames = 0, particles = 0;
    int mostDrawCalls = 0, mostParticleDraws = 0;
    // Counting starts after the 120 warm-up frames, so buffers that grow to their working size
    // during those two seconds are not charged to the measured frames.
    benchsupport::BeginMeasuring();
    const long long before = benchsupport::AllocationCount();
    for (auto _ : state) {
        step();
        const double t1 = ThreadSeconds();
        gl.renderer->Render(scene, gl.width, gl.height);
        render += ThreadSeconds() - t1;
        gl.window->SwapBuffers();
        const RenderStats& s = gl.renderer->stats();
        mostDrawCalls = std::max(mostDrawCalls, s.drawCalls);
        mostParticleDraws = std::max(mostParticleDraws, s.particleDraws);
        particles += s.particles;
        ++frames;
    }
    // Taken before any counter is filled in: state.counters is a map with string keys and
    // allocates on its own, which would otherwise show up as the frame's allocations.
    const long long allocations = benchsupport::AllocationCount() - before;
    benchsupport::EndMeasuring();
    const double n = static_cast<double>(std::max(1LL, frames));
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / n;
    state.counters["target_allocs_per_frame"] = 0;
    state.counters["render_ms"] = render / n * 1e3;
    // A mean over the run, while particle_draws and draw_calls are the highest of any frame and
    // triangles belongs to the last frame alone.
    state.counters["particles"] = static_cast<double>(particles) / n;
    state.counters["particle_draws"] = mostParticleDraws;
    state.counters["draw_calls"] = mostDrawCalls;
    state.counters["triangles"] = gl.renderer->stats().triangles;
    ReportTarget(state, gl);
    runtime.UnloadScene();
}
BENCHMARK(BM_ShippedSceneEveryEffect)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Every kind of particle busy in a scene of nothing else (a camera, a sun, the ground), so what a frame
// allocates is the effects' own: the bursts, their step and their drawing. allocs_per_frame (target 0).
void BM_EffectsOnlyFrame(benchmark::State& state) {
    // Only the engine's own types are registered here. The scene below uses no game component, so
    // no game code runs in the measured frames.
    RegisterEngine();
    GlWindow gl;
    if (!gl.Open(state, "")) return;
    TimeControl::Reset();
    std::string error;
    auto scene = SceneLoader::LoadText(R"({"objects": [
        {"name": "Sun", "transform": {"rotation": [60, 30, 0]}, "components": [{"type": "Light"}]},
        {"name": "Camera", "tag": "MainCamera", "transform": {"position": [0, 6, -10], "rotation": [25, 0, 0]},
         "components": [{"type": "Camera"}]},
        {"name": "Ground", "transform": {"scale": [30, 0.1, 30]}, "components": [{"type": "MeshRenderer"}]},
        {"name": "Trail", "components": [{"type": "ParticleSystem", "kind": "StealTrail", "rate": 40,
                                          "emitting": true}]}]})",
                                       "bench.json", &error);
    if (!scene) {
        state.SkipWithError(error.c_str());
        return;
    }
    Scene::SetActive(scene.get());
    ParticleWorld& world = ParticleWorld::Of(*scene);
    const char* kinds[] = {"CoinBurst", "BuySparkles", "UnitLand",     "LandDust",
                           "JumpPuff",  "LockShimmer", "UnlockShimmer"};
    // Asks for every kind before the loop. A kind that did not load would quietly leave less to
    // simulate and draw, so it ends the run with its name.
    for (const char* k : kinds)
        if (!world.Kind(k).loaded) {
            state.SkipWithError((std::string("cannot load the kind ") + k).c_str());
            return;
        }
    Transform* trail = scene->Find("Trail")->transform();
    long long frame = 0;
    auto step = [&] {
        // The trail circles the origin at a radius of 3, one turn in about 209 frames, so that its
        // particles are laid along a path and not piled on one point.
        const float a = static_cast<float>(frame) * 0.03f;
        trail->SetPosition({3.0f * std::cos(a), 1.0f, 3.0f * std::sin(a)});
        if (frame % 20 == 0)
            for (int k = 0; k < 7; ++k)
                world.Burst(kinds[k], Vector3(static_cast<float>(k) - 3.0f, 0.8f, 0.0f),
                            Vector3(0.8f, 0.4f, 0));
        ++frame;
        // The scene is stepped directly with a fixed sixtieth of a second, with no Runtime or
        // clock in between. Drawing and the swap belong to this step too, so the warm-up and the
        // measured loop do exactly the same work.
        scene->Step(1.0 / 60.0);
        gl.renderer->Render(scene.get(), gl.width, gl.height);
        gl.window->SwapBuffers();
    };
    // Two simulated seconds, in which six rounds of bursts go off, at frames 0 to 100. Particles
    // of different ages are then already present when counting starts.
    for (int i = 0; i < 120; ++i) step();
    long long frames = 0, particles = 0;
    int particleDraws = 0;
    benchsupport::BeginMeasuring();
    const long long before = benchsupport::AllocationCount();
    for (auto _ : state) {
        step();
        particles += gl.renderer->stats().particles;
        particleDraws = std::max(particleDraws, gl.renderer->stats().particleDraws);
        ++frames;
    }
    const long long allocations = benchsupport::AllocationCount() - before;
    benchsupport::EndMeasuring();
    const double n = static_cast<double>(std::max(1LL, frames));
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / n;
    state.counters["target_allocs_per_frame"] = 0;
    state.counters["particles"] = static_cast<double>(particles) / n;
    state.counters["particle_draws"] = particleDraws;
    scene.reset();
    Scene::SetActive(nullptr);
}
BENCHMARK(BM_EffectsOnlyFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The renderer's settings before quality levels: every part at its finest mesh in both passes, lit per
// pixel, every opaque part casting, a 2048-texel map with 9 taps as far as the light reaches (70 m in the
// shipped scene), 4x multisampling and no cap on the resolution.
QualityBudget TodaysSettings() {
    // These values are one side of ratio_to_today. Changing any of them moves that ratio even if
    // the renderer stays the same, so they should stay fixed while results are being compared.
    QualityBudget b;
    b.shadows = true;
    // Far beyond anything in the scene, so the distance never cuts a shadow off.
    b.shadowDistance = 1e6f;
    b.shadowMapSize = 2048;
    b.shadowFilterTaps = 9;
    b.pixelLighting = true;
    b.minShadowCasterSize = 0.0f;
    b.cullCastersToView = false;
    b.coarseShadowMeshes = false;
    b.msaaSamples = 4;
    b.maxPixelsPerPoint = 0.0f;
    b.maxShortSide = 0;
    b.minDynamicScale = 1.0f;
    b.detailPixels = 0.0f;
    return b;
}

// The reference: a plain GLES 3.0 program that draws given triangles straight into the window (one
// instanced draw per mesh, position and normal in, a lit colour out, depth test, no off-screen target).
class PlainDraw {
public:
    // Needs a current GL context. If the program cannot be built it returns false with the reason
    // in error and leaves the names at zero, which the destructor can still handle because GL
    // ignores a delete of name 0.
    bool Init(std::string* error) {
        // The version directive has to be the very first thing in a GLSL ES 3.00 source, so no
        // line break may slip in after the opening parenthesis. Locations 2 to 5 receive the four
        // columns of the model matrix. The light runs from 0.4 on faces turned away to about 0.99
        // on those facing it, as the direction vector is about 0.98 long.
        static const char* const kVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
uniform mat4 uViewProjection;
out float vLight;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vLight = 0.4 + 0.6 * max(dot(normalize(mat3(model) * aNormal), vec3(0.35, 0.8, -0.45)), 0.0);
    gl_Position = uViewProjection * model * vec4(aPosition, 1.0);
}
)";
        // One fixed colour times the interpolated light: no texture, no shadow lookup and no
        // lighting per pixel, which keeps the reference's cost per pixel small.
        static const char* const kFragment = R"(#version 300 es
precision mediump float;
in float vLight;
out vec4 fragColor;
void main() { fragColor = vec4(vec3(0.8, 0.75, 0.6) * vLight, 1.0); }
)";
        _program = gl::BuildProgram("plain", kVertex, kFragment, error);
        if (!_program) return false;
        _viewProjection = gl::Uniform(_program, "uViewProjection");
        glGenBuffers(1, &_instances);
        return true;
    }
    // Deletes GL objects, so the context must still be current. In BM_ShippedSceneQuality that
    // holds because plain is declared after the window and is therefore destroyed before it.
    ~PlainDraw() {
        for (auto& m : _meshes) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ibo);
        }
        glDeleteBuffers(1, &_instances);
        glDeleteProgram(_program);
    }

    // Copies the models of all batches into one buffer, then draws each batch from its own stretch
    // of it. Other renderers use the same context between calls, so the state this draw depends on
    // is set afresh here and not assumed.
    void Draw(const std::vector<DrawnBatch>& batches, const Matrix4& viewProjection, int width, int height) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
        // The meshes wind their front faces clockwise, the opposite of GL's default. Without this
        // line culling would remove the faces turned to the camera and keep the back ones.
        glFrontFace(GL_CW);
        glClearColor(0.6f, 0.8f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glUseProgram(_program);
        gl::SetMatrix(_viewProjection, viewProjection);
        // Clearing keeps the vector's capacity, so once it has held the largest frame it no longer
        // allocates.
        _models.clear();
        for (const DrawnBatch& b : batches) _models.insert(_models.end(), b.models.begin(), b.models.end());
        glBindBuffer(GL_ARRAY_BUFFER, _instances);
        // Specifying the whole store again each frame lets the driver hand out fresh memory
        // instead of waiting until the previous draw has finished reading the old one.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_models.size() * sizeof(Matrix4)),
                     _models.data(), GL_STREAM_DRAW);
        size_t first = 0;
        triangles = 0;
        for (const DrawnBatch& b : batches) {
            // The reference is good only until the next call of MeshFor, which may grow the vector
            // and move its elements; it is not kept past this pass of the loop.
            const Mesh& m = MeshFor(b.type, b.shape, b.level);
            glBindVertexArray(m.vao);
            // glVertexAttribPointer records whichever buffer is bound at the time, and binding a
            // vertex array does not bring that binding back, so the instance buffer is bound again
            // before the pointers are set.
            glBindBuffer(GL_ARRAY_BUFFER, _instances);
            // GLES 3.0 has no draw call with a base instance, so each batch moves the pointers to
            // its first matrix instead. With 64-byte matrices, a batch that starts at model 3
            // reads location 4, the third column, from byte 3 * 64 + 2 * 16 = 224.
            for (GLuint loc = 2; loc <= 5; ++loc)
                glVertexAttribPointer(loc, 4, GL_FLOAT, GL_FALSE, sizeof(Matrix4),
                                      reinterpret_cast<void*>(first * sizeof(Matrix4) + (loc - 2) * 16));
            glDrawElementsInstanced(GL_TRIANGLES, m.count, GL_UNSIGNED_SHORT, nullptr,
                                    static_cast<GLsizei>(b.models.size()));
            // Three indices make a triangle: a mesh of 36 indices drawn for 10 models adds 120.
            triangles += static_cast<long long>(m.count / 3) * static_cast<long long>(b.models.size());
            first += b.models.size();
        }
        // Unbound so that an element buffer bound later by other code is not recorded into the
        // last mesh's vertex array.
        glBindVertexArray(0);
    }
    // Set back to zero at the start of each Draw, so it holds the count of the latest frame and
    // not a running total.
    long long triangles = 0;

private:
    // One uploaded mesh. The type, shape and level together are its key; count is its number of
    // indices, not of triangles.
    struct Mesh {
        PrimitiveType type;
        int shape;
        int level;
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei count = 0;
    };
    // Finds an uploaded mesh or uploads it on first use and keeps it until the destructor. The
    // search is linear over the meshes seen so far. During the warm-up this does the uploads, so a
    // measured frame pays for one only when a new combination appears.
    const Mesh& MeshFor(PrimitiveType type, int shape, int level) {
        for (const Mesh& m : _meshes)
            if (m.type == type && m.shape == shape && m.level == level) return m;
        // A shape index of zero or more picks one of the loaded shapes; a negative one means the
        // batch is a built-in primitive.
        const MeshData& data = shape >= 0 ? Shapes::Mesh(shape, level) : PrimitiveMesh(type, level);
        Mesh m{type, shape, level};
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
        glGenBuffers(1, &m.ibo);
        // Bound while the mesh's vertex array is bound, which stores the element buffer in it.
        // Draw can then bind the array alone and still find the indices. They are 16-bit, which is
        // why Draw passes GL_UNSIGNED_SHORT.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        m.count = static_cast<GLsizei>(data.indices.size());
        glBindBuffer(GL_ARRAY_BUFFER, _instances);
        // A divisor of 1 moves these attributes on once per instance and not once per vertex.
        // Their pointers are left to Draw, because the offset differs from batch to batch.
        for (GLuint loc = 2; loc <= 5; ++loc) {
            glEnableVertexAttribArray(loc);
            glVertexAttribDivisor(loc, 1);
        }
        glBindVertexArray(0);
        _meshes.push_back(m);
        return _meshes.back();
    }

    GLuint _program = 0, _instances = 0;
    GLint _viewProjection = -1;
    // Each entry owns its three GL names. Entries are added but not removed until the destructor
    // deletes what they name.
    std::vector<Mesh> _meshes;
    std::vector<Matrix4> _models;
};

// Time waiting for the GPU and for the driver's threads counts here, unlike in ThreadSeconds; the
// comparison of whole renderers needs that. The clock is steady, so a change of the system time
// cannot distort a difference.
double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

constexpr double kTriangleTarget = 150000, kLowestTriangleTarget = 60000, kLowestShortSideTarget = 720;
// Upper limits on the default level's time: with a plain draw of 5 ms it should take at most 6 ms,
// and at most half of what today's settings take. Like the other targets they are only reported
// next to the results.
constexpr double kPlainRatioTarget = 1.2, kTodayRatioTarget = 0.5;

// Each simulated frame of the shipped scene drawn, in turn, with today's settings, at the default level,
// as the plain program drawing the default frame's triangles, at the lowest level, and at the default
// level with no shadow map: each with its own renderer (so nothing is reallocated between them), each
// timed from the start of drawing to the end of the swap with the GPU finished. The ratios are of the
// sums over the run, so load on the machine falls on all five alike. allocs_per_frame counts the simulation
// and the default level's drawing.
void BM_ShippedSceneQuality(benchmark::State& state) {
    TimeControl::Reset();
    ProcessState::ResetAll();
    Application::ResetForNewProcess();
    Log::SetConsoleEnabled(false);
    game::RegisterGame();
    Prefs::Close();
    Application::SetHeadless(false);
    GlWindow gl;
    if (!gl.Open(state, Resources::ContentRoot())) return;
    std::string error;
    // Open has already moved its own copy of the font into the window's renderer, so the font is
    // read again here. It is passed on without a move because three renderers are made from it.
    auto font = SdlFile::ReadFont(Resources::ContentRoot(), &error);
    std::unique_ptr<Renderer> today, lowest, unshadowed;
    if (font) today = Renderer::Create(*font, &error);
    if (font) lowest = Renderer::Create(*font, &error);
    if (font) unshadowed = Renderer::Create(*font, &error);
    PlainDraw plain;
    // One test for all the steps above: without a font the three renderers are null as well, and
    // error holds the reason.
    if (!today || !lowest || !unshadowed || !plain.Init(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    SimulatedClock clock;
    Runtime runtime(clock);
    if (!runtime.LoadScene("scenes/Game.json", &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const QualityBudget todays = TodaysSettings();
    const QualityBudget defaults = QualitySettings::Of(QualitySettings::kDefault);
    const QualityBudget least = QualitySettings::Of(QualityLevel::Lowest);
    // Where the rest of the ratio is: the default level with no shadow map (no pass, no lookups).
    QualityBudget noShadows = defaults;
    noShadows.shadows = false;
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
    std::vector<DrawnBatch> batches;
    // Times one way of drawing. glFinish returns only when the GPU has completed everything
    // issued, so the work of one draw is not charged to the next, and each draw starts on an idle
    // GPU.
    auto timed = [&](auto&& draw) {
        const double t0 = WallSeconds();
        draw();
        gl.window->SwapBuffers();
        glFinish();
        return WallSeconds() - t0;
    };
    // Draws the current state of the scene five ways without stepping in between, so all five show
    // the same moment. In sums, 0 is today, 1 the default level, 2 the plain program, 3 the lowest
    // level and 6 the default without shadows, all in seconds; 4 and 5 count allocations. The
    // budget is shared by all the renderers, so it has to be set before each draw.
    auto drawAll = [&](double* sums) {
        QualitySettings::SetBudget(todays);
        sums[0] += timed([&] { today->Render(runtime.scene(), gl.width, gl.height); });
        QualitySettings::SetBudget(defaults);
        const long long before = benchsupport::AllocationCount();
        sums[1] += timed([&] { gl.renderer->Render(runtime.scene(), gl.width, gl.height); });
        // Slot 4 also receives the simulation's allocations from the measured loop; slot 5 holds
        // those of the default level's drawing, swap and finish alone. What the other ways of
        // drawing allocate is in neither.
        sums[4] += static_cast<double>(benchsupport::AllocationCount() - before);
        sums[5] += static_cast<double>(benchsupport::AllocationCount() - before);
        // Must come after the default level's draw and before the plain one, which repeats exactly
        // these batches. It lies outside the timed call, so copying them costs neither side
        // anything.
        gl.renderer->LastFrameBatches(batches);
        const Camera* camera = Camera::MainOf(runtime.scene());
        // The plain program looks through the same camera as the renderer. Without a main camera
        // the matrix is the identity, so there is still something valid to pass.
        const Matrix4 vp =
            camera ? camera->projectionMatrix() * camera->worldToCameraMatrix() : Matrix4(1.0f);
        sums[2] += timed([&] { plain.Draw(batches, vp, gl.width, gl.height); });
        QualitySettings::SetBudget(least);
        sums[3] += timed([&] { lowest->Render(runtime.scene(), gl.width, gl.height); });
        QualitySettings::SetBudget(noShadows);
        sums[6] += timed([&] { unshadowed->Render(runtime.scene(), gl.width, gl.height); });
    };
    // Takes the sums of the warm-up frames and is then dropped. Through it all four renderers and
    // the plain program go through their first uploads before the measured sums start at zero.
    double warm[7] = {};
    for (int i = 0; i < 120; ++i) {
        step();
        drawAll(warm);
    }
    double sums[7] = {};
    long long frames = 0;
    for (auto _ : state) {
        // Counts the simulation step on its own; drawAll then adds the default level's drawing to
        // the same slot.
        const long long before = benchsupport::AllocationCount();
        step();
        sums[4] += static_cast<double>(benchsupport::AllocationCount() - before);
        drawAll(sums);
        ++frames;
    }

    // drawAll leaves the budget without shadows in force, so the default level is put back before
    // anything else runs.
    QualitySettings::SetLevel(QualitySettings::kDefault);
    const double n = static_cast<double>(std::max(1LL, frames));
    state.counters["today_ms"] = sums[0] / n * 1e3;
    state.counters["frame_ms"] = sums[1] / n * 1e3;
    state.counters["plain_ms"] = sums[2] / n * 1e3;
    state.counters["lowest_ms"] = sums[3] / n * 1e3;
    // A quotient of two sums, so long frames weigh more than short ones: 0.36 s against 0.30 s
    // over the run gives 1.2. The small lower bound keeps a zero sum from dividing by zero.
    state.counters["ratio_to_plain"] = sums[1] / std::max(1e-9, sums[2]);
    state.counters["target_ratio_to_plain"] = kPlainRatioTarget;
    state.counters["no_shadows_ms"] = sums[6] / n * 1e3;
    state.counters["no_shadows_ratio_to_plain"] = sums[6] / std::max(1e-9, sums[2]);
    state.counters["lowest_ratio_to_plain"] = sums[3] / std::max(1e-9, sums[2]);
    state.counters["ratio_to_today"] = sums[1] / std::max(1e-9, sums[0]);
    state.counters["target_ratio_to_today"] = kTodayRatioTarget;
    const RenderStats& s = gl.renderer->stats();
    state.counters["triangles"] = s.triangles;
    state.counters["target_triangles"] = kTriangleTarget;
    state.counters["shadow_triangles"] = s.shadowTriangles;
    state.counters["plain_triangles"] = static_cast<double>(plain.triangles);
    state.counters["today_triangles"] = today->stats().triangles;
    state.counters["shadow_casters"] = s.shadowCasters;
    state.counters["today_shadow_casters"] = today->stats().shadowCasters;
    const RenderStats& low = lowest->stats();
    state.counters["lowest_triangles"] = low.triangles;
    state.counters["target_lowest_triangles"] = kLowestTriangleTarget;
    state.counters["lowest_shadow_map"] = low.shadowMapSize;
    state.counters["target_lowest_shadow_map"] = 0;
    // The smaller side of the scene target, whichever way round it lies: 1280 x 720 counts as 720.
    state.counters["lowest_short_side"] = std::min(lowest->sceneTargetWidth(), lowest->sceneTargetHeight());
    state.counters["target_lowest_short_side"] = kLowestShortSideTarget;
    state.counters["allocs_per_frame"] = sums[4] / n;
    state.counters["drawing_allocs_per_frame"] = sums[5] / n;
    state.counters["target_allocs_per_frame"] = 0;
    state.SetLabel(std::to_string(gl.width) + "x" + std::to_string(gl.height) + ", scene target " +
                   std::to_string(gl.renderer->sceneTargetWidth()) + "x" +
                   std::to_string(gl.renderer->sceneTargetHeight()) + " (today " +
                   std::to_string(today->sceneTargetWidth()) + "x" +
                   std::to_string(today->sceneTargetHeight()) + ", " + std::to_string(today->samples()) +
                   "x MSAA; default " + std::to_string(gl.renderer->samples()) + "x; lowest " +
                   std::to_string(lowest->sceneTargetWidth()) + "x" +
                   std::to_string(lowest->sceneTargetHeight()) + ")");
    // Where the default level's time goes, from more frames after the measured ones (and after the
    // figures above were read): the GPU finished after each pass, so these add up to more than frame_ms,
    // and the plain draw's swap alone.
    QualitySettings::SetBudget(defaults);
    gl.renderer->TimePasses(true);
    PassTimes passes;
    double swaps = 0, plainSwaps = 0;
    constexpr int kTimedFrames = 30;
    for (int i = 0; i < kTimedFrames; ++i) {
        step();
        gl.renderer->Render(runtime.scene(), gl.width, gl.height);
        const PassTimes& p = gl.renderer->passTimes();
        passes.prepare += p.prepare;
        passes.shadowMap += p.shadowMap;
        passes.opaque += p.opaque;
        passes.sky += p.sky;
        passes.transparent += p.transparent;
        passes.worldUi += p.worldUi;
        passes.upscale += p.upscale;
        passes.screenUi += p.screenUi;
        // With nothing to draw, this times the swap and the finish after it, which no pass time
        // includes.
        swaps += timed([] {});
        gl.renderer->LastFrameBatches(batches);
        const Camera* camera = Camera::MainOf(runtime.scene());
        plain.Draw(batches,
                   camera ? camera->projectionMatrix() * camera->worldToCameraMatrix() : Matrix4(1.0f),
                   gl.width, gl.height);
        // Completes the plain draw first, so that the next line times the swap alone and not the
        // drawing still under way.
        glFinish();
        plainSwaps += timed([] {});
    }
    gl.renderer->TimePasses(false);
    // Turns a sum of seconds over the 30 frames into milliseconds per frame: 0.06 s in total
    // becomes 2 ms.
    const double perPass = 1e3 / kTimedFrames;
    state.counters["pass_prepare_ms"] = passes.prepare * perPass;
    state.counters["pass_shadow_ms"] = passes.shadowMap * perPass;
    state.counters["pass_opaque_ms"] = passes.opaque * perPass;
    state.counters["pass_sky_ms"] = passes.sky * perPass;
    state.counters["pass_transparent_ms"] = passes.transparent * perPass;
    state.counters["pass_world_ui_ms"] = passes.worldUi * perPass;
    state.counters["pass_upscale_ms"] = passes.upscale * perPass;
    state.counters["pass_screen_ui_ms"] = passes.screenUi * perPass;
    state.counters["pass_swap_ms"] = swaps * perPass;
    state.counters["plain_swap_ms"] = plainSwaps * perPass;
    QualitySettings::SetLevel(QualitySettings::kDefault);
    runtime.UnloadScene();
    // The extra renderers are let go here, while the window and its context are still open.
    today.reset();
    lowest.reset();
    unshadowed.reset();
}
// A fixed count, so the library does not enter the costly setup and warm-up repeatedly to search
// for one. Every run also measures the same 60 simulated frames.
BENCHMARK(BM_ShippedSceneQuality)->Unit(benchmark::kMillisecond)->Iterations(60);

// Steps the scene once and then draws that unchanged moment again and again, so the result holds
// drawing and the swap but no simulation. Five frames before the loop take the first uploads.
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

// Four hundred models' worth of shapes (a lathe, a tube, a blob and a ground grid) and a hundred
// primitives, at the default level: once every shape is uploaded a frame allocates nothing and each
// shape level takes one draw per pass.
void BM_ShapesFrame(benchmark::State& state) {
    RegisterEngine();
    GlWindow gl;
    if (!gl.Open(state, "")) return;
    namespace fs = std::filesystem;
    // The process id in the name keeps two runs at the same time out of each other's folder.
    const fs::path root = fs::temp_directory_path() / ("zorb-bench-shapes-" + std::to_string(::getpid()));
    fs::create_directories(root / "shapes");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on disk before the loader looks for it.
    std::ofstream(root / "shapes" / "Pot.json")
        << R"({"kind": "lathe", "profile": [[0, 0], [0.4, 0.1], [0.5, 0.5], [0.3, 0.9], [0, 1]], "segments": 24})";
    std::ofstream(root / "shapes" / "Tail.json")
        << R"({"kind": "tube", "points": [[0, 0, 0, 0.1], [0.3, 0.4, 0, 0.08], [0.3, 0.8, 0.3, 0.04]], "sides": 10})";
    std::ofstream(root / "shapes" / "Body.json")
        << R"({"kind": "blob", "parts": [[0, 0.5, 0, 0.5, 0.45, 0.4], [0, 0.45, 0.4, 0.2, 0.15, 0.2],
              [0.3, 0.6, 0.2, 0.12, 0.12, 0.12]], "blend": 0.15, "resolution": 28})";
    std::ofstream(root / "shapes" / "Ground.json")
        << R"({"kind": "grid", "size": [60, 60], "cells": [60, 60]})";
    // The content root is shared by the whole process. It is saved here and put back before the
    // function returns, or later benchmarks would look for their content in this folder.
    const std::string saved = Resources::ContentRoot();
    // Has to be set before the scene is loaded, since the scene names its shapes only as Pot,
    // Tail, Body and Ground, and their files lie under this root.
    Resources::SetContentRoot(root.string());
    std::string objects =
        R"({"name": "Sun", "transform": {"rotation": [50, 30, 0]}, "components": [{"type": "Light"}]},
           {"name": "Camera", "tag": "MainCamera", "transform": {"position": [0, 14, -22], "rotation": [32, 0, 0]},
            "components": [{"type": "Camera", "fieldOfView": 60}]},
           {"name": "Ground", "components": [{"type": "MeshRenderer", "shape": "Ground", "material": {"color": "#8fd16b"}}]})";
    const char* kinds[] = {"Pot", "Tail", "Body"};
    char buf[512];
    for (int i = 0; i < 500; ++i) {
        // Twenty-five to a row, 1.6 units apart: i = 27 stands at x = -15.8 and z = -12.4. Every
        // fifth object is a sphere, which makes 100 of the 500, and the other 400 take the three
        // shapes in turn by i % 3.
        const float x = static_cast<float>(i % 25) * 1.6f - 19.0f,
                    z = static_cast<float>(i / 25) * 1.6f - 14.0f;
        if (i % 5 == 4)
            std::snprintf(buf, sizeof buf,
                          R"(, {"name": "P%d", "transform": {"position": [%g, 0.5, %g], "scale": 0.6},
                              "components": [{"type": "MeshRenderer", "mesh": "Sphere"}]})",
                          i, x, z);
        else
            std::snprintf(buf, sizeof buf,
                          R"(, {"name": "S%d", "transform": {"position": [%g, 0, %g], "scale": 0.8},
                              "components": [{"type": "MeshRenderer", "shape": "%s"}]})",
                          i, x, z, kinds[i % 3]);
        objects += buf;
    }
    std::string error;
    auto scene = SceneLoader::LoadText(R"({"objects": [)" + objects + "]}", "bench-shapes.json", &error);
    if (!scene) {
        state.SkipWithError(error.c_str());
        Resources::SetContentRoot(saved);
        return;
    }
    QualitySettings::SetLevel(QualitySettings::kDefault);
    Scene::SetActive(scene.get());
    scene->Step(1.0 / 60);
    // Uploads every shape level this view needs before allocations are counted. The scene is not
    // stepped again, so the measured frames need no others.
    for (int i = 0; i < 5; ++i) {
        gl.renderer->Render(scene.get(), gl.width, gl.height);
        gl.window->SwapBuffers();
    }
    long long allocations = 0, frames = 0;
    for (auto _ : state) {
        // The count is taken around Render only, so whatever the swap allocates in the window
        // system or the driver stays out of the figure.
        const long long before = benchsupport::AllocationCount();
        gl.renderer->Render(scene.get(), gl.width, gl.height);
        allocations += benchsupport::AllocationCount() - before;
        gl.window->SwapBuffers();
        ++frames;
    }
    const RenderStats& s = gl.renderer->stats();
    state.counters["draw_calls"] = s.drawCalls;
    state.counters["instances"] = s.instances;
    state.counters["triangles"] = s.triangles;
    state.counters["shadow_triangles"] = s.shadowTriangles;
    state.counters["drawing_allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(std::max(1LL, frames));
    state.counters["target_drawing_allocs_per_frame"] = 0;
    ReportTarget(state, gl);
    // The scene goes first, then the content root returns to its old value, and only then is the
    // folder removed, so nothing still points at it when it disappears.
    scene.reset();
    Scene::SetActive(nullptr);
    Resources::SetContentRoot(saved);
    fs::remove_all(root);
}
BENCHMARK(BM_ShapesFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Our own share of that frame's CPU work, without GL: laying out and building the geometry of the 40
// labels and the screen canvas (the software GL driver's vertex work dominates the frame above).
void BM_PaintCanvases(benchmark::State& state) {
    // Opens no window: the font is loaded straight into an atlas and the painter only fills vertex
    // arrays, so this benchmark runs without a display.
    RegisterEngine();
    std::string error;
    auto font = SdlFile::ReadFont("", &error);
    FontAtlas atlas;
    if (!font || !atlas.Load(std::move(*font), &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // No GlWindow::Open runs here to set the size, so the screen canvas gets the 1280 x 720 of its
    // reference resolution by hand.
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
        // Both are emptied for each iteration; otherwise the geometry of earlier iterations would
        // stay in front of the new one and the vertices counter would grow with the run.
        world.Clear();
        screen.Clear();
        // Dereferences the main camera without a test, which relies on SceneJson having an object
        // tagged MainCamera and on the scene having been made active above.
        painter.PaintWorld(*scene, *Camera::main(), world);
        painter.PaintScreen(*scene, screen);
        // The vertices are never drawn, so the compiler is told that they are used and cannot drop
        // the work of building them.
        benchmark::DoNotOptimize(world.vertices.data());
        benchmark::DoNotOptimize(screen.vertices.data());
    }
    // The size of one frame's geometry, from the last iteration, as a check that the painter
    // really produced something.
    state.counters["vertices"] = static_cast<double>(world.vertices.size() + screen.vertices.size());
    scene.reset();
    Scene::SetActive(nullptr);
}
BENCHMARK(BM_PaintCanvases)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
