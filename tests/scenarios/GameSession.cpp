/*
 * Drives the game one fixed frame at a time for the scenario tests. The constructor resets
 * process-wide state and puts storage, time and randomness at known starting points before
 * building the Runtime; Start() must then load the scene, because the lookups dereference it.
 * Simulated time moves only in Frame(), which the timed runs, WalkTo and Click go through. The
 * stick methods turn a direction into pointer events, and _stickHeld remembers between calls
 * whether the pointer is down.
 */
#include "GameSession.h"

#include "engine/audio/AudioBackend.h"
#include "engine/audio/SilentAudioBackend.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Random.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/PreferencesStore.h"
#include "engine/scene/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/RectTransform.h"
#include "game/GameModule.h"

using namespace engine;

namespace scenario {

namespace {
constexpr int kStickPointer = 0;
}

GameSession::GameSession() {
    testsupport::ResetEngineClock();
    ProcessState::ResetAll();
    Application::ResetForNewProcess();
    Screen::ResetForNewProcess();
    Application::SetHeadless(true);
    InputFeed::Reset();
    game::RegisterGame();
    EXPECT_TRUE(DataFolder::Set(dir.path()));
    EXPECT_TRUE(Prefs::Open(dir.path()));
    LocalDateTime start;
    EXPECT_TRUE(LocalTime::Parse("2026-05-01 10:00:00", start));
    // Takes its time from clock, so advancing frames also moves the local date; clock is declared
    // earlier and outlives it.
    localTime = std::make_unique<OffsetLocalTimeSource>(start, clock);
    LocalTime::SetSource(localTime.get());
    Random::InitState(20260501);
    Audio::silent().Reset();
    runtime = std::make_unique<Runtime>(clock);
}

GameSession::~GameSession() {
    // The scene goes first, while the preferences and local time source are still in place.
    if (runtime->scene()) runtime->UnloadScene();
    runtime.reset();
    ProcessState::ResetAll();
    InputFeed::Reset();
    // The source was registered as a raw pointer, so it is withdrawn before the members, localTime
    // among them, are destroyed.
    LocalTime::SetSource(nullptr);
    Prefs::Close();
}

void GameSession::Start() {
    std::string error;
    ASSERT_TRUE(runtime->LoadScene(kGameScene, &error)) << error;
    Frame();
}

void GameSession::Frame() {
    clock.Advance(kFrame);
    runtime->Frame();
}

void GameSession::Run(double seconds) {
    // Rounds to the nearest whole frame: 0.1 s gives 6.5, cut to 6 frames. A negative time runs
    // none.
    int frames = static_cast<int>(seconds / kFrame + 0.5);
    for (int i = 0; i < frames; ++i) Frame();
}

bool GameSession::RunUntil(const std::function<bool()>& done, double seconds) {
    int frames = static_cast<int>(seconds / kFrame + 0.5);
    for (int i = 0; i < frames; ++i) {
        // Tested before each frame, so a condition that already holds costs no time; the check
        // after the loop covers the last frame.
        if (done()) return true;
        Frame();
    }
    return done();
}

bool GameSession::Shown(const std::string& path) const {
    GameObject* go = Find(path);
    return go && go->activeInHierarchy();
}

GameObject& GameSession::Player() const {
    GameObject* player = S().FindWithTag("Player");
    EXPECT_TRUE(player);
    return *player;
}

Vector3 GameSession::PlayerPosition() const {
    return Player().transform()->position();
}

Vector2 GameSession::StickCentre() const {
    GameObject* ring = Find("MainCanvas/Controls/Joystick/Ring");
    return RectTransform::ScreenRectOf(*ring).center();
}

float GameSession::StickRadiusPixels() const {
    GameObject* zone = Find("MainCanvas/Controls/Joystick");
    Canvas* canvas = Canvas::RootCanvasOf(zone);
    return zone->GetComponent<Joystick>()->radius * canvas->scaleFactor();
}

void GameSession::Stick(Vector2 direction) {
    Vector2 centre = StickCentre();
    // Compares the squared length, so directions shorter than 0.0001 count as letting go.
    if (glm::dot(direction, direction) < 1e-8f) {
        if (_stickHeld) InputFeed::PointerUp(kStickPointer, centre);
        _stickHeld = false;
        return;
    }
    // The press lands on the centre and the move follows, so the offset between them is the
    // direction. Later calls while held send only the move.
    if (!_stickHeld) InputFeed::PointerDown(kStickPointer, centre);
    _stickHeld = true;
    InputFeed::PointerMove(kStickPointer, centre + direction * StickRadiusPixels());
}

bool GameSession::WalkTo(const Vector3& target, double seconds, float tolerance,
                         const std::function<bool()>& stopWhen) {
    int frames = static_cast<int>(seconds / kFrame + 0.5);
    for (int i = 0; i < frames; ++i) {
        // Checked before the distance, and returns without running another frame, so the state
        // that satisfied it is still current for the caller.
        if (stopWhen && stopWhen()) {
            Stick({0, 0});
            return true;
        }
        Vector3 p = PlayerPosition();
        // Height is ignored: the distance is measured on the x-z ground plane.
        Vector2 d(target.x - p.x, target.z - p.z);
        float distance = math::Magnitude(d);
        if (distance < tolerance) {
            Stick({0, 0});
            Frame();
            return true;
        }
        // The stick is read in the camera's frame: forward is the view direction on the ground.
        Transform* eye = Camera::main()->transform();
        Vector2 right = math::Normalized(Vector2(eye->right().x, eye->right().z));
        Vector2 forward = math::Normalized(Vector2(eye->forward().x, eye->forward().z));
        Vector2 stick(glm::dot(d, right), glm::dot(d, forward));
        // Only the heading of d is kept: 3 units away gives a stick length of 1, 0.4 away gives
        // 0.5.
        stick = math::Normalized(stick) * (distance < 0.6f ? 0.5f : 1.0f);
        Stick(stick);
        Frame();
    }
    Stick({0, 0});
    // Arrival is tested only before a step, so reaching the target on the last frame still returns
    // false.
    return false;
}

void GameSession::Click(const std::string& buttonPath) {
    GameObject* go = Find(buttonPath);
    ASSERT_TRUE(go) << buttonPath;
    Button* button = go->GetComponent<Button>();
    ASSERT_TRUE(button) << buttonPath;
    button->Click();
    Frame();
}

}  // namespace scenario
