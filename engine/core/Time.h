#pragma once
// The game's clocks, as the frame loop sets them. Game time is in double internally so that an hour of
// 60 Hz frames still adds up to whole seconds; the getters hand out floats where the game expects them.
namespace engine {

class Time {
public:
    // Inside a physics step this is the time of that step.
    static float time() { return static_cast<float>(_inFixedStep ? _fixedTime : _time); }
    static double timeAsDouble() { return _time; }
    static float fixedTime() { return static_cast<float>(_fixedTime); }
    static double fixedTimeAsDouble() { return _fixedTime; }
    static float deltaTime() { return _inFixedStep ? _fixedDeltaTime : _deltaTime; }
    static float unscaledDeltaTime() { return _unscaledDeltaTime; }
    static float fixedDeltaTime() { return _fixedDeltaTime; }
    static float realtimeSinceStartup() { return static_cast<float>(_realtime); }
    static double realtimeAsDouble() { return _realtime; }
    static float timeScale() { return _timeScale; }
    static int frameCount() { return _frameCount; }
    static bool inFixedTimeStep() { return _inFixedStep; }
    // A frame longer than this is cut to it: a stall does not run a burst of physics steps.
    static constexpr float maximumDeltaTime = 1.0f / 3.0f;

    static void SetTimeScale(float scale) { _timeScale = scale < 0 ? 0 : scale; }
    static void SetFixedDeltaTime(float dt) { _fixedDeltaTime = dt; }

private:
    friend class Scene;
    friend class TimeControl;
    static inline double _time = 0.0;
    static inline double _fixedTime = 0.0;
    static inline double _realtime = 0.0;
    static inline float _deltaTime = 0.0f;
    static inline float _unscaledDeltaTime = 0.0f;
    static inline float _fixedDeltaTime = 0.02f;
    static inline float _timeScale = 1.0f;
    static inline int _frameCount = 0;
    static inline bool _inFixedStep = false;
};

// The frame loop's write access to Time; also used by tests to start from zero.
class TimeControl {
public:
    static void Reset() {
        Time::_time = 0;
        Time::_fixedTime = 0;
        Time::_realtime = 0;
        Time::_deltaTime = 0;
        Time::_unscaledDeltaTime = 0;
        Time::_fixedDeltaTime = 0.02f;
        Time::_timeScale = 1.0f;
        Time::_frameCount = 0;
        Time::_inFixedStep = false;
    }
    static void SetRealtime(double t) { Time::_realtime = t; }
    static void BeginFrame(double gameDelta, double unscaledDelta) {
        Time::_deltaTime = static_cast<float>(gameDelta);
        Time::_unscaledDeltaTime = static_cast<float>(unscaledDelta);
        Time::_time += gameDelta;
        ++Time::_frameCount;
    }
    static void SetInFixedStep(bool inStep) { Time::_inFixedStep = inStep; }
    static void AdvanceFixed(double dt) { Time::_fixedTime += dt; }
};

}  // namespace engine
