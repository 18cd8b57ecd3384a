// A session played in the window through its real event queue (keys, mouse presses on the game's buttons
// and on the pause menu, camera drags, closing the window), on the window's own wall clock and frame pacing,
// recorded with --record, replays headless to the same report. Events are sent when the game's clock
// reaches their time, as a player's would arrive, so frames of any length lie between them.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "GameProcess.h"
#include "XvfbDisplay.h"
#include "app/PauseMenu.h"
#include "app/WindowedRunner.h"
#include "engine/assets/Resources.h"
#include "engine/backends/sdl/SdlWindow.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Random.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/PreferencesStore.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/ui/RectTransform.h"
#include "game/GameModule.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

// Small, so the software renderer draws the session's 4,500 frames quickly.
constexpr int kWidth = 320, kHeight = 180;

class WindowSession {
public:
    explicit WindowSession(app::WindowedRunner& runner) : _runner(runner) {}

    void Key(SDL_Scancode key, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = key;
        e.key.windowID = _runner.window()->windowId();
        Push(e);
    }
    void Tap(SDL_Scancode key) {
        Key(key, true);
        Key(key, false);
    }
    // Window pixels from the top-left, as SDL gives them.
    void Mouse(Uint32 type, float x, float y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = _runner.window()->windowId();
            e.motion.x = static_cast<int>(x);
            e.motion.y = static_cast<int>(y);
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.windowID = _runner.window()->windowId();
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = static_cast<int>(x);
            e.button.y = static_cast<int>(y);
        }
        Push(e);
    }
    // A press and release on a rectangle given bottom-left up (the UI's and the menu's pixels).
    void Click(const Rect& r) {
        const Vector2 c = r.center();
        Mouse(SDL_MOUSEBUTTONDOWN, c.x, kHeight - c.y);
        Mouse(SDL_MOUSEBUTTONUP, c.x, kHeight - c.y);
    }
    void ClickButton(const char* path) {
        GameObject* go = _runner.runtime()->scene()->FindByPath(path);
        ASSERT_TRUE(go && go->activeInHierarchy()) << path << " is not showing";
        Click(RectTransform::ScreenRectOf(*go));
    }

private:
    void Push(SDL_Event& e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    app::WindowedRunner& _runner;
};

nlohmann::json ReadJson(const std::string& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in, nullptr, false);
}

}  // namespace

TEST(WindowSession, ARecordedSessionOfRealInputReplaysHeadlessToTheSameReport) {
    REQUIRE_DISPLAY();
    testsupport::TempDir dir;
    const std::string previousRoot = Resources::ContentRoot();
    testsupport::ResetEngineClock();
    ProcessState::ResetAll();
    Application::ResetForNewProcess();
    Screen::ResetForNewProcess();
    Resources::SetContentRoot(ZORB_CONTENT_DIR);
    game::RegisterGame();
    // What the program does before a run: the data folder, the store, the seed.
    ASSERT_TRUE(DataFolder::Set(dir.File("window")));
    ASSERT_TRUE(Prefs::Open(dir.File("window")));
    Random::InitState(7);

    const std::string clock = dir.File("clock.jsonl"), recording = dir.File("recording.jsonl");
    std::ofstream(clock) << R"({"t": 600, "quit": true})"
                         << "\n";
    app::Options o;
    o.width = kWidth;
    o.height = kHeight;
    o.mute = true;
    o.record = recording;
    o.report = dir.File("window.json");

    {
        app::WindowedRunner runner(o);
        ASSERT_EQ(runner.Open(), 0);
        WindowSession s(runner);
        app::PauseMenu menu;
        menu.Layout(kWidth, kHeight);
        // Times in 60ths of a game second; while paused the game's clock stands still, so the frames drawn
        // paused count on.
        const std::map<int, std::function<void()>> script = {
            {30, [&] { s.Key(SDL_SCANCODE_W, true); }},  // to the conveyor, with a jump
            {72, [&] { s.Key(SDL_SCANCODE_SPACE, true); }},
            {78, [&] { s.Key(SDL_SCANCODE_SPACE, false); }},
            {216, [&] { s.Key(SDL_SCANCODE_W, false); }},
            {600, [&] { s.Tap(SDL_SCANCODE_E); }},        // E presses Buy
            {630, [&] { s.Key(SDL_SCANCODE_S, true); }},  // home, behind the unit
            {960, [&] { s.Key(SDL_SCANCODE_S, false), s.Key(SDL_SCANCODE_A, true); }},
            {1056, [&] { s.Key(SDL_SCANCODE_A, false), s.Key(SDL_SCANCODE_S, true); }},
            {1116, [&] { s.Key(SDL_SCANCODE_S, false); }},
            {1500, [&] { s.ClickButton("MainCanvas/Controls/UpgradeButton"); }},  // Sell, with the mouse
            {1560, [&] { s.Key(SDL_SCANCODE_W, true); }},                         // to the next base along
            {1784, [&] { s.Key(SDL_SCANCODE_W, false), s.Key(SDL_SCANCODE_A, true); }},
            {2268, [&] { s.Key(SDL_SCANCODE_A, false); }},
            {3618, [&] { s.Tap(SDL_SCANCODE_E); }},  // its barrier is open: E presses Steal
            // Turn the camera and back, with drags above the stick, clear of the buttons (the way home is
            // then the same keys), moving every frame as a mouse does (the motions are sent below).
            {3680, [&] { s.Mouse(SDL_MOUSEBUTTONDOWN, 60, 55); }},
            {3705, [&] { s.Mouse(SDL_MOUSEBUTTONUP, 156, 55); }},
            {3720, [&] { s.Mouse(SDL_MOUSEBUTTONDOWN, 156, 55); }},
            {3745, [&] { s.Mouse(SDL_MOUSEBUTTONUP, 60, 55); }},
            {3840, [&] { s.Key(SDL_SCANCODE_D, true); }},  // and home with the stolen unit
            {4320, [&] { s.Key(SDL_SCANCODE_D, false), s.Key(SDL_SCANCODE_S, true); }},
            {4542, [&] { s.Key(SDL_SCANCODE_S, false); }},
            {4600, [&] { s.Tap(SDL_SCANCODE_ESCAPE); }},  // pause, and resume from the menu
            {4660, [&] { s.Click(menu.resumeButton()); }},
            {4680, [&] { s.Key(SDL_SCANCODE_SPACE, true), s.Key(SDL_SCANCODE_SPACE, false); }},  // a tap
            {4740,
             [&] {
                 SDL_Event quit{};
                 quit.type = SDL_QUIT;
                 SDL_PushEvent(&quit);
             }},
        };
        bool more = true;
        int pausedFrames = 0;  // 60ths of a second, at the pacing's 60 frames a second
        auto next = script.begin();
        for (int frame = 0; more && frame < 20000; ++frame) {
            const int v = static_cast<int>(std::lround(engine::Time::timeAsDouble() * 60.0)) + pausedFrames;
            while (next != script.end() && next->first <= v) (next++)->second();
            if (v > 3680 && v < 3705) s.Mouse(SDL_MOUSEMOTION, 60.0f + 4.0f * (v - 3680), 55);
            if (v > 3720 && v < 3745) s.Mouse(SDL_MOUSEMOTION, 156.0f - 4.0f * (v - 3720), 55);
            if (::testing::Test::HasFatalFailure()) break;
            more = runner.Frame();
            if (runner.runtime()->paused()) ++pausedFrames;
            if (more) runner.WaitForNextFrame();
        }
        EXPECT_FALSE(more) << "the window did not close";
        EXPECT_EQ(runner.Close(), 0);
    }
    Prefs::Close();
    Resources::SetContentRoot(previousRoot);
    if (::testing::Test::HasFatalFailure()) return;

    // The recording holds what the player did, as the player did it.
    std::ifstream in(recording);
    std::stringstream text;
    text << in.rdbuf();
    for (const char* seen : {"InteractButton", "UpgradeButton", "\"Space\"", "\"pointer\"", "\"pause\":true",
                             "\"pause\":false", "\"quit\""})
        EXPECT_NE(text.str().find(seen), std::string::npos) << seen << " not recorded:\n" << text.str();

    frontendtest::GameOptions h;
    h.args = {"--headless",
              "--seed",
              "7",
              "--size",
              "320x180",
              "--replay",
              recording,
              "--report",
              dir.File("headless.json"),
              "--data-dir",
              dir.File("headless")};
    h.timeoutSeconds = 120;
    frontendtest::GameRun run = frontendtest::RunGame(h);
    ASSERT_EQ(run.status, 0) << run.err;

    auto window = ReadJson(dir.File("window.json")), headless = ReadJson(dir.File("headless.json"));
    ASSERT_FALSE(window.is_discarded() || headless.is_discarded());
    // The session did what it set out to: bought, sold, and brought a stolen unit home.
    EXPECT_EQ(window["noticesShown"].value("CoinsSpent", 0), 1) << window.dump();
    EXPECT_EQ(window["noticesShown"].value("CoinsGained", 0), 1) << window.dump();
    EXPECT_FALSE(window["places"][0].is_null()) << window.dump();
    for (const char* key : {"coins", "places", "carried", "playerState"})
        EXPECT_EQ(window[key], headless[key]) << key;
    EXPECT_NEAR(window["cameraYaw"].get<double>(), headless["cameraYaw"].get<double>(), 0.5);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(window["playerPosition"][i].get<double>(), headless["playerPosition"][i].get<double>(),
                    0.5)
            << i;
}
