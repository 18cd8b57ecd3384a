#pragma once
// The windowed game: an SDL window with a GLES 3.0 context, the renderer, sound, and the engine's frame
// loop on the wall clock. Frame() runs one frame and returns, so a desktop loop, a browser's animation
// callback or a phone's main loop can all drive it.
#include <functional>
#include <memory>
#include <string>

#include "app/Options.h"
#include "app/PauseMenu.h"

namespace engine {
class Runtime;
class Renderer;
class SdlAudioBackend;
class SdlClock;
class SdlEventPump;
class SdlWindow;
class OffsetLocalTimeSource;
class SimulatedClock;
class IRealClock;
}  // namespace engine

namespace app {

class WindowedRunner {
public:
    explicit WindowedRunner(const Options& options);
    ~WindowedRunner();
    WindowedRunner(const WindowedRunner&) = delete;
    WindowedRunner& operator=(const WindowedRunner&) = delete;

    // Window, renderer, sound and scene. 0 when ready; otherwise the exit status (3: no display, 1: the
    // scene or the font cannot be loaded, 2: a bad option), with a one-line message already printed.
    int Open();
    // Events, one engine frame, drawing and present. False once the run is over (time or frames used up,
    // quit asked for by the window, a signal, the pause menu or the game).
    bool Frame();
    // Sleeps until the next frame is due at Application::targetFrameRate (60 by default). Vsync, where
    // the display has it, already paced the swap, so this then waits little or not at all.
    void WaitForNextFrame();
    // The orderly end: screenshot, OnApplicationQuit and store flush, report. Returns the exit status.
    int Close();

    engine::Runtime* runtime() const { return _runtime.get(); }
    engine::Renderer* renderer() const { return _renderer.get(); }
    engine::SdlWindow* window() const { return _window.get(); }
    engine::SdlEventPump* pump() const { return _pump.get(); }
    long long frames() const { return _frames; }

private:
    void Draw();
    // One game frame: clocks, the engine's frame, recording and the run's end.
    void Step();
    bool RunIsOver() const;
    bool RunsUntilReplayEnds() const;
    engine::IRealClock& GameClock() const;

    Options _options;
    std::unique_ptr<engine::SdlClock> _clock;
    std::unique_ptr<engine::SdlWindow> _window;
    std::unique_ptr<engine::Renderer> _renderer;
    std::string _font;  // kept to make the renderer again after a lost graphics context
    std::unique_ptr<engine::SdlAudioBackend> _audio;
    std::unique_ptr<engine::Runtime> _runtime;
    std::unique_ptr<engine::SdlEventPump> _pump;
    std::unique_ptr<engine::OffsetLocalTimeSource> _localTime;
    PauseMenu _menu;
    std::unique_ptr<class Recorder> _recorder;
    // With --replay the game runs on a steady clock, 1/60 s per frame as headless does, so a replay plays
    // the same here as there; the window is still paced by the wall clock.
    std::unique_ptr<engine::SimulatedClock> _replayClock;
    std::unique_ptr<class ReplayDriver> _replay;
    double _replayPausedSeconds = 0.0;
    bool _wasPaused = false;
    long long _frames = 0;
    double _nextFrame = 0.0;
    // Wall-clock seconds: when the last Frame() began, its game frames took, and the rest of it cost.
    double _lastFrameStart = -1.0, _lastStepSeconds = 0.0, _lastFrameOverhead = 0.0;
    bool _open = false, _done = false, _closed = false;
};

// Open, Frame until done (pacing each frame), Close, then afterClose. In a page the frames run from the
// browser after this returns.
int RunWindowed(const Options& options, std::function<void()> afterClose = {});

}  // namespace app
