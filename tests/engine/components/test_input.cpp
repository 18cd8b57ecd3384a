// Keys, virtual buttons and pointer state as fed by the platform and settled once per frame.
#include <gtest/gtest.h>

#include "ComponentsTest.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/InputModule.h"

using namespace engine;
using componenttest::kFrame;

namespace {
// Has no scene of its own; the tests that need one create it locally and make it the active scene.
class InputTest : public componenttest::ComponentsTest {};
}  // namespace

TEST_F(InputTest, KeyAndButtonFramesTable) {
    // "Jump" is Space; a second binding on W shows that a button is one switch over all its keys.
    Input::SetButtonKeys("Jump", {KeyCode::Space, KeyCode::W});
    // One row is one frame: its events are fed in order before the step, and the six flags are
    // what must be read after it.
    struct Step {
        std::vector<std::pair<bool, KeyCode>> feed;  // true = down
        bool keyDown, key, keyUp;                    // Space
        bool buttonDown, button, buttonUp;           // "Jump"
    };
    // The rows build on each other, since held keys carry over, so they cannot be reordered. When
    // Space goes up while W is held, the key reports its release but the button does not; its
    // release comes one row later with W. In the tap both edges are true while the held state is
    // false, so a press shorter than a frame is not lost.
    const Step steps[] = {
        {{{true, KeyCode::Space}}, true, true, false, true, true, false},
        {{}, false, true, false, false, true, false},                         // held: no second down
        {{{true, KeyCode::Space}}, false, true, false, false, true, false},   // the OS's key repeat
        {{{true, KeyCode::W}}, false, true, false, false, true, false},       // another key of a held button
        {{{false, KeyCode::Space}}, false, false, true, false, true, false},  // W still holds it
        {{{false, KeyCode::W}}, false, false, false, false, false, true},
        {{}, false, false, false, false, false, false},
        {{{true, KeyCode::Space}, {false, KeyCode::Space}}, true, false, true, true, false, true},  // a tap
        {{{false, KeyCode::Space}}, false, false, false, false, false, false},  // a stray up does nothing
    };
    Scene scene;
    Scene::SetActive(&scene);
    // Adds the module before the first frame, so each step settles the input itself instead of
    // waiting for a first read.
    scene.GetModule<InputModule>();
    int i = 0;
    for (auto& s : steps) {
        SCOPED_TRACE("frame " + std::to_string(i++));
        for (auto& [down, key] : s.feed) down ? InputFeed::KeyDown(key) : InputFeed::KeyUp(key);
        scene.Step(kFrame);
        EXPECT_EQ(Input::GetKeyDown(KeyCode::Space), s.keyDown);
        EXPECT_EQ(Input::GetKey(KeyCode::Space), s.key);
        EXPECT_EQ(Input::GetKeyUp(KeyCode::Space), s.keyUp);
        EXPECT_EQ(Input::GetButtonDown("Jump"), s.buttonDown);
        EXPECT_EQ(Input::GetButton("Jump"), s.button);
        EXPECT_EQ(Input::GetButtonUp("Jump"), s.buttonUp);
    }
}

TEST_F(InputTest, EventsFedDuringAFrameBelongToTheNext) {
    Scene scene;
    Scene::SetActive(&scene);
    scene.GetModule<InputModule>();
    scene.Step(kFrame);
    InputFeed::KeyDown(KeyCode::E);
    // Feeding only queues the event; the state that tests and hooks read changes when the next
    // frame settles.
    EXPECT_FALSE(Input::GetKey(KeyCode::E)) << "not before the frame it belongs to";
    // The runner's pump runs at frame step 1, before any hook reads input.
    scene.platformEventPump = [] { InputFeed::KeyDown(KeyCode::F1); };
    scene.Step(kFrame);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::E));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::F1)) << "fed in the pump, applied in the same frame";
    // Without this the pump would feed F1 again in the next step.
    scene.platformEventPump = nullptr;
    scene.Step(kFrame);
    // The down edge lasts a single frame, while the held state stays until a key up is fed.
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::E));
    EXPECT_TRUE(Input::GetKey(KeyCode::E));
}

TEST_F(InputTest, PointerStateAcrossFrames) {
    Scene scene;
    Scene::SetActive(&scene);
    scene.GetModule<InputModule>();
    InputFeed::PointerDown(3, {10, 20});
    InputFeed::MouseDown(PointerButton::Secondary, {5, 5});
    scene.Step(kFrame);
    // A finger and a pressed mouse button each count as a pointer; touchCount takes only the
    // finger.
    ASSERT_EQ(Input::pointerCount(), 2);
    EXPECT_EQ(Input::touchCount(), 1);
    // This reference is used only until the next step; the checks after it call GetTouch again.
    const PointerState& touch = Input::GetTouch(0);
    EXPECT_EQ(touch.id, 3);
    EXPECT_TRUE(touch.down && touch.pressedThisFrame && !touch.releasedThisFrame);
    EXPECT_TRUE(Input::GetMouseButton(PointerButton::Secondary));
    // A mouse button has a pointer id of its own, separate from the ids the platform gives to
    // fingers.
    EXPECT_EQ(Input::FindPointer(Input::MousePointerId(PointerButton::Secondary))->button,
              PointerButton::Secondary);

    InputFeed::PointerMove(3, {40, 60});
    InputFeed::MouseMove({7, 9});
    scene.Step(kFrame);
    EXPECT_FALSE(Input::GetTouch(0).pressedThisFrame);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(40, 60));
    // A move changes position only. The place of the press stays, so the distance dragged can be
    // worked out: here from (10, 20) to (40, 60), or 50 pixels.
    EXPECT_EQ(Input::GetTouch(0).pressPosition, Vector2(10, 20));
    EXPECT_EQ(Input::mousePosition(), Vector2(7, 9));

    InputFeed::ReleaseAll();  // focus lost
    scene.Step(kFrame);
    EXPECT_EQ(Input::pointerCount(), 2) << "released pointers stay readable for their last frame";
    EXPECT_TRUE(Input::GetTouch(0).releasedThisFrame);
    // ReleaseAll carries no position, so the pointer keeps the last one it was moved to.
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(40, 60));
    EXPECT_FALSE(Input::GetMouseButton(PointerButton::Secondary));
    scene.Step(kFrame);
    // The frame after the release drops both pointers.
    EXPECT_EQ(Input::pointerCount(), 0);
}

TEST_F(InputTest, AReadFromAHookSettlesAScenesInput) {
    // No InputModule and no canvas: the first read from Update settles the frame and adds the module.
    struct Reader : Component {
        // One entry per Update, so the index is the frame in which the value was read.
        std::vector<bool> downs;
        void Update() override { downs.push_back(Input::GetKeyDown(KeyCode::Return)); }
    };
    Scene scene;
    Scene::SetActive(&scene);
    auto* reader = scene.CreateGameObject("Reader")->AddComponent<Reader>();
    InputFeed::KeyDown(KeyCode::Return);
    scene.Step(kFrame);
    // The key is still held from the first frame. Up and down fed together count as a new press,
    // so the second frame reports a down edge again.
    InputFeed::KeyUp(KeyCode::Return);
    InputFeed::KeyDown(KeyCode::Return);
    scene.Step(kFrame);
    scene.Step(kFrame);
    // Pressed, pressed again, then merely held: the third frame was fed nothing and has no edge.
    EXPECT_EQ(reader->downs, (std::vector<bool>{true, true, false}));
    // FindModule only looks the module up, so finding it shows that the read inside Update added
    // it.
    EXPECT_NE(scene.FindModule<InputModule>(), nullptr);
}

TEST_F(InputTest, UnknownButtonWarnsOnce) {
    LogCapture log;
    Scene scene;
    Scene::SetActive(&scene);
    scene.GetModule<InputModule>();
    for (int i = 0; i < 30; ++i) {
        scene.Step(kFrame);
        // A button with no keys bound reads as not pressed; it is no error that stops the frame.
        EXPECT_FALSE(Input::GetButtonDown("Jupm"));
    }
    // One warning for 30 reads, so a misspelt name polled each frame does not fill the log.
    EXPECT_EQ(log.Count(LogLevel::Warning, "Jupm"), 1);
}

TEST_F(InputTest, KeyNamesRoundTrip) {
    // Covers every value from 1 up to Count, so a newly added key without a name of its own fails
    // here: two keys sharing a name cannot both be found again from it.
    for (int k = 1; k < static_cast<int>(KeyCode::Count); ++k) {
        auto key = static_cast<KeyCode>(k);
        EXPECT_EQ(KeyCodeFromName(KeyCodeName(key)), key);
    }
    // A name that matches no key gives None.
    EXPECT_EQ(KeyCodeFromName("Spacebar"), KeyCode::None);
}
