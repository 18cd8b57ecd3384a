// The on-screen controls and the keyboard "Jump" as events and flags, the drag-to-turn camera through the
// real event system, the angle smoothing, and the skins.
#include <gtest/gtest.h>

#include <cmath>

#include "ControllerWorld.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "game/controller/ButtonHighlighter.h"
#include "game/controller/CameraRotation.h"
#include "game/controller/FollowCamera.h"
#include "game/controller/InputCamera.h"
#include "game/controller/SkinChanger.h"
#include "game/controller/states/JumpState.h"
#include "game/controller/states/WalkState.h"

using namespace controllertest;
using engine::InputFeed;
using engine::PointerButton;
using engine::Vector2;
using engine::Vector3;
using game::CameraRotation;

namespace {

// Feeds simulated touches, mouse buttons and keys into a small controller scene and checks what
// comes out as input events, camera angles and active skins. A drag on the surface becomes drag
// values, CameraRotation adds these to a target yaw and pitch, the current angles ease after the
// target, and the follow target and camera rig take over the result. Fed input is picked up by the
// next step, so the order of feeding and stepping decides which frame an event belongs to. The
// angle smoothing is also tested alone through its static functions, without a scene.
struct Counts {
    int jump = 0, run = 0, runCancelled = 0, crouch = 0, crouchCancelled = 0, skin = 0;
};

// The handlers hold a reference to c, so it has to stay in place while the input raises events.
// Listening twice with the same counter would count each event double.
Counts& Listen(game::InputPlayer& input, Counts& c) {
    input.JumpPerformed.Subscribe([&c] { ++c.jump; });
    input.RunPerformed.Subscribe([&c] { ++c.run; });
    input.RunCancelled.Subscribe([&c] { ++c.runCancelled; });
    input.CrouchPerformed.Subscribe([&c] { ++c.crouch; });
    input.CrouchCancelled.Subscribe([&c] { ++c.crouchCancelled; });
    input.SkinButtonClicked.Subscribe([&c] { ++c.skin; });
    return c;
}

// Dereferences the lookup directly, so the scene must contain the button with its highlighter.
game::ButtonHighlighter& RunHighlight(ControllerWorld& w) {
    return *w.Find("GameCanvas/RunButton").GetComponent<game::ButtonHighlighter>();
}

TEST(PlayerInput, RunClicksAlternateTheEventsAndTheHighlightFollowsTheFlag) {
    ControllerWorld w("Floor");
    w.Step();
    Counts c;
    Listen(w.player().Input(), c);
    EXPECT_FALSE(RunHighlight(w).IsShown());
    for (int i = 1; i <= 5; ++i) {
        w.Click("RunButton");
        // Odd clicks switch running on and even ones switch it off. Integer division splits the
        // total: after 5 clicks there are (5 + 1) / 2 = 3 starts and 5 / 2 = 2 cancels.
        bool on = i % 2 == 1;
        EXPECT_EQ(w.player().Input().IsRunning(), on);
        EXPECT_EQ(RunHighlight(w).IsShown(), on);
        EXPECT_EQ(c.run, (i + 1) / 2);
        EXPECT_EQ(c.runCancelled, i / 2);
    }
    // Writing the flag it already has raises nothing and leaves the highlight alone.
    game::InputPlayer& input = w.player().Input();
    // Five clicks left the flag true, so this write changes nothing. The first false below raises
    // the third cancel and the second false is the repeat.
    input.SetIsRunning(true);
    EXPECT_EQ(c.run, 3);
    input.SetIsRunning(false);
    input.SetIsRunning(false);
    EXPECT_EQ(c.runCancelled, 3);
    EXPECT_FALSE(RunHighlight(w).IsShown());
}

TEST(PlayerInput, EveryCrouchClickIsACrouchPerformedAndNeverACancel) {
    ControllerWorld w("Floor");
    w.Step();
    Counts c;
    Listen(w.player().Input(), c);
    for (int i = 0; i < 4; ++i) {
        w.Click("CrouchButton");
        // A crouch click requests a state change that is applied at the next step, so each click
        // here meets the state the one before it led to.
        w.Step();
    }
    EXPECT_EQ(c.crouch, 4);
    EXPECT_EQ(c.crouchCancelled, 0);
    EXPECT_FALSE(w.player().Input().IsCrouching());  // the click does not touch the flag
    // The flag's own setter raises on a change only.
    w.player().Input().SetIsCrouching(true);
    // The repeat adds nothing: the write before it took the count from 4 to 5, and the false after
    // it raises the single cancel.
    w.player().Input().SetIsCrouching(true);
    w.player().Input().SetIsCrouching(false);
    EXPECT_EQ(c.crouch, 5);
    EXPECT_EQ(c.crouchCancelled, 1);
}

TEST(PlayerInput, KeyboardJumpOnlyInTheFrameItGoesDown) {
    ControllerWorld w("Floor");
    w.Step();
    Counts c;
    Listen(w.player().Input(), c);
    InputFeed::KeyDown(engine::KeyCode::Space);
    w.Step();
    EXPECT_EQ(c.jump, 1);
    w.Step(10);  // held
    EXPECT_EQ(c.jump, 1);
    InputFeed::KeyUp(engine::KeyCode::Space);
    // A frame passes with the key up, so the next KeyDown is a new press and not a continued hold.
    w.Step();
    InputFeed::KeyDown(engine::KeyCode::Space);
    w.Step();
    EXPECT_EQ(c.jump, 2);
    // A click and a key press in the same frame are two jumps: no debouncing.
    InputFeed::KeyUp(engine::KeyCode::Space);
    w.Step();
    InputFeed::KeyDown(engine::KeyCode::Space);
    // The click and the key each add one, taking the count from 2 to 4.
    w.Click("JumpButton");
    w.Step();
    EXPECT_EQ(c.jump, 4);
}

TEST(PlayerInput, TheKeyboardJumpJumps) {
    ControllerWorld w("Floor");
    w.Step(2);
    InputFeed::KeyDown(engine::KeyCode::Space);
    // One step reads the key; the second leaves time for the requested state to be applied.
    w.Step(2);
    EXPECT_TRUE(w.Is<game::JumpState>());
}

TEST(PlayerInput, TheJoystickReadsZeroWhenReleasedAndItsDirectionWhenHeld) {
    ControllerWorld w("Floor");
    w.Step();
    EXPECT_EQ(w.player().Input().Joystick()->Direction(), Vector2(0.0f));
    // A thumb half-way right on the stick (centre at (200, 200) pixels, radius 100).
    InputFeed::PointerDown(0, {250, 200});
    w.Step();
    Vector2 d = w.player().Input().Joystick()->Direction();
    // The touch is 50 pixels right of the centre, and 50 / 100 of the radius gives 0.5.
    EXPECT_NEAR(d.x, 0.5f, 1e-4f);
    EXPECT_NEAR(d.y, 0.0f, 1e-4f);
    InputFeed::PointerUp(0, {250, 200});
    w.Step();
    EXPECT_EQ(w.player().Input().Joystick()->Direction(), Vector2(0.0f));
}

TEST(PlayerInput, DisposeDetachesTheButtons) {
    ControllerWorld w("Floor");
    w.Step();
    Counts c;
    Listen(w.player().Input(), c);
    // The counters stay subscribed, so zero counts below mean that the buttons no longer reach the
    // input, not that nobody was listening.
    w.player().Input().Dispose();
    w.Click("JumpButton");
    w.Click("RunButton");
    w.Click("CrouchButton");
    w.Click("SkinButton");
    EXPECT_EQ(c.jump + c.run + c.crouch + c.skin, 0);
}

// ---------------------------------------------------------------- camera

CameraRotation& Rotation(ControllerWorld& w) {
    return *w.Find("CameraRig").GetComponent<CameraRotation>();
}
game::InputCamera& Surface(ControllerWorld& w) {
    return *w.Find("GameCanvas/DragSurface").GetComponent<game::InputCamera>();
}

// One finger (or mouse button) dragged over the drag surface, one frame per point.
void Drag(ControllerWorld& w, std::initializer_list<Vector2> points,
          PointerButton button = PointerButton::Primary, bool release = true) {
    // The primary button is played as touch 3, which leaves pointer 0 free for a thumb on the
    // stick; the other buttons go through the mouse calls.
    bool mouse = button != PointerButton::Primary;
    bool first = true;
    Vector2 last(0.0f);
    for (Vector2 p : points) {
        if (first) {
            mouse ? InputFeed::MouseDown(button, p) : InputFeed::PointerDown(3, p);
            first = false;
        } else {
            mouse ? InputFeed::MouseMove(p) : InputFeed::PointerMove(3, p);
        }
        // Remembered so that the release happens where the last move ended and adds no movement of
        // its own.
        last = p;
        w.Step();
    }
    // With release false the pointer stays down, and the caller has to go on moving it and lift it
    // itself.
    if (release) {
        mouse ? InputFeed::MouseUp(button, last) : InputFeed::PointerUp(3, last);
        w.Step();
    }
}

TEST(CameraDrag, TheFirstDragValueContributesNothing) {
    ControllerWorld w("Floor");
    w.Step();
    std::vector<Vector2> values;
    Surface(w).OnDragEvent.Subscribe([&](Vector2 v) { values.push_back(v); });
    // Press, pass the 10-pixel threshold (the drag starts there, at value 0), then 100 pixels: value 1.
    Drag(w, {{700, 400}, {720, 400}, {820, 400}}, PointerButton::Primary, false);
    // Three points give two values: the press raises none, the 20-pixel move starts the drag at 0
    // and the next 100 pixels give 1.
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], Vector2(0.0f));
    EXPECT_NEAR(values[1].x, 1.0f, 1e-5f);
    // The value 1 has arrived but serves as the reference of this drag, so the yaw has not moved
    // yet.
    EXPECT_FLOAT_EQ(Rotation(w).TargetYaw(), 0.0f);
    // The next 100 pixels turn by value 1 x sensitivity 72 x the 1/60 s step = 1.2 degrees.
    InputFeed::PointerMove(3, {920, 400});
    w.Step();
    EXPECT_NEAR(Rotation(w).TargetYaw(), 1.2f, 1e-4f);
    InputFeed::PointerUp(3, {920, 400});
    w.Step();
    // A drag that moves once turns nothing either.
    Drag(w, {{700, 400}, {900, 400}});
    // The single move of 200 pixels starts the drag at value 0, so the yaw keeps the 1.2 degrees
    // of the drag before.
    EXPECT_NEAR(Rotation(w).TargetYaw(), 1.2f, 1e-4f);
}

TEST(CameraDrag, RightAndMiddleButtonDragsAreIgnored) {
    for (PointerButton b : {PointerButton::Secondary, PointerButton::Middle}) {
        // A new world for each button, so that a turn caused by one could not be mistaken for the
        // other's.
        ControllerWorld w("Floor");
        w.Step();
        int events = 0;
        Surface(w).OnDragEvent.Subscribe([&](Vector2) { ++events; });
        Surface(w).OnEndDragEvent.Subscribe([&](Vector2) { ++events; });
        Drag(w, {{700, 400}, {720, 400}, {820, 380}, {920, 360}, {1020, 340}}, b);
        EXPECT_EQ(events, 0);
        EXPECT_FLOAT_EQ(Rotation(w).TargetYaw(), 0.0f);
        EXPECT_FLOAT_EQ(Rotation(w).TargetPitch(), 0.0f);
    }
}

TEST(CameraDrag, PitchClampsAtMinus40And70) {
    ControllerWorld w("Floor");
    w.Step();
    // Upwards drags lower the pitch (the view tilts up): -8.4 degrees per 700-pixel drag here.
    for (int i = 0; i < 6; ++i)
        Drag(w, {{640, 10},
                 {640, 20},
                 {640, 120},
                 {640, 220},
                 {640, 320},
                 {640, 420},
                 {640, 520},
                 {640, 620},
                 {640, 720}});
    // The six drags add up to more than 40 degrees, so the exact -40 shows the clamp at work.
    EXPECT_FLOAT_EQ(Rotation(w).TargetPitch(), -40.0f);
    // A reverse drag acts at once.
    Drag(w, {{640, 700}, {640, 690}, {640, 590}, {640, 490}});
    // One move turns after the start and the reference, and -40 + 1.2 = -38.8. Had the target kept
    // the part beyond the limit, this drag would first have to work that off and the pitch would
    // still read -40.
    EXPECT_NEAR(Rotation(w).TargetPitch(), -38.8f, 1e-3f);
    for (int i = 0; i < 20; ++i)
        Drag(w, {{640, 715},
                 {640, 705},
                 {640, 610},
                 {640, 510},
                 {640, 410},
                 {640, 310},
                 {640, 210},
                 {640, 110},
                 {640, 10}});
    // From -38.8 to 70 is 108.8 degrees. Each drag has six turning moves of 1.2 degrees, so 20
    // drags ask for 144 and run into the upper limit.
    EXPECT_FLOAT_EQ(Rotation(w).TargetPitch(), 70.0f);
    // The camera eases after the target and stays within the clamps.
    w.Step(60);
    EXPECT_NEAR(Rotation(w).CurrentPitch(), 70.0f, 1e-2f);
}

TEST(CameraDrag, OnAScreenTwiceTheReferenceWidthTheDragValueHalves) {
    for (int width : {1280, 2560}) {
        ControllerWorld w("Floor");
        // Set before the first step, so the whole drag is measured at this size. At 2560 wide the
        // same 100 pixels are worth 1280 / 2560 = 0.5.
        engine::Screen::SetSize(width, width * 9 / 16);
        w.Step();
        std::vector<Vector2> values;
        Surface(w).OnDragEvent.Subscribe([&](Vector2 v) { values.push_back(v); });
        Drag(w, {{700, 400}, {720, 400}, {820, 400}});
        ASSERT_EQ(values.size(), 2u);
        EXPECT_NEAR(values[1].x, 1280.0f / static_cast<float>(width), 1e-5f) << width;
    }
}

TEST(CameraDrag, AfterTheReleaseTheCameraKeepsEasingToWhereTheDragTurnedIt) {
    ControllerWorld w("Floor");
    w.Step();
    Drag(w, {{300, 400}, {320, 400}, {420, 400}, {520, 400}, {620, 400}, {720, 400}});
    float target = Rotation(w).TargetYaw();
    // Of the five moves the first starts the drag and the second is the reference, which leaves
    // three that turn by 1.2 degrees each.
    EXPECT_NEAR(target, 3 * 1.2f, 1e-3f);
    float current = Rotation(w).CurrentYaw();
    EXPECT_LT(current, target);
    w.Step(30);
    // The release freezes the target, while the current yaw goes on closing the gap and must not
    // pass it.
    EXPECT_FLOAT_EQ(Rotation(w).TargetYaw(), target);
    EXPECT_GT(Rotation(w).CurrentYaw(), current);
    EXPECT_LE(Rotation(w).CurrentYaw(), target);
}

TEST(CameraDrag, AMoveThatArrivesWithTheReleaseStillTurns) {
    // The same swipe, its release a frame after its last move or in the same frame: a recording replayed
    // at another frame rate groups them either way, and must turn the same.
    std::vector<float> turned;
    for (bool sameFrame : {false, true}) {
        ControllerWorld w("Floor");
        w.Step();
        // Start, reference and one turning move, with the finger left down. The move to 620 below
        // is the second turn, hence 2 * 1.2 in both variants.
        Drag(w, {{300, 400}, {320, 400}, {420, 400}, {520, 400}}, PointerButton::Primary, false);
        InputFeed::PointerMove(3, {620, 400});
        // Without this step the move and the release are handled in one frame, and the move must
        // still count before the drag ends.
        if (!sameFrame) w.Step();
        InputFeed::PointerUp(3, {620, 400});
        w.Step();
        turned.push_back(Rotation(w).TargetYaw());
    }
    EXPECT_NEAR(turned[0], 2 * 1.2f, 1e-3f);
    EXPECT_NEAR(turned[1], turned[0], 1e-4f);
}

TEST(CameraDrag, TurnsTheFollowTargetOnlyAndTheRigFollowsIt) {
    ControllerWorld w("Floor");
    // The player starts turned by 30 degrees, so a camera drag that also turned the player would
    // show in the check of its yaw below.
    w.Place({0, 0, 0}, 30);
    w.Step();
    for (int i = 0; i < 6; ++i)
        Drag(w, {{400, 400},
                 {420, 400},
                 {520, 380},
                 {620, 360},
                 {720, 340},
                 {820, 320},
                 {920, 300},
                 {1020, 280}});
    // Lets the easing settle, because the target, the rig and the current angles are compared
    // closely from here on.
    w.Step(60);
    CameraRotation& r = Rotation(w);
    ASSERT_GT(r.CurrentYaw(), 30.0f);
    engine::Transform* target = w.Find("Player/DragPoint").transform();
    Vector3 e = target->eulerAngles();
    EXPECT_NEAR(e.y, r.CurrentYaw(), 1e-2f);
    EXPECT_NEAR(e.x, r.CurrentPitch(), 1e-2f);
    EXPECT_NEAR(w.playerTransform().eulerAngles().y, 30.0f, 1e-3f);  // the player is not turned
    // The camera looks along its follow target.
    Vector3 cf = w.Find("CameraRig").transform()->forward();
    EXPECT_NEAR(glm::dot(cf, target->forward()), 1.0f, 1e-4f);
    // And the joystick follows the camera: forward on the stick is the camera's flattened forward.
    w.Stick({0, 1});
    w.Step();
    Vector3 v = glm::normalize(w.velocity());
    // The pitched camera's forward has a y part; dropping it and normalizing again leaves the
    // ground direction the stick should follow.
    Vector3 flat = glm::normalize(Vector3(cf.x, 0, cf.z));
    EXPECT_NEAR(glm::dot(v, flat), 1.0f, 1e-4f);
}

TEST(CameraDrag, AThumbOnTheStickAndAFingerOnTheSurfaceWorkAtOnce) {
    ControllerWorld w("Floor");
    w.Step();
    // 100 pixels above the stick's centre is its full radius. This touch stays down while Drag
    // moves pointer 3.
    InputFeed::PointerDown(0, {200, 300});  // the stick: straight up, full
    w.Step();
    Drag(w, {{700, 400}, {720, 400}, {820, 400}, {920, 400}}, PointerButton::Primary, false);
    EXPECT_NEAR(Rotation(w).TargetYaw(), 1.2f, 1e-4f);
    Vector2 d = w.player().Input().Joystick()->Direction();
    EXPECT_NEAR(d.y, 1.0f, 1e-4f);
    // The camera has turned by 1.2 degrees at most, so at a walking speed of 1 nearly all of the
    // velocity still points along z.
    EXPECT_NEAR(w.velocity().z, 1.0f, 0.05f);
}

// expectedEnd is where the eased angle comes to rest. It equals target up to whole turns and is
// not wrapped into 0 to 360.
struct SmoothCase {
    float current, target, expectedEnd;
};

TEST(AngleSmoothing, TakesTheShortestWayRoundAndNeverOvershoots) {
    // From 350 to 10 the short way is +20, ending at 370; from -170 to 170 it is -20, ending at
    // -190. 720 and 0 are the same direction, so that angle stays at 720.
    const SmoothCase cases[] = {
        {0, 370, 10},   {0, 10, 10},       {350, 10, 370}, {10, 350, -10},
        {10, -350, 10}, {-170, 170, -190}, {720, 0, 720},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " -> " << c.target);
        float current = c.current, velocity = 0.0f;
        // Its sign tells which way the angle may move. It is 0 for the 720 case, where only the
        // checks after the loop apply.
        float direction = c.expectedEnd - c.current;
        for (int i = 0; i < 120; ++i) {
            // The velocity is updated in place and handed to the next call; starting it from 0 on
            // each frame would lose the spring's motion.
            float next = CameraRotation::SmoothDampAngle(current, c.target, velocity, 0.12f, 1.0f / 60.0f);
            // Monotonic towards the end, never past it.
            if (direction > 0) {
                ASSERT_GE(next, current);
                ASSERT_LE(next, c.expectedEnd + 1e-4f);
            } else if (direction < 0) {
                ASSERT_LE(next, current);
                ASSERT_GE(next, c.expectedEnd - 1e-4f);
            }
            current = next;
        }
        EXPECT_NEAR(current, c.expectedEnd, 1e-3f);
        EXPECT_NEAR(velocity, 0.0f, 1e-2f);
    }
}

TEST(AngleSmoothing, IsACriticallyDampedSpringOfFrequencyTwoOverTheSmoothTime) {
    // From rest, after t: the gap left is (1 + w t) e^(-w t) of the start, w = 2 / smoothTime.
    for (float t : {0.03f, 0.12f, 0.3f}) {
        float v = 0.0f;
        float out = CameraRotation::SmoothDampAngle(0.0f, 100.0f, v, 0.12f, t);
        float w = 2.0f / 0.12f;
        // With t = 0.12, w * t is 2 and the gap left is 100 * 3 * e^-2, about 40.6 degrees. One
        // call covers the whole of t, so the step has to follow the exact curve even when it is
        // long.
        EXPECT_NEAR(100.0f - out, 100.0f * (1 + w * t) * std::exp(-w * t), 1e-3f) << t;
        // This is the rate at which the gap above closes, the time derivative of that formula with
        // its sign turned.
        EXPECT_NEAR(v, 100.0f * w * w * t * std::exp(-w * t), 1e-2f) << t;
    }
    // A step that would overshoot ends on the target with the velocity zero.
    float v = 5000.0f;
    // Starting at 5000 degrees a second, the plain spring would be some 89 degrees beyond the
    // target after 0.1 s. The result is held at 10 and the speed dropped, so the next call does
    // not carry on past it.
    EXPECT_FLOAT_EQ(CameraRotation::SmoothDampAngle(0.0f, 10.0f, v, 0.12f, 0.1f), 10.0f);
    EXPECT_FLOAT_EQ(v, 0.0f);
}

TEST(AngleSmoothing, UpdateRotationAddsOrSubtractsAndClamps) {
    EXPECT_FLOAT_EQ(CameraRotation::UpdateRotation(10, 5, -40, 70, false), 15);
    EXPECT_FLOAT_EQ(CameraRotation::UpdateRotation(10, 5, -40, 70, true), 5);
    // The clamp comes after the sum: -38 - 5 = -43 becomes -40, and below, subtracting -5 from 68
    // gives 73, which becomes 70.
    EXPECT_FLOAT_EQ(CameraRotation::UpdateRotation(-38, 5, -40, 70, true), -40);
    EXPECT_FLOAT_EQ(CameraRotation::UpdateRotation(68, -5, -40, 70, true), 70);
}

TEST(CameraDrag, AYawTargetOf370TurnsTheCameraBy10) {
    ControllerWorld w("Floor");
    w.Step();
    // 370 degrees of drag: value 308.33 x 72 / 60 (one frame of one big move after the reference).
    game::InputCamera& surface = Surface(w);
    // The handlers are called directly, which allows a move of about 30833 pixels, far wider than
    // the screen. The first OnDrag is the reference and the second carries the whole turn.
    engine::PointerEventData e;
    e.position = {0, 0};
    surface.OnBeginDrag(e);
    e.position = {100, 0};
    surface.OnDrag(e);
    e.position = {100 + 370.0f / 1.2f * 100.0f, 0};
    surface.OnDrag(e);
    w.Step();
    // The target keeps the full 370 and is not wrapped; the easing is what finds the short way.
    EXPECT_NEAR(Rotation(w).TargetYaw(), 370.0f, 1e-2f);
    float previous = Rotation(w).CurrentYaw();
    // After one step the yaw lies between 0 and 10, so it is heading for the nearby equivalent of
    // 370 and not making a full turn.
    EXPECT_GT(previous, 0.0f);
    EXPECT_LT(previous, 10.0f);
    for (int i = 0; i < 60; ++i) {
        w.Step();
        EXPECT_GE(Rotation(w).CurrentYaw(), previous);
        EXPECT_LE(Rotation(w).CurrentYaw(), 10.0f + 1e-4f);
        previous = Rotation(w).CurrentYaw();
    }
    EXPECT_NEAR(previous, 10.0f, 1e-2f);
}

TEST(CameraDrag, TheSameSwipeTurnsTheSameAngleAtAnyFrameRate) {
    // 600 pixels in half a second, sampled once a frame, after a move that starts the drag and one that
    // gives the reference (the first value of a drag only sets it).
    std::vector<float> turned;
    for (int fps : {30, 60, 120}) {
        ControllerWorld w("Floor");
        double dt = 1.0 / fps;
        // Steps the scene itself, so that the frame time can be chosen.
        w.scene().Step(dt);
        InputFeed::PointerDown(3, {300, 400});
        w.scene().Step(dt);
        InputFeed::PointerMove(3, {320, 400});
        w.scene().Step(dt);
        InputFeed::PointerMove(3, {340, 400});
        w.scene().Step(dt);
        // Half a second is 15, 30 or 60 frames, with moves of 40, 20 or 10 pixels that sum to 600
        // each time.
        int frames = fps / 2;
        for (int i = 1; i <= frames; ++i) {
            InputFeed::PointerMove(
                3, {340.0f + 600.0f * static_cast<float>(i) / static_cast<float>(frames), 400});
            w.scene().Step(dt);
        }
        InputFeed::PointerUp(3, {940, 400});
        for (int i = 0; i < fps * 2; ++i) w.scene().Step(dt);
        // 6 units x 72 / 60 = 7.2 degrees, eased all the way.
        EXPECT_NEAR(Rotation(w).TargetYaw(), 7.2f, 1e-3f) << fps;
        turned.push_back(Rotation(w).CurrentYaw());
    }
    // Compares the eased yaw with the 60 fps run, allowing 1 percent because the easing is sampled
    // at different times.
    for (float t : turned) EXPECT_NEAR(t, turned[1], 0.01f * turned[1]);
}

// ---------------------------------------------------------------- skins

TEST(Skins, ThreeSkinsCycleZeroOneTwoZero) {
    ControllerWorld w("Floor", "skins3");
    w.Step();
    game::PlayerStateMachine& p = w.player();
    ASSERT_EQ(p.SkinInstances().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p.SkinInstances()[static_cast<size_t>(i)]->transform()->parent(), p.transform());
        EXPECT_NEAR(p.SkinInstances()[static_cast<size_t>(i)]->transform()->localPosition().y, 0.1f, 1e-6f);
    }
    // Returns the index of the active skin after checking that exactly one is active and that
    // CurrentSkin and Animator both belong to it.
    auto shown = [&] {
        int count = 0, index = -1;
        for (size_t i = 0; i < p.SkinInstances().size(); ++i)
            if (p.SkinInstances()[i]->activeSelf()) {
                ++count;
                index = static_cast<int>(i);
            }
        EXPECT_EQ(count, 1);
        EXPECT_EQ(p.CurrentSkin(), p.SkinInstances()[static_cast<size_t>(index)].Get());
        EXPECT_EQ(p.Animator(), p.CurrentSkin()->GetComponent<engine::Animator>());
        return index;
    };
    std::vector<int> seen{shown()};
    for (int i = 0; i < 4; ++i) {
        w.Click("SkinButton");
        seen.push_back(shown());
    }
    // The skin shown at the start, then one entry per click: 1, 2, back to 0, and 1.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 0, 1}));
    EXPECT_EQ(w.log().Count(engine::LogLevel::Warning, "No skins found!"), 0);
    // The new skin's controller gets "Velocity" at the next physics step.
    w.Stick({0, 1});
    w.Step();
    EXPECT_FLOAT_EQ(p.Animator()->GetFloat("Velocity"), 0.5f);
}

TEST(Skins, OneSkinIsHiddenAndShownAgain) {
    ControllerWorld w("Floor", "skins1");
    w.Step();
    game::PlayerStateMachine& p = w.player();
    ASSERT_EQ(p.SkinInstances().size(), 1u);
    engine::GameObject* skin = p.CurrentSkin();
    int disables = 0;
    // The skin is active both before and after the click, so activeSelf cannot show that it was
    // switched off in between. The probe counts the OnDisable call that does.
    struct Probe : engine::Component {
        int* count = nullptr;
        void OnDisable() override { ++*count; }
    };
    skin->AddComponent<Probe>()->count = &disables;
    w.Click("SkinButton");
    EXPECT_EQ(disables, 1);
    EXPECT_EQ(p.CurrentSkin(), skin);
    EXPECT_TRUE(skin->activeSelf());
    // With one skin the next index after 0 wraps straight back to 0.
    EXPECT_EQ(p.SkinChanger().SkinIndex(), 0);
}

TEST(Skins, NoSkinsWarnsOnceAndTheButtonDoesNothing) {
    ControllerWorld w("Floor");
    w.Step();
    EXPECT_EQ(w.log().Count(engine::LogLevel::Warning, "No skins found!"), 1);
    // Without skins both the current skin and the animator are null, and code using them has to
    // allow for that.
    EXPECT_EQ(w.player().CurrentSkin(), nullptr);
    EXPECT_EQ(w.player().Animator(), nullptr);
    w.Click("SkinButton");
    w.Click("SkinButton");
    w.Step();
    EXPECT_EQ(w.player().Animator(), nullptr);
    EXPECT_EQ(w.log().Count(engine::LogLevel::Error), 0);
    // Every state runs without an animation controller: walk, crouch, jump, land.
    w.Stick({0, 1});
    w.Click("CrouchButton");
    w.Step(3);
    // While crouched this button makes the player stand up without jumping, so the second click
    // below is the one that leaves the ground.
    w.Click("JumpButton");
    w.Step(3);
    w.Click("JumpButton");
    // Long enough for the jump to land, which brings the player back to walking.
    w.Step(60);
    EXPECT_TRUE(w.Is<game::WalkState>());
    EXPECT_EQ(w.log().Count(engine::LogLevel::Error), 0);
}

}  // namespace
