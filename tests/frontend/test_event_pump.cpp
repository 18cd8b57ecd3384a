// SDL events pushed into SDL's own queue, through the event pump, into the engine: pointers and buttons as
// the event system sees them, keys and virtual buttons, pause from focus and minimise.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/SceneLoader.h"
#include "engine/backends/sdl/SdlEventPump.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/runtime/EngineModule.h"
#include "engine/runtime/Runtime.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/PointerEvents.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

// One delivered pointer event, kept as plain values so that a test can check it after the frame
// that produced it is over.
struct Seen {
    std::string what;
    int id;
    PointerButton button;
    Vector2 position;
};

// Records what the event system delivers to a full-window element.
class PointerRecorder : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    // Static because the scene loader creates the component and the tests hold no pointer to it.
    // The list outlives each fixture, so SetUp clears it.
    static inline std::vector<Seen> seen;
    void OnPointerDown(const PointerEventData& d) override {
        seen.push_back({"down", d.pointerId, d.button, d.position});
    }
    void OnPointerUp(const PointerEventData& d) override {
        seen.push_back({"up", d.pointerId, d.button, d.position});
    }
};

// Keeps the pause callbacks in order, so that a test can check that each change arrived and that
// none was repeated.
class PauseRecorder : public Component {
public:
    static inline std::vector<bool> pauses;
    void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
};

// A 400 x 300 window on a screen of twice the density: 800 x 600 drawable pixels.
class EventPumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        // The queue belongs to the whole process, so events left by an earlier test would
        // otherwise reach this test's first pump.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        testsupport::ResetEngineClock();
        ProcessState::ResetAll();
        Application::ResetForNewProcess();
        RegisterEngine();
        // The scene text below names both recorders by these strings, so they have to be
        // registered before LoadText runs.
        ComponentRegistry::Register<PointerRecorder>("PointerRecorder");
        ComponentRegistry::Register<PauseRecorder>("PauseRecorder");
        PointerRecorder::seen.clear();
        PauseRecorder::pauses.clear();
        Screen::SetSize(800, 600);
        std::string error;
        // The Pad's anchors span the canvas with no size difference, so a press anywhere in the
        // window lands on the recorder. The Stick is a small square at the top right corner, away
        // from every point the tests press.
        auto scene = SceneLoader::LoadText(R"({"objects": [
          {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "PauseRecorder"}], "children": [
            {"name": "Pad", "components": [
              {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
              {"type": "Image"}, {"type": "PointerRecorder"}]},
            {"name": "Stick", "components": [
              {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "sizeDelta": [10, 10]},
              {"type": "Joystick"}]}]}]})",
                                           "pump.json", &error);
        ASSERT_TRUE(scene) << error;
        runtime.SetScene(std::move(scene));
        // Window units first, then drawable pixels. The pixel size has to agree with
        // Screen::SetSize above, or pointer positions and the layout would use different scales.
        pump.SetViewport(400, 300, 800, 600);
        Frame();
    }
    void TearDown() override {
        runtime.UnloadScene();
        // Input is read through static functions, so a key or pointer still held at the end of a
        // test would carry over into the next one.
        InputFeed::Reset();
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }

    // Pumps before the runtime's frame, so that events pushed by a test are visible in that same
    // frame. The clock moves by a fixed sixtieth of a second, which keeps the tests independent of
    // real time.
    void Frame() {
        pump.Pump();
        clock.Advance(1.0 / 60.0);
        runtime.Frame();
    }
    // SDL copies the event, so a local one is enough. SDL_PushEvent returns 1 only when the event
    // was queued; 0 means a filter dropped it, which fails here too.
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    // Takes x and y as SDL gives them for touches: fractions of the window from 0 to 1, counted
    // from the top left.
    static void Finger(Uint32 type, SDL_TouchID touch, SDL_FingerID finger, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = touch;
        e.tfinger.fingerId = finger;
        e.tfinger.x = x;
        e.tfinger.y = y;
        Push(e);
    }
    static void Mouse(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        e.button.which = which;
        Push(e);
    }
    static void Motion(int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.which = which;
        Push(e);
    }
    // Sets only the scancode and leaves the key symbol at zero, so the mapping under test is by
    // physical key and not by keyboard layout.
    static void Key(Uint32 type, SDL_Scancode sc, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = sc;
        e.key.repeat = repeat ? 1 : 0;
        Push(e);
    }
    static void Window(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        Push(e);
    }

    // The runtime is built from the clock and the pump from the runtime. Members are constructed
    // in the order they are declared, so this order must stay.
    SimulatedClock clock;
    Runtime runtime{clock};
    SdlEventPump pump{runtime};
};

void ExpectNear(Vector2 a, Vector2 b) {
    EXPECT_NEAR(a.x, b.x, 0.01f);
    EXPECT_NEAR(a.y, b.y, 0.01f);
}

}  // namespace

TEST_F(EventPumpTest, EveryFingerIsItsOwnPointerInPixelsFromTheBottomLeft) {
    Finger(SDL_FINGERDOWN, 7, 1001, 0.25f, 0.5f);
    Finger(SDL_FINGERDOWN, 7, 2002, 0.75f, 0.25f);
    Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    ASSERT_EQ(PointerRecorder::seen.size(), 2u);
    EXPECT_EQ(PointerRecorder::seen[0].id, 0);
    EXPECT_EQ(PointerRecorder::seen[1].id, 1);
    // 0.25 of 800 is 200, and 0.5 from the top of 600 is 300 from the bottom. The second finger is
    // 0.25 from the top, so its y is 0.75 * 600 = 450.
    ExpectNear(PointerRecorder::seen[0].position, {200, 300});
    ExpectNear(PointerRecorder::seen[1].position, {600, 450});
    EXPECT_EQ(PointerRecorder::seen[1].button, PointerButton::Primary);

    // The first finger moves while the second lifts: each pointer keeps its own story.
    Finger(SDL_FINGERMOTION, 7, 1001, 0.3f, 0.5f);
    Finger(SDL_FINGERUP, 7, 2002, 0.75f, 0.25f);
    Frame();
    ExpectNear(Input::FindPointer(0)->position, {240, 300});
    EXPECT_TRUE(Input::FindPointer(0)->down);
    // A lifted pointer can still be found during the frame of its release.
    EXPECT_TRUE(Input::FindPointer(1)->releasedThisFrame);
    // Two presses and one lift: the recorder handles no motion, so the first finger's move adds
    // nothing.
    ASSERT_EQ(PointerRecorder::seen.size(), 3u);
    EXPECT_EQ(PointerRecorder::seen[2].what, "up");
    EXPECT_EQ(PointerRecorder::seen[2].id, 1);

    // A new finger gets the lowest free id; an unknown finger's motion or lift changes nothing.
    Finger(SDL_FINGERDOWN, 7, 3003, 0.5f, 0.5f);
    Finger(SDL_FINGERUP, 7, 4004, 0.1f, 0.1f);
    Frame();
    // Id 1 became free when finger 2002 lifted, while finger 1001 still holds 0.
    ASSERT_NE(Input::FindPointer(1), nullptr);
    EXPECT_TRUE(Input::FindPointer(1)->pressedThisFrame);
    EXPECT_EQ(Input::touchCount(), 2);
    Finger(SDL_FINGERUP, 7, 1001, 0.3f, 0.5f);
    Finger(SDL_FINGERUP, 7, 3003, 0.5f, 0.5f);
    Frame();
    // The frame of a release still knows the pointer, so the count is read one frame later.
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(EventPumpTest, MouseButtonsArePointersWithTheirButton) {
    struct Case {
        Uint8 sdl;
        PointerButton button;
    } cases[] = {{SDL_BUTTON_LEFT, PointerButton::Primary},
                 {SDL_BUTTON_RIGHT, PointerButton::Secondary},
                 {SDL_BUTTON_MIDDLE, PointerButton::Middle}};
    for (const Case& c : cases) {
        PointerRecorder::seen.clear();
        Mouse(SDL_MOUSEBUTTONDOWN, c.sdl, 100, 50);
        Frame();
        // Window units to drawable pixels, the pixel's centre, y flipped.
        const Vector2 at((100 + 0.5f) * 2, (300 - 50 - 0.5f) * 2);
        ASSERT_EQ(PointerRecorder::seen.size(), 1u);
        EXPECT_EQ(PointerRecorder::seen[0].id, Input::MousePointerId(c.button));
        EXPECT_EQ(PointerRecorder::seen[0].button, c.button);
        // The press at (100, 50) becomes (100.5 * 2, 249.5 * 2) = (201, 499).
        ExpectNear(PointerRecorder::seen[0].position, at);
        EXPECT_TRUE(Input::GetMouseButton(c.button));
        Motion(120, 60);
        Frame();
        // With the same conversion, (120, 60) becomes (120.5 * 2, 239.5 * 2) = (241, 479).
        ExpectNear(Input::FindPointer(Input::MousePointerId(c.button))->position, {241, 479});
        Mouse(SDL_MOUSEBUTTONUP, c.sdl, 120, 60);
        Frame();
        EXPECT_FALSE(Input::GetMouseButton(c.button));
        ASSERT_EQ(PointerRecorder::seen.size(), 2u);
        EXPECT_EQ(PointerRecorder::seen[1].what, "up");
        EXPECT_EQ(PointerRecorder::seen[1].button, c.button);
    }
}

// SDL can turn touches into mouse events and mouse events into touches, marking them with these
// two reserved ids. If the pump took them as real, one tap would arrive as two pointers.
TEST_F(EventPumpTest, SynthesisedMouseAndTouchEventsAreDropped) {
    Mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10, SDL_TOUCH_MOUSEID);
    Motion(50, 50, SDL_TOUCH_MOUSEID);
    Finger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 1, 0.5f, 0.5f);
    Frame();
    EXPECT_TRUE(PointerRecorder::seen.empty());
    EXPECT_EQ(Input::pointerCount(), 0);
    ExpectNear(Input::mousePosition(), {0, 0});
    // The real touch behind the synthetic mouse press still counts, once.
    Finger(SDL_FINGERDOWN, 3, 1, 0.5f, 0.5f);
    // (200, 150) in window units is the same point as (0.5, 0.5) of the window, as it is when SDL
    // makes a mouse press from a touch.
    Mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 200, 150, SDL_TOUCH_MOUSEID);
    Frame();
    ASSERT_EQ(PointerRecorder::seen.size(), 1u);
    EXPECT_EQ(PointerRecorder::seen[0].id, 0);
}

TEST_F(EventPumpTest, KeysDriveVirtualButtons) {
    Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
    Key(SDL_KEYDOWN, SDL_SCANCODE_W);
    Frame();
    EXPECT_TRUE(Input::GetButtonDown("Jump"));
    EXPECT_TRUE(Input::GetButton("Jump"));
    EXPECT_TRUE(Input::GetKey(KeyCode::W));
    Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE, true);  // auto-repeat is not a new press
    Frame();
    EXPECT_FALSE(Input::GetButtonDown("Jump"));
    EXPECT_TRUE(Input::GetButton("Jump"));
    Key(SDL_KEYUP, SDL_SCANCODE_SPACE);
    Frame();
    EXPECT_TRUE(Input::GetButtonUp("Jump"));
    EXPECT_FALSE(Input::GetButton("Jump"));
    // W was pressed in the first frame and never let go, so releasing Space must not have touched
    // it.
    EXPECT_TRUE(Input::GetKey(KeyCode::W));
    struct Case {
        SDL_Scancode sc;
        KeyCode key;
    } keys[] = {{SDL_SCANCODE_A, KeyCode::A},
                {SDL_SCANCODE_D, KeyCode::D},
                {SDL_SCANCODE_UP, KeyCode::Up},
                {SDL_SCANCODE_LEFT, KeyCode::Left},
                {SDL_SCANCODE_LSHIFT, KeyCode::LeftShift},
                {SDL_SCANCODE_C, KeyCode::C},
                {SDL_SCANCODE_E, KeyCode::E},
                {SDL_SCANCODE_F1, KeyCode::F1}};
    // Press and release go into separate frames because GetKeyDown and GetKeyUp each report a
    // change within a single frame.
    for (const Case& k : keys) {
        Key(SDL_KEYDOWN, k.sc);
        Frame();
        EXPECT_TRUE(Input::GetKeyDown(k.key)) << KeyCodeName(k.key);
        Key(SDL_KEYUP, k.sc);
        Frame();
        EXPECT_TRUE(Input::GetKeyUp(k.key)) << KeyCodeName(k.key);
    }
}

TEST_F(EventPumpTest, DirectionKeysSteerTheStick) {
    // The runtime owns the scene until TearDown, so this pointer holds for the whole test.
    const Joystick* stick = runtime.scene()->FindByPath("Canvas/Stick")->GetComponent<Joystick>();
    struct Step {
        Uint32 type;
        SDL_Scancode key;
        Vector2 direction;
    } steps[] = {
        {SDL_KEYDOWN, SDL_SCANCODE_W, {0, 1}},
        {SDL_KEYDOWN, SDL_SCANCODE_D, {0.7071f, 0.7071f}},
        {SDL_KEYUP, SDL_SCANCODE_W, {1, 0}},
        {SDL_KEYDOWN, SDL_SCANCODE_LEFT, {0, 0}},  // right and left cancel out
        {SDL_KEYUP, SDL_SCANCODE_D, {-1, 0}},
        {SDL_KEYDOWN, SDL_SCANCODE_DOWN, {-0.7071f, -0.7071f}},
        {SDL_KEYUP, SDL_SCANCODE_LEFT, {0, -1}},
        {SDL_KEYUP, SDL_SCANCODE_DOWN, {0, 0}},
    };
    // The steps build on each other, since a key stays held until its own release. W with D gives
    // (1, 1), shortened to length 1, hence 0.7071 on both axes. Letters and arrows feed the same
    // axes, which is why D and Left cancel out.
    for (const Step& step : steps) {
        Key(step.type, step.key);
        Frame();
        ExpectNear(stick->Direction(), step.direction);
    }
    // Losing focus lets go of the keys, and of the stick.
    Key(SDL_KEYDOWN, SDL_SCANCODE_A);
    Frame();
    // No release of A is ever pushed, so a centred stick can only come from the loss of focus.
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    Frame();
    ExpectNear(stick->Direction(), {0, 0});
}

TEST_F(EventPumpTest, FocusMinimiseAndEscapePauseTheGame) {
    Key(SDL_KEYDOWN, SDL_SCANCODE_D);
    Frame();
    ASSERT_TRUE(Input::GetKey(KeyCode::D));
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Frame();
    EXPECT_TRUE(runtime.paused());
    Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    Frame();
    EXPECT_FALSE(runtime.paused());
    EXPECT_FALSE(Input::GetKey(KeyCode::D)) << "a key held when focus went is released";

    Window(SDL_WINDOWEVENT_MINIMIZED);
    Frame();
    EXPECT_TRUE(pump.minimized());
    Window(SDL_WINDOWEVENT_RESTORED);
    Frame();
    EXPECT_FALSE(pump.minimized());

    // Escape opens the pause menu; presses then go to the menu, not the game.
    Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
    // Queued after Escape, so the menu is already open when the pump reaches this press.
    Mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 200, 150);
    Frame();
    EXPECT_TRUE(pump.menuOpen());
    EXPECT_TRUE(runtime.paused());
    EXPECT_EQ(pump.TakeMenuPresses().size(), 1u);
    // The release comes first so that the next key-down is a new press, which closes the menu
    // again.
    Key(SDL_KEYUP, SDL_SCANCODE_ESCAPE);
    Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
    Frame();
    EXPECT_FALSE(pump.menuOpen());
    EXPECT_FALSE(runtime.paused());
    EXPECT_TRUE(PointerRecorder::seen.empty());
    // One true and false pair each for focus, minimising and the menu, in that order.
    EXPECT_EQ(PauseRecorder::pauses, (std::vector<bool>{true, false, true, false, true, false}));

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    // Pumping alone has to be enough to see the request, without a runtime frame after it.
    pump.Pump();
    EXPECT_TRUE(pump.quitRequested());
}
