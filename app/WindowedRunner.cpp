#include "app/WindowedRunner.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/Replay.h"
#include "app/Trace.h"
#include "engine/assets/Resources.h"
#include "engine/audio/AudioBackend.h"
#include "engine/backends/sdl/SdlAudioBackend.h"
#include "engine/backends/sdl/SdlClock.h"
#include "engine/backends/sdl/SdlEventPump.h"
#include "engine/backends/sdl/SdlFile.h"
#include "engine/backends/sdl/SdlWindow.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/platform/Signals.h"
#include "engine/platform/WebStorage.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screenshot.h"
#include "engine/runtime/MainLoop.h"
#include "engine/runtime/RunReport.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/ui/SafeArea.h"

namespace app {
namespace {

constexpr int kDefaultFrameRate = 60;
constexpr double kReplayFrameSeconds = 1.0 / 60.0;
constexpr double kMinBatchSeconds = 0.008;
constexpr double kMaxBatchSeconds = 0.25;

int Fail(int status, const std::string& message) {
    std::fprintf(stderr, "zorblings: %s\n", message.c_str());
    return status;
}

}  // namespace

WindowedRunner::WindowedRunner(const Options& options) : _options(options) {}

WindowedRunner::~WindowedRunner() {
    if (_open && !_closed) Close();
    _pump.reset();
    _runtime.reset();
    engine::Audio::SetBackend(nullptr);
    _audio.reset();
    _renderer.reset();  // needs the context: before the window goes
    _window.reset();
    engine::LocalTime::SetSource(nullptr);
}

engine::IRealClock& WindowedRunner::GameClock() const {
    if (_replayClock) return *_replayClock;
    return *_clock;
}

int WindowedRunner::Open() {
    engine::Application::SetHeadless(false);
    _clock = std::make_unique<engine::SdlClock>();
    std::string error;
    std::vector<ReplayEvent> replayEvents;
    if (!_options.replay.empty()) {
        auto events = LoadReplay(_options.replay, error);
        if (!events) return Fail(2, error);
        replayEvents = std::move(*events);
        _replayClock = std::make_unique<engine::SimulatedClock>();
        // Adverts and dialogs close by themselves as headless, or a replay would wait on them for good.
        engine::Application::SetReplaying(true);
        // Unless someone at the screen closed them, and the recording holds those presses.
        engine::Application::SetAttendedReplay(IsAttended(replayEvents));
    }
    if (!_options.now.empty()) {
        engine::LocalDateTime start;
        if (!engine::LocalTime::Parse(_options.now, start))
            return Fail(2, "--now takes \"YYYY-MM-DD HH:MM:SS\", not \"" + _options.now + "\"");
        _localTime = std::make_unique<engine::OffsetLocalTimeSource>(start, GameClock());
        engine::LocalTime::SetSource(_localTime.get());
    }

    engine::WindowConfig config;
    config.width = _options.width;
    config.height = _options.height;
    _window = engine::SdlWindow::Open(config, &error);
    if (!_window) return Fail(3, error);
    engine::Screen::SetSize(_window->drawableWidth(), _window->drawableHeight());
    // SDL 2 knows no safe area; the command line gives it where a notch or a home bar needs one.
    engine::SafeArea::SetInsets(
        {static_cast<float>(_options.safeArea[0]), static_cast<float>(_options.safeArea[2]),
         static_cast<float>(_options.safeArea[1]), static_cast<float>(_options.safeArea[3])});

    auto font = engine::SdlFile::ReadFont(engine::Resources::ContentRoot(), &error);
    if (!font) return Fail(1, error);
    _font = *font;
    _renderer = engine::Renderer::Create(std::move(*font), &error);
    if (!_renderer) return Fail(1, "cannot draw: " + error);

    if (!_options.mute) {
        _audio = engine::SdlAudioBackend::Open(&error);
        if (_audio) {
            engine::Audio::SetBackend(_audio.get());
        } else {
            engine::Log::Info("Sound is off: " + error);
        }
    }

    _runtime = std::make_unique<engine::Runtime>(GameClock());
    _pump = std::make_unique<engine::SdlEventPump>(*_runtime);
    if (!_runtime->LoadScene(_options.scene, &error)) return 1;  // the runtime has said why
    if (_replayClock) {
        _replay = std::make_unique<ReplayDriver>(std::move(replayEvents), *_runtime);
        // The window's own reasons to pause (minimised, menu) still count; a replay's pause is one more.
        _replay->pauseHandler = [this](bool paused) {
            _pump->SetHeldPaused(paused);
            _pump->ApplyPause();
        };
        _runtime->platformEventPump = [this] {
            _replay->Apply(engine::Time::timeAsDouble() + _replayPausedSeconds);
        };
    }
    if (!_options.record.empty()) {
        _recorder = std::make_unique<Recorder>(_options.record);
        if (!_recorder->ok()) return Fail(1, "cannot write the recording to " + _options.record);
        _recorder->Attach(*_runtime->scene());
        if (!engine::Application::isUnattended()) _recorder->Attended();
    }
    // Opening the trace says why it cannot.
    if (!_options.trace.empty() && !_runtime->scene()->GetModule<TraceModule>().Open(_options.trace))
        return 1;
    _nextFrame = _clock->Now();
    _open = true;
    return 0;
}

bool WindowedRunner::RunsUntilReplayEnds() const {
    return _replay && !_options.frames && !_options.seconds;
}

bool WindowedRunner::RunIsOver() const {
    if (_options.frames) return _frames >= *_options.frames;
    // Game seconds, as headless, replay or not: the game's clock stands still while paused and falls behind
    // the wall clock where a frame takes longer than the step clamp allows (a stall, a slow software GPU).
    // The small margin keeps the sum of frame times from missing a whole number by a rounding.
    if (_options.seconds) return engine::Time::timeAsDouble() >= *_options.seconds - 1e-9;
    return false;
}

void WindowedRunner::Draw() {
    const int w = _window->drawableWidth(), h = _window->drawableHeight();
    _renderer->Render(_runtime->scene(), w, h, _pump->menuOpen() ? &_menu : nullptr);
}

bool WindowedRunner::Frame() {
    if (!_open || _done) return false;
    const double frameStart = _clock->Now();
    _pump->SetViewport(_window->windowWidth(), _window->windowHeight(), _window->drawableWidth(),
                       _window->drawableHeight());
    _pump->Pump();
    for (engine::Vector2 press : _pump->TakeMenuPresses()) {
        switch (_menu.HitTest(press)) {
            case PauseMenu::Choice::Resume:
                _pump->SetMenuOpen(false);
                break;
            case PauseMenu::Choice::Quit:
                _done = true;
                break;
            case PauseMenu::Choice::None:
                break;
        }
    }
    _pump->ApplyPause();
    if (_done || _pump->quitRequested() || engine::QuitSignalReceived() ||
        engine::Application::quitRequested()) {
        _done = true;
        return false;
    }
    if (engine::SdlEventPump::TakeGraphicsRestored()) {
        // The lost context took every buffer, texture and program with it: a new renderer makes them again
        // (the old one's deletes name objects the context no longer has, which it ignores).
        std::string error;
        _renderer = engine::Renderer::Create(_font, &error);
        if (!_renderer) {
            engine::Log::Error("The graphics came back, but drawing cannot start again: " + error);
            _done = true;
            return false;
        }
        engine::Log::Info("Graphics restored");
    }
    engine::Screen::SetSize(_window->drawableWidth(), _window->drawableHeight());
    // Drawable pixels per window point: what the renderer's pixel-density cap is measured against.
    // --scale stands in for a phone's device scale where the window has none (a desktop, Xvfb).
    if (_options.scale > 0)
        engine::Screen::SetPixelsPerPoint(static_cast<float>(_options.scale));
    else if (_window->windowWidth() > 0)
        engine::Screen::SetPixelsPerPoint(static_cast<float>(_window->drawableWidth()) /
                                          static_cast<float>(_window->windowWidth()));
    // The game asks for a timeout only to let the screen sleep; otherwise it stays awake while we run.
    _window->SetScreenSaverAllowed(engine::Screen::sleepTimeout() > 0);

    // Where the browser paces frames, a replay would take its length in drawn frames, and a software GPU
    // draws a few a second. So it plays game frames for as long as the last drawn frame took besides them
    // (at least a few milliseconds, at most a quarter second so the page stays responsive), and only the
    // last is drawn. The game's clock is the replay's, so the result is the same as one frame per draw.
    const bool batched = _replayClock && engine::MainLoopIsHostPaced();
    const double budget = std::clamp(_lastFrameOverhead, kMinBatchSeconds, kMaxBatchSeconds);
    const double stepsStart = _clock->Now();
    do {
        Step();
    } while (batched && !_done && _clock->Now() - stepsStart < budget);
    const double stepsEnd = _clock->Now();
    if (!_pump->minimized()) {
        Draw();
        _window->SwapBuffers();
    }
    // What the frame cost besides the game frames, up to the start of the next: drawing and the browser's
    // own work between animation frames.
    if (_lastFrameStart >= 0.0) _lastFrameOverhead = frameStart - _lastFrameStart - _lastStepSeconds;
    _lastFrameStart = frameStart;
    _lastStepSeconds = stepsEnd - stepsStart;
    return !_done;
}

void WindowedRunner::Step() {
    const bool running = !_runtime->paused();
    if (_recorder && running != !_wasPaused) _recorder->Pause(engine::Time::timeAsDouble(), !running);
    _wasPaused = !running;
    if (_replayClock) {
        _replayClock->Advance(kReplayFrameSeconds);
        // Paused, the game's clock stands still: the replay's goes on, or nothing could resume it.
        if (!running) {
            _replayPausedSeconds += kReplayFrameSeconds;
            _replay->Apply(engine::Time::timeAsDouble() + _replayPausedSeconds);
        }
    }
    _runtime->Frame();
    if (running) ++_frames;
    if (_recorder && running) _recorder->Frame(engine::Time::timeAsDouble());
    if (_replay && (_replay->QuitRequested() || (RunsUntilReplayEnds() && _replay->Finished()))) _done = true;
    if (RunIsOver() || engine::Application::quitRequested()) _done = true;
}

void WindowedRunner::WaitForNextFrame() {
    const int fps = engine::Application::targetFrameRate() > 0 ? engine::Application::targetFrameRate()
                                                               : kDefaultFrameRate;
    // Minimised there is nothing to draw: poll for the restore a few times a second.
    const double period = _pump && _pump->minimized() ? 0.1 : 1.0 / fps;
    const double now = _clock->Now();
    _nextFrame += period;
    // Fell behind (a stall, a slow frame): start counting again from now rather than rushing to catch up.
    if (_nextFrame < now - period) _nextFrame = now;
    _clock->SleepUntil(_nextFrame);
}

int WindowedRunner::Close() {
    if (!_open || _closed) return 0;
    _closed = true;
    int status = 0;
    if (!_options.screenshot.empty()) {
        // The last frame once more, with no pause menu over it, read back before anything is shown.
        const int w = _window->drawableWidth(), h = _window->drawableHeight();
        _renderer->Render(_runtime->scene(), w, h, nullptr);
        std::string png = engine::EncodePng(_renderer->ReadPixels(w, h)), error;
        if (png.empty() || !engine::SdlFile::WriteAll(_options.screenshot, png, &error)) {
            engine::Log::Error("Cannot write the screenshot: " + (error.empty() ? "encoding failed" : error));
            status = 1;
        }
    }
    if (_recorder) _recorder->Quit(engine::Time::timeAsDouble());
    _runtime->Quit();
    if (!_options.report.empty()) {
        auto report = engine::RunReport::Build(_runtime->scene(), static_cast<int>(_frames),
                                               engine::Time::timeAsDouble());
        std::string text = report.dump(2) + "\n", error;
        if (_options.report == "-") {
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fflush(stdout);
        } else if (!engine::SdlFile::WriteAll(_options.report, text, &error)) {
            engine::Log::Error("Cannot write the report: " + error);
            status = 1;
        }
    }
    _runtime->UnloadScene();
    return status;
}

int RunWindowed(const Options& options, std::function<void()> afterClose) {
    auto runner = std::make_shared<WindowedRunner>(options);
    if (int status = runner->Open(); status != 0) return status;
    // The page's own hidden/closed notice pauses the game (which saves) before storage is written back.
    // Held as one of the pump's reasons, or its next frame would lift the pause again.
    engine::WebStorage::SetPageHiddenHandler([runner](bool hidden) {
        if (!runner->pump()) return;
        runner->pump()->SetPageHidden(hidden);
        runner->pump()->ApplyPause();
    });
    return engine::RunMainLoop(
        [runner] {
            bool more = runner->Frame();
            if (more && !engine::MainLoopIsHostPaced()) runner->WaitForNextFrame();
            return more;
        },
        [runner, afterClose] {
            engine::WebStorage::SetPageHiddenHandler(nullptr);
            int status = runner->Close();
            if (afterClose) afterClose();
            return status;
        });
}

}  // namespace app
