// The state machine framework. A small machine of recording states runs on a headless scene;
// each frame of 0.02 s is exactly one physics step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/Reflection.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "game/controller/state_machine/StateMachine.h"
#include "support/TestSupport.h"

using namespace engine;
using game::State;
using game::StateMachine;

namespace {

// Every state and machine writes to this one log, so the order of calls across different objects
// can be compared as a single list. It outlives a test, so a test that reads it must start from a
// cleared log.
std::vector<std::string> g_log;

class RecState : public State {
public:
    explicit RecState(std::string n) : name(std::move(n)) {}
    std::string name;
    // Empty unless a test sets them. The hooks check first, because calling an empty std::function
    // throws, and they log before the call, so the hook's own line precedes anything the callback
    // adds.
    std::function<void()> onEnter, onExit;

protected:
    void OnEnter() override {
        g_log.push_back(name + ".OnEnter");
        if (onEnter) onEnter();
    }
    void OnUpdate() override { g_log.push_back(name + ".OnUpdate"); }
    void OnLateUpdate() override { g_log.push_back(name + ".OnLateUpdate"); }
    void OnExit() override {
        g_log.push_back(name + ".OnExit");
        if (onExit) onExit();
    }
};
// The machine picks states by C++ type, so each state needs its own class. The log shows the short
// name "Walk", while errors and debug output show the type name.
class WalkLike : public RecState {
public:
    WalkLike() : RecState("Walk") {}
};
class JumpLike : public RecState {
public:
    JumpLike() : RecState("Jump") {}
};
class CrouchLike : public RecState {
public:
    CrouchLike() : RecState("Crouch") {}
};
class LedgeGrabState : public RecState {  // never buffered: its name appears in the error
public:
    LedgeGrabState() : RecState("Ledge") {}
};
// Inherits the name "Jump", so log lines can't tell it from its base. Tests compare addresses
// instead.
class JumpDerived : public JumpLike {};

class TestMachine : public StateMachine<RecState> {
public:
    bool requestAtStart = true;
    // Runs in the first frame, not when the component is added. The push order fixes the indices
    // used by At(): 0 Walk, 1 Jump, 2 Crouch, 3 JumpDerived. The buffer must be filled before
    // SetState, which throws for a type it doesn't find there.
    void Start() override {
        StatesBuffer.push_back(std::make_unique<WalkLike>());
        StatesBuffer.push_back(std::make_unique<JumpLike>());
        StatesBuffer.push_back(std::make_unique<CrouchLike>());
        StatesBuffer.push_back(std::make_unique<JumpDerived>());
        for (auto& s : StatesBuffer) {
            // The handlers capture the state's own address, which stays valid even when the vector
            // moves its unique_ptrs.
            RecState* st = s.get();
            st->StateEntered.Subscribe([st] { g_log.push_back(st->name + ".StateEntered"); });
            st->StateExited.Subscribe([st] { g_log.push_back(st->name + ".StateExited"); });
        }
        StateChanged.Subscribe([](RecState* s) { g_log.push_back("StateChanged(" + s->name + ")"); });
        if (requestAtStart) SetState<WalkLike>();
    }
    RecState& At(size_t i) { return *StatesBuffer[i]; }
    int fixedCalls = 0, updateCalls = 0;

protected:
    // Logged after the current state's OnUpdate, and also in a step where no state is current.
    void OnFixedUpdate() override {
        ++fixedCalls;
        g_log.push_back("machine.OnFixedUpdate");
    }
    // Counted but not logged, so the expected lists hold no line for it.
    void OnUpdate() override { ++updateCalls; }
};

class StateMachineTest : public ::testing::Test {
protected:
    // The machine exists after this, but its Start has not run. That is why most tests call
    // Frame() once first, to get Walk entered.
    void SetUp() override {
        testsupport::ResetEngineClock();
        g_log.clear();
        scene = std::make_unique<Scene>("sm");
        machine = scene->CreateGameObject("machine")->AddComponent<TestMachine>();
    }
    void Frame() { scene->Step(0.02); }
    std::unique_ptr<Scene> scene;
    TestMachine* machine = nullptr;
};

TEST_F(StateMachineTest, FirstStepEntersTheRequestedStateAndUpdatesIt) {
    // Start runs in the first frame before physics, so the first frame's step applies the request.
    EXPECT_EQ(machine->CurrentState(), nullptr);
    Frame();
    ASSERT_NE(machine->CurrentState(), nullptr);
    EXPECT_EQ(machine->CurrentState()->name, "Walk");
    // No exit lines appear, as there was no earlier state. The step that applies the request goes
    // on to update the new state, and the late update follows in the same frame.
    std::vector<std::string> want = {"Walk.OnEnter",  "Walk.StateEntered",     "StateChanged(Walk)",
                                     "Walk.OnUpdate", "machine.OnFixedUpdate", "Walk.OnLateUpdate"};
    EXPECT_EQ(g_log, want);
    EXPECT_EQ(machine->updateCalls, 1);
}

TEST_F(StateMachineTest, TwoRequestsBeforeOneStepEnterOnlyTheSecond) {
    Frame();
    g_log.clear();
    machine->SetState<JumpLike>();
    machine->SetState<CrouchLike>();
    EXPECT_EQ(machine->CurrentState()->name, "Walk");  // nothing applied yet, no hook ran
    EXPECT_TRUE(g_log.empty());
    Frame();
    EXPECT_EQ(machine->CurrentState()->name, "Crouch");
    // The second request overwrites the first, so Jump must leave no trace, neither an entry nor
    // an exit.
    for (auto& line : g_log) EXPECT_EQ(line.find("Jump"), std::string::npos) << line;
}

TEST_F(StateMachineTest, OrderOfHooksAndEventsInsideAStepWithAPendingSwitch) {
    Frame();
    machine->SetState<JumpLike>();
    g_log.clear();
    Frame();
    // The old state is fully left, hook and event, before the new one is entered. Walk gets no
    // OnUpdate in this step, because the switch comes before the update.
    std::vector<std::string> want = {"Walk.OnExit",           "Walk.StateExited",   "Jump.OnEnter",
                                     "Jump.StateEntered",     "StateChanged(Jump)", "Jump.OnUpdate",
                                     "machine.OnFixedUpdate", "Jump.OnLateUpdate"};
    EXPECT_EQ(g_log, want);
}

TEST_F(StateMachineTest, RequestFromFrameCodeWaitsForTheNextStepAndOldStateKeepsLateUpdates) {
    Frame();
    g_log.clear();
    machine->SetState<JumpLike>();
    // A frame without a physics step: the old state still gets its late frame.
    scene->Step(0.005);
    EXPECT_EQ(machine->CurrentState()->name, "Walk");
    EXPECT_EQ(g_log, std::vector<std::string>{"Walk.OnLateUpdate"});
    // The 0.005 s already passed plus 0.015 s make 0.02 s, one whole physics step, so the request
    // is applied now.
    scene->Step(0.015);
    EXPECT_EQ(machine->CurrentState()->name, "Jump");
}

TEST_F(StateMachineTest, RequestingTheCurrentTypeExitsAndReentersIt) {
    Frame();
    // A request for the current type is not dropped as a no-op; it restarts the state with the
    // full exit and entry sequence.
    machine->SetState<WalkLike>();
    g_log.clear();
    Frame();
    std::vector<std::string> want = {"Walk.OnExit",           "Walk.StateExited",   "Walk.OnEnter",
                                     "Walk.StateEntered",     "StateChanged(Walk)", "Walk.OnUpdate",
                                     "machine.OnFixedUpdate", "Walk.OnLateUpdate"};
    EXPECT_EQ(g_log, want);
}

TEST_F(StateMachineTest, ARequestMadeWhileAPendingOneIsAppliedHasNoEffect) {
    Frame();
    // From an exit hook, an entry hook, and the StateChanged listener.
    machine->At(0).onExit = [this] { machine->SetState<CrouchLike>(); };
    // The exit hook belongs to Walk, the state being left, and this entry hook to Jump, the one
    // being entered. Together with the listener they cover three moments within one switch.
    machine->At(1).onEnter = [this] { machine->SetState<CrouchLike>(); };
    auto token = machine->StateChanged.Subscribe([this](RecState*) { machine->SetState<CrouchLike>(); });
    machine->SetState<JumpLike>();
    Frame();
    EXPECT_EQ(machine->CurrentState()->name, "Jump");
    EXPECT_EQ(machine->PendingState(), nullptr);
    // Had one of the nested requests been kept, this second step would enter Crouch.
    Frame();
    EXPECT_EQ(machine->CurrentState()->name, "Jump");
    machine->StateChanged.Unsubscribe(token);
}

TEST_F(StateMachineTest, UnbufferedTypeFailsWithItsNameAndTheEarlierRequestSurvives) {
    Frame();
    machine->SetState<JumpLike>();
    try {
        machine->SetState<LedgeGrabState>();
        FAIL() << "expected an error";
    } catch (const game::StateMachineError& e) {
        // The message holds the bare type name, without its namespace.
        EXPECT_STREQ(e.what(), "States does not contain state of type LedgeGrabState");
    }
    // The lookup fails before the pending request is touched, so Jump is still waiting and the
    // next step enters it.
    EXPECT_EQ(machine->PendingState(), &machine->At(1));
    EXPECT_EQ(machine->CurrentState()->name, "Walk");
    Frame();
    EXPECT_EQ(machine->CurrentState()->name, "Jump");
}

TEST_F(StateMachineTest, InsideAnEngineCallbackTheErrorIsLoggedAndTheRestSkipped) {
    LogCapture cap;
    struct Caller : Component {
        TestMachine* m = nullptr;
        bool after = false;
        void Update() override {
            m->SetState<LedgeGrabState>();
            after = true;
        }
    };
    auto* caller = scene->CreateGameObject("caller")->AddComponent<Caller>();
    // Must be set before the first frame, as Update uses the pointer unchecked.
    caller->m = machine;
    Frame();
    // The exception leaves Update at the SetState line, so the assignment after it never runs. The
    // frame itself goes on, and the machine still enters Walk.
    EXPECT_FALSE(caller->after);
    EXPECT_EQ(cap.Count(LogLevel::Error, "States does not contain state of type LedgeGrabState"), 1);
    EXPECT_EQ(machine->CurrentState()->name, "Walk");
}

TEST_F(StateMachineTest, BaseTypeRequestChoosesTheFirstDerivedStateInBufferOrder) {
    Frame();
    machine->SetState<JumpLike>();  // JumpLike (index 1) comes before JumpDerived (index 3)
    Frame();
    EXPECT_EQ(machine->CurrentState(), &machine->At(1));
    // An exact request for the derived type passes over index 1, since a plain JumpLike is not a
    // JumpDerived.
    machine->SetState<JumpDerived>();
    Frame();
    EXPECT_EQ(machine->CurrentState(), &machine->At(3));
    machine->SetState<RecState>();  // the root type: the first buffered state
    Frame();
    EXPECT_EQ(machine->CurrentState(), &machine->At(0));
}

TEST_F(StateMachineTest, GetStateFindsByTypeAndReturnsNullWithoutError) {
    Frame();
    EXPECT_EQ(machine->GetState<CrouchLike>(), &machine->At(2));
    EXPECT_EQ(machine->GetState<JumpLike>(), &machine->At(1));
    // Unlike SetState, a lookup for an unbuffered type doesn't throw, and no lookup leaves a
    // request pending.
    EXPECT_EQ(machine->GetState<LedgeGrabState>(), nullptr);
    EXPECT_EQ(machine->PendingState(), nullptr);
}

TEST_F(StateMachineTest, StatesAreReusedAcrossVisits) {
    Frame();
    RecState* walk = machine->CurrentState();
    machine->SetState<JumpLike>();
    Frame();
    machine->SetState<WalkLike>();
    Frame();
    // The same object comes back, so whatever a state keeps in its fields is still there at its
    // next entry and must be reset by the state itself.
    EXPECT_EQ(machine->CurrentState(), walk);
}

TEST(StateMachineDebugInfo, SendDebugInfoLogsTheTypeName) {
    testsupport::ResetEngineClock();
    Scene scene("dbg");
    struct Dbg : TestMachine {
        // Awake comes before Start and the first step, so the flag is already set when the first
        // switch happens.
        void Awake() override {
            // SendDebugInfo is set in the scene editor; the reflection list is how a scene file sets it.
            LoadContext ctx;
            Reflector<Dbg> r;
            ReflectMachine(r);
            r.FindField("SendDebugInfo")->Load(Json(true), *this, ctx, "/SendDebugInfo");
        }
    };
    LogCapture cap;
    scene.CreateGameObject("m")->AddComponent<Dbg>();
    scene.Step(0.02);
    // One switch gives one line, and its text is the type name "WalkLike", not the state's own
    // name "Walk".
    EXPECT_EQ(cap.Count(LogLevel::Info), 1);
    ASSERT_FALSE(cap.Messages().empty());
    EXPECT_EQ(cap.Messages()[0].text, "WalkLike");
}

TEST(StateMachineLifecycle, LateFrameDoesNothingBeforeAnyState) {
    testsupport::ResetEngineClock();
    g_log.clear();
    Scene scene("empty");
    auto* m = scene.CreateGameObject("m")->AddComponent<TestMachine>();
    // Set before the first frame, because Start reads it there.
    m->requestAtStart = false;
    scene.Step(0.01);  // no physics step yet
    scene.Step(0.02);  // a step with nothing pending and no current state is skipped, not a crash
    EXPECT_EQ(m->CurrentState(), nullptr);
    // The two frames add up to 0.03 s, which holds one 0.02 s step. The machine's own hook runs in
    // it even without a state.
    EXPECT_EQ(m->fixedCalls, 1);
    EXPECT_EQ(g_log, std::vector<std::string>{"machine.OnFixedUpdate"});
}

}  // namespace
