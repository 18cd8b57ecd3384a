#pragma once
// The shipped game, run in-process the way the headless front-end runs it: a Runtime on a simulated
// clock at 60 frames per second, a temporary data folder, a local date-and-time clock that moves with the
// simulated one. Input goes in as a player's would: the on-screen stick through pointer events, buttons
// through their Click().
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Scene.h"
#include "support/TestSupport.h"

namespace scenario {

constexpr double kFrame = 1.0 / 60.0;
constexpr const char* kGameScene = "scenes/Game.json";

class GameSession {
public:
    GameSession();
    ~GameSession();

    // Loads the shipped scene and runs its first frame.
    void Start();
    void Frame();
    void Run(double seconds);
    // Frames until the predicate holds; false when `seconds` pass first.
    bool RunUntil(const std::function<bool()>& done, double seconds);

    engine::Scene& S() const { return *runtime->scene(); }
    engine::GameObject* Find(const std::string& path) const { return S().FindByPath(path); }
    bool Shown(const std::string& path) const;
    engine::GameObject& Player() const;
    engine::Vector3 PlayerPosition() const;
    double RealTime() const { return clock.Now(); }

    // The stick held at a direction (x right, y up the screen; length up to 1), (0, 0) to let go.
    void Stick(engine::Vector2 direction);
    // Steers the stick towards a point on the ground until the player is within `tolerance` of it.
    bool WalkTo(const engine::Vector3& target, double seconds, float tolerance = 0.2f,
                const std::function<bool()>& stopWhen = {});
    void Click(const std::string& buttonPath);

    testsupport::TempDir dir;
    engine::SimulatedClock clock;
    std::unique_ptr<engine::OffsetLocalTimeSource> localTime;
    std::unique_ptr<engine::Runtime> runtime;
    engine::LogCapture log;

private:
    engine::Vector2 StickCentre() const;
    float StickRadiusPixels() const;
    bool _stickHeld = false;
};

}  // namespace scenario
