// The windowed runner in this process, on a private Xvfb: window size, pause and quit from window events,
// the render resolution.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "XvfbDisplay.h"
#include "app/PauseMenu.h"
#include "app/WindowedRunner.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/backends/sdl/SdlEventPump.h"
#include "engine/backends/sdl/SdlWindow.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/EngineModule.h"
#include "engine/runtime/Runtime.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

// Runs the windowed runner inside the test process and steers it by putting SDL events in the
// queue. An event has no effect until the next call of Frame, so each test pushes, runs a frame
// and then looks at the pause state, clock, screen or renderer. The engine keeps its state in
// statics, so the fixture resets it and registers the component types before a runner is opened.
// The probe component writes the application callbacks it receives to a static log, which tests
// compare after Close to check their order.
class FrontendProbe : public Component {
public:
    // Static because the engine creates the component by its registered name and the test holds no
    // pointer to it. It outlives the scene, so SetUp has to clear it.
    static inline std::vector<std::string> log;
    void OnApplicationPause(bool paused) override { log.push_back(paused ? "pause" : "resume"); }
    void OnApplicationQuit() override { log.push_back("quit"); }
};

app::Options WindowOptions(int width, int height, const char* scene = "scenes/Probe.json") {
    app::Options o;
    o.width = width;
    o.height = height;
    o.scene = scene;
    o.mute = true;
    return o;
}

class WindowTest : public ::testing::Test {
protected:
    // The clock, process, application and screen state would otherwise carry over from an earlier
    // test in the same process. The content root is set here so that the scene path in the options
    // is found among the fixtures.
    void SetUp() override {
        testsupport::ResetEngineClock();
        ProcessState::ResetAll();
        Application::ResetForNewProcess();
        Screen::ResetForNewProcess();
        RegisterEngine();
        ComponentRegistry::Register<FrontendProbe>("FrontendProbe");
        FrontendProbe::log.clear();
        Resources::SetContentRoot(std::string(ZORB_FIXTURES_DIR) + "/frontend");
    }
    // A resolution set by a test lives in static state, so it is cleared before whatever test runs
    // next.
    void TearDown() override { Screen::ResetForNewProcess(); }

    // Only queues the event; the runner reacts in its next Frame. SDL_PushEvent returns 1 when the
    // event was added, 0 when a filter dropped it and a negative number on an error.
    static void PushWindowEvent(const app::WindowedRunner& runner, Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        e.window.windowID = runner.window()->windowId();
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
};

}  // namespace

TEST_F(WindowTest, OpensAtTheAskedSizeLandscapeOrPortrait) {
    REQUIRE_DISPLAY();
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{720, 1280}, std::pair{500, 300}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        app::WindowedRunner runner(WindowOptions(w, h));
        ASSERT_EQ(runner.Open(), 0);
        EXPECT_EQ(runner.window()->drawableWidth(), w);
        EXPECT_EQ(runner.window()->drawableHeight(), h);
        // One frame has to run before the checks below, as they look at the screen size, scene
        // target and draw calls of a drawn frame.
        EXPECT_TRUE(runner.Frame());
        EXPECT_EQ(Screen::width(), w);
        EXPECT_EQ(Screen::height(), h);
        EXPECT_EQ(runner.renderer()->sceneTargetWidth(), w);
        EXPECT_EQ(runner.renderer()->sceneTargetHeight(), h);
        EXPECT_GT(runner.renderer()->stats().drawCalls, 0);
        EXPECT_EQ(runner.Close(), 0);
    }
}

TEST_F(WindowTest, MinimiseAndRestorePauseTheGameAndQuitEndsInOrder) {
    REQUIRE_DISPLAY();
    app::WindowedRunner runner(WindowOptions(320, 240));
    ASSERT_EQ(runner.Open(), 0);
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(runner.Frame());
    // Taken before the last normal frame, so that the running time measured below covers that
    // frame and the one that handles the minimise event.
    const auto lastRunning = std::chrono::steady_clock::now();
    ASSERT_TRUE(runner.Frame());

    PushWindowEvent(runner, SDL_WINDOWEVENT_MINIMIZED);
    ASSERT_TRUE(runner.Frame());
    EXPECT_TRUE(runner.runtime()->paused());
    EXPECT_TRUE(Application::isPaused());
    // Read after the frame that handled the event, since that frame is the one that pauses the
    // runtime.
    const float frozen = Time::time();
    const long long framesBefore = runner.frames();
    const auto minimisedAt = std::chrono::steady_clock::now();
    const float running = std::chrono::duration<float>(minimisedAt - lastRunning).count();
    // The sleeps add up to at least 100 ms, enough for a clock that kept running to show it.
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(runner.Frame());
    }
    EXPECT_EQ(Time::time(), frozen) << "the game clock stands still while minimised";
    EXPECT_EQ(runner.frames(), framesBefore);

    const float away = std::chrono::duration<float>(std::chrono::steady_clock::now() - minimisedAt).count();
    PushWindowEvent(runner, SDL_WINDOWEVENT_RESTORED);
    ASSERT_TRUE(runner.Frame());
    // With 16 ms of running and 100 ms away, the limit is 66 ms. A clock that counted the absence
    // would jump by 100 ms or more and fail.
    EXPECT_FALSE(runner.runtime()->paused());
    // The time away is not game time: the frame after the restore moves the clock by the last running
    // frame at most, not by the time spent minimised (both measured: a slow build's frames are slow).
    EXPECT_LT(Time::time() - frozen, running + away / 2);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    // Frame returns false once the quit is handled, and Close then gives the exit status.
    EXPECT_FALSE(runner.Frame());
    EXPECT_EQ(runner.Close(), 0);
    EXPECT_EQ(FrontendProbe::log, (std::vector<std::string>{"pause", "resume", "quit"}));
}

TEST_F(WindowTest, EscapeOpensThePauseMenuWhoseButtonsResumeAndQuit) {
    REQUIRE_DISPLAY();
    app::WindowedRunner runner(WindowOptions(640, 360));
    ASSERT_EQ(runner.Open(), 0);
    ASSERT_TRUE(runner.Frame());
    auto key = [](Uint32 type) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    };
    // Takes a point measured from the bottom left, as the menu's rectangles are, while SDL counts
    // y from the top: 90 becomes 270 in this window of height 360. The press and the release are
    // both handled by the next frame.
    auto click = [&](Vector2 pixel) {
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.windowID = runner.window()->windowId();
            e.button.x = static_cast<int>(pixel.x);
            e.button.y = static_cast<int>(360.0f - pixel.y);
            ASSERT_EQ(SDL_PushEvent(&e), 1);
        }
    };
    // A second menu laid out at the window's size gives the button rectangles without reaching
    // into the runner's own menu.
    app::PauseMenu layout;
    layout.Layout(640, 360);

    key(SDL_KEYDOWN);
    key(SDL_KEYUP);
    ASSERT_TRUE(runner.Frame());
    EXPECT_TRUE(runner.pump()->menuOpen());
    EXPECT_TRUE(runner.runtime()->paused());
    // The panel reaches half its height above its centre, so 0.45 lands just inside the top edge.
    click(layout.panel().center() + Vector2(0, layout.panel().height * 0.45f));  // the panel, not a button
    ASSERT_TRUE(runner.Frame());
    EXPECT_TRUE(runner.pump()->menuOpen());
    click(layout.resumeButton().center());
    ASSERT_TRUE(runner.Frame());
    EXPECT_FALSE(runner.pump()->menuOpen());
    EXPECT_FALSE(runner.runtime()->paused());

    key(SDL_KEYDOWN);
    ASSERT_TRUE(runner.Frame());
    click(layout.quitButton().center());
    EXPECT_FALSE(runner.Frame());
    EXPECT_EQ(runner.Close(), 0);
    // The second pause is followed directly by quit: leaving from the menu does not resume the
    // game first.
    EXPECT_EQ(FrontendProbe::log, (std::vector<std::string>{"pause", "resume", "pause", "quit"}));
}

TEST_F(WindowTest, SetResolutionDrawsTheSceneSmallerInTheSameWindow) {
    REQUIRE_DISPLAY();
    app::WindowedRunner runner(WindowOptions(640, 360));
    ASSERT_EQ(runner.Open(), 0);
    ASSERT_TRUE(runner.Frame());
    EXPECT_EQ(runner.renderer()->sceneTargetWidth(), 640);
    // Half of 640 by 360 is 320 by 180. Only the scene target shrinks; the window and the reported
    // screen width stay as they were.
    Screen::SetResolution(Screen::width() / 2, Screen::height() / 2);
    ASSERT_TRUE(runner.Frame());
    EXPECT_EQ(runner.renderer()->sceneTargetWidth(), 320);
    EXPECT_EQ(runner.renderer()->sceneTargetHeight(), 180);
    EXPECT_EQ(runner.window()->drawableWidth(), 640);
    EXPECT_EQ(runner.window()->drawableHeight(), 360);
    EXPECT_EQ(Screen::width(), 640);
    // The smaller picture still fills the window.
    Image8 shot = runner.renderer()->ReadPixels(640, 360);
    ASSERT_EQ(shot.width, 640);
    // Row 359, column 639 at four bytes a pixel is offset 921,596, the last pixel of the picture.
    const uint8_t* corner = &shot.rgba[(359u * 640u + 639u) * 4u];
    EXPECT_GT(corner[0] + corner[1] + corner[2], 60) << "the bottom-right corner is drawn, not left black";
    EXPECT_EQ(runner.Close(), 0);
}
