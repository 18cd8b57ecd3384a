// Timed routines and delayed calls: wait kinds, stop rules, resumption order, self-restarting runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/scene/Scene.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

std::vector<std::string> g_log;

class Runner : public Component {
public:
    Routine WaitGame(std::string tag, float s) {
        co_await WaitForSeconds(s);
        g_log.push_back(tag + "@" + std::to_string(Time::frameCount()));
    }
    Routine WaitReal(std::string tag, float s) {
        co_await WaitForSecondsRealtime(s);
        g_log.push_back(tag + "@" + std::to_string(Time::frameCount()));
    }
    Routine Frames(std::string tag, int n) {
        for (int i = 0; i < n; ++i) {
            co_await NextFrame();
            g_log.push_back(tag + std::to_string(i));
        }
    }
    Routine Tick() {
        co_await WaitForSecondsRealtime(1.0f);
        ++ticks;
        if (ticks < lastTick) StartRoutine(Tick());  // periodic work starts a fresh run of itself
    }
    Routine Outer() {
        g_log.push_back("outer-begin");
        co_await Inner();
        g_log.push_back("outer-end@" + std::to_string(Time::frameCount()));
    }
    Routine Inner() {
        co_await NextFrame();
        co_await NextFrame();
        g_log.push_back("inner-done");
    }
    Routine Failing() {
        co_await NextFrame();
        throw std::runtime_error("routine broke");
    }
    Routine UntilFlag() {
        co_await WaitUntil([this] { return flag; });
        g_log.push_back("flag@" + std::to_string(Time::frameCount()));
    }
    Routine AwaitOp(AsyncOperationPtr op) {
        co_await WaitFor(op);
        g_log.push_back("op@" + std::to_string(Time::frameCount()));
    }
    int ticks = 0;
    int lastTick = 1000;
    bool flag = false;
};

class RoutineTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ResetEngineClock();
        g_log.clear();
        sceneOwner = std::make_unique<Scene>();  // after the clock reset: the scene starts at real time 0
        Scene::SetActive(&scene());
        runner = scene().CreateGameObject("Runner")->AddComponent<Runner>();
    }
    void Frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) scene().Step(dt);
    }
    Scene& scene() { return *sceneOwner; }
    std::unique_ptr<Scene> sceneOwner;
    Runner* runner = nullptr;
};

}  // namespace

TEST_F(RoutineTest, GameTimeAndRealTimeWaitsDiverge) {
    // Frames of 0.5 s real time are cut to 1/3 s of game time.
    runner->StartRoutine(runner->WaitGame("game", 1.0f));
    runner->StartRoutine(runner->WaitReal("real", 1.0f));
    Frames(4, 0.5);
    EXPECT_EQ(g_log, (std::vector<std::string>{"real@2", "game@3"}));
}

TEST_F(RoutineTest, ExactWaitsDoNotSlipAFrame) {
    runner->StartRoutine(runner->WaitGame("g", 1.0f));
    runner->StartRoutine(runner->WaitReal("r", 1.0f));
    Frames(61);
    // Started before frame 1 at t = 0; 60 frames of 1/60 s make exactly one second.
    EXPECT_EQ(g_log, (std::vector<std::string>{"g@60", "r@60"}));
}

TEST_F(RoutineTest, StopByHandleEndOnDestroyAndOnDeactivate) {
    auto h = runner->StartRoutine(runner->Frames("a", 10));
    Frames(2);
    runner->StopRoutine(h);
    Frames(3);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a0", "a1"}));

    g_log.clear();
    runner->StartRoutine(runner->Frames("b", 10));
    Frames(1);
    runner->gameObject()->SetActive(false);
    runner->gameObject()->SetActive(true);
    Frames(3);
    EXPECT_EQ(g_log, (std::vector<std::string>{"b0"}));

    g_log.clear();
    runner->StartRoutine(runner->Frames("c", 10));
    Frames(1);
    scene().Destroy(runner->gameObject());
    Frames(3);
    EXPECT_EQ(g_log, (std::vector<std::string>{"c0"}));
    EXPECT_EQ(scene().Routines().Count(), 0u);
}

TEST_F(RoutineTest, ResumeInTheOrderWaitsBegan) {
    auto* other = scene().CreateGameObject("Other")->AddComponent<Runner>();
    runner->StartRoutine(runner->Frames("x", 2));
    other->StartRoutine(other->Frames("y", 2));
    Frames(2);
    EXPECT_EQ(g_log, (std::vector<std::string>{"x0", "y0", "x1", "y1"}));
}

TEST_F(RoutineTest, WaitNeverEndsInTheFrameItBegan) {
    // A routine started during a frame with a zero wait resumes next frame, not in the same pass.
    class Starter : public Component {
    public:
        Runner* target = nullptr;
        void Update() override {
            if (Time::frameCount() == 2) target->StartRoutine(target->WaitGame("zero", 0.0f));
        }
    };
    auto* s = scene().CreateGameObject("S")->AddComponent<Starter>();
    s->target = runner;
    Frames(3);
    EXPECT_EQ(g_log, (std::vector<std::string>{"zero@3"}));
}

TEST_F(RoutineTest, SelfRestartingRoutineTicksOncePerSecond) {
    runner->StartRoutine(runner->Tick());
    Frames(60 * 5);
    EXPECT_EQ(runner->ticks, 5);
    EXPECT_EQ(scene().Routines().Count(), 1u);  // one live run at a time, no build-up
    // Frame rate does not change the tick rate of a real-time wait.
    Frames(10 * 5, 0.1);
    EXPECT_EQ(runner->ticks, 10);
    // A run that does not start a fresh one is the last.
    runner->lastTick = 12;
    Frames(60 * 4);
    EXPECT_EQ(runner->ticks, 12);
    EXPECT_EQ(scene().Routines().Count(), 0u);
}

TEST_F(RoutineTest, AHandleOfAnEndedRoutineDoesNotReachTheNextOne) {
    // Entries are reused once a routine ends; the old handle must not stop or report the new one.
    auto first = runner->StartRoutine(runner->Frames("a", 1));
    Frames(2);
    EXPECT_FALSE(scene().Routines().IsRunning(first));
    auto second = runner->StartRoutine(runner->Frames("b", 3));
    EXPECT_NE(first, second);
    runner->StopRoutine(first);
    EXPECT_TRUE(scene().Routines().IsRunning(second));
    Frames(4);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a0", "b0", "b1", "b2"}));
    EXPECT_EQ(scene().Routines().Count(), 0u);
}

TEST_F(RoutineTest, SubRoutinesWaitUntilAndAsyncOperations) {
    runner->StartRoutine(runner->Outer());
    auto op = std::make_shared<AsyncOperation>();
    runner->StartRoutine(runner->AwaitOp(op));
    runner->StartRoutine(runner->UntilFlag());
    Frames(2);
    runner->flag = true;
    op->Complete();
    Frames(2);
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"outer-begin", "inner-done", "outer-end@2", "op@3", "flag@3"}));
}

TEST_F(RoutineTest, ExceptionEndsTheRoutineWithAnError) {
    LogCapture cap;
    runner->StartRoutine(runner->Failing());
    Frames(3);
    EXPECT_EQ(cap.Count(LogLevel::Error, "routine broke"), 1);
    EXPECT_EQ(scene().Routines().Count(), 0u);
}

TEST_F(RoutineTest, InvokeRunsInGameTimeAndIsCancelledWithItsComponent) {
    int calls = 0;
    runner->Invoke([&] { ++calls; }, 0.5f);
    Frames(29);
    EXPECT_EQ(calls, 0);
    Frames(2);
    EXPECT_EQ(calls, 1);
    runner->Invoke([&] { ++calls; }, 0.1f);
    scene().Destroy(runner);
    Frames(20);
    EXPECT_EQ(calls, 1);
}

TEST_F(RoutineTest, InactiveObjectCannotStartARoutine) {
    runner->gameObject()->SetActive(false);
    LogCapture cap;
    auto h = runner->StartRoutine(runner->Frames("z", 1));
    EXPECT_FALSE(h);
    EXPECT_EQ(cap.Count(LogLevel::Warning), 1);
}

// Stopping one owner's routines reaches exactly that owner's, among many owners whose entries share the
// scheduler's owner table: destroyed in a scattered order, the others keep running, and what is left
// afterwards still starts and stops by owner.
TEST_F(RoutineTest, StoppingAnOwnerAmongManyStopsOnlyItsOwn) {
    constexpr int kOwners = 300;
    std::vector<Runner*> runners;
    for (int i = 0; i < kOwners; ++i) {
        Runner* r = scene().CreateGameObject("R" + std::to_string(i))->AddComponent<Runner>();
        r->StartRoutine(r->Frames("a" + std::to_string(i) + ":", 3));
        r->StartRoutine(r->Frames("b" + std::to_string(i) + ":", 3));
        runners.push_back(r);
    }
    Frames(1);
    std::vector<bool> gone(kOwners, false);
    for (int i = 0; i < kOwners; ++i) {
        int k = (i * 97) % kOwners;  // 97 and 300 share no factor: every owner once, scattered
        if (k % 3 == 0) {
            scene().Destroy(runners[static_cast<size_t>(k)]->gameObject());
            gone[static_cast<size_t>(k)] = true;
        } else if (k % 5 == 0) {
            runners[static_cast<size_t>(k)]->StopAllRoutines();
            gone[static_cast<size_t>(k)] = true;
        }
    }
    g_log.clear();
    Frames(3);
    for (int i = 0; i < kOwners; ++i) {
        const std::string a = "a" + std::to_string(i) + ":2", b = "b" + std::to_string(i) + ":2";
        bool ran = std::find(g_log.begin(), g_log.end(), a) != g_log.end() &&
                   std::find(g_log.begin(), g_log.end(), b) != g_log.end();
        EXPECT_EQ(ran, !gone[static_cast<size_t>(i)]) << "owner " << i;
    }
    EXPECT_EQ(scene().Routines().Count(), 0u);
    // The table after all those removals: a stopped owner starts again, a neighbour is untouched.
    runners[5]->StartRoutine(runners[5]->Frames("again", 5));
    runners[7]->StartRoutine(runners[7]->Frames("other", 2));
    g_log.clear();
    Frames(1);
    runners[5]->StopAllRoutines();
    Frames(2);
    EXPECT_EQ(g_log, (std::vector<std::string>{"again0", "other0", "other1"}));
}
