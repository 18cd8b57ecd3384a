// Hook order, activation, deferred destruction and finding rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

std::vector<std::string> g_log;
std::string g_nextId;  // live objects run Awake inside AddComponent, so the id comes in at construction

class Recorder : public Component {
public:
    Recorder() : id(g_nextId) {}
    std::string id;
    std::function<void(Recorder&)> onStart, onUpdate;
    void Awake() override { g_log.push_back(id + ".Awake"); }
    void OnEnable() override { g_log.push_back(id + ".OnEnable"); }
    void Start() override {
        g_log.push_back(id + ".Start");
        if (onStart) onStart(*this);
    }
    void FixedUpdate() override { g_log.push_back(id + ".FixedUpdate"); }
    void Update() override {
        g_log.push_back(id + ".Update");
        if (onUpdate) onUpdate(*this);
    }
    void LateUpdate() override { g_log.push_back(id + ".LateUpdate"); }
    void OnDisable() override { g_log.push_back(id + ".OnDisable"); }
    void OnDestroy() override { g_log.push_back(id + ".OnDestroy"); }
};

// Marks the physics step inside the log so FixedUpdate batches can be counted.
class StepMarker : public SceneModule {
public:
    void OnFixedStep(float) override { g_log.push_back("step"); }
    void OnEndOfFrame() override { g_log.push_back("end"); }
};

Recorder* MakeRecorder(Scene& s, const std::string& id, Transform* parent = nullptr) {
    auto* go = s.CreateGameObject(id, parent);
    g_nextId = id;
    return go->AddComponent<Recorder>();
}

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ResetEngineClock();
        g_log.clear();
    }
};

}  // namespace

TEST_F(LifecycleTest, HookSequenceOverThreeFrames) {
    Scene scene;
    Scene::SetActive(&scene);
    scene.BeginLoading();
    Recorder* a = MakeRecorder(scene, "A");
    Recorder* b = MakeRecorder(scene, "B");
    Recorder* c = MakeRecorder(scene, "C");
    scene.FinishLoading();
    scene.GetModule<StepMarker>();
    // A instantiates D while starting; C is destroyed in its first Update; B is switched off and on.
    a->onStart = [&](Recorder&) {
        Recorder* d = MakeRecorder(scene, "D");
        (void)d;
    };
    c->onUpdate = [&](Recorder& self) { scene.Destroy(self.gameObject()); };
    EXPECT_EQ(g_log, (std::vector<std::string>{"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable", "C.Awake",
                                               "C.OnEnable"}));
    g_log.clear();

    // Frame of 0.05 s: 2 physics steps (0.04), 0.01 left over.
    scene.Step(0.05);
    EXPECT_EQ(g_log, (std::vector<std::string>{
                         "A.Start",       "D.Awake",       "D.OnEnable",
                         "B.Start",       "C.Start",       "D.Start",  //
                         "A.FixedUpdate", "B.FixedUpdate", "C.FixedUpdate",
                         "D.FixedUpdate", "step",          "A.FixedUpdate",
                         "B.FixedUpdate", "C.FixedUpdate", "D.FixedUpdate",
                         "step",          "A.Update",      "B.Update",
                         "C.Update",      "D.Update",                       //
                         "A.LateUpdate",  "B.LateUpdate",  "D.LateUpdate",  // C is inactive from Destroy on
                         "C.OnDisable",   "C.OnDestroy",   "end"}));
    EXPECT_EQ(scene.Find("C"), nullptr);

    g_log.clear();
    b->gameObject()->SetActive(false);
    b->gameObject()->SetActive(true);
    EXPECT_EQ(g_log, (std::vector<std::string>{"B.OnDisable", "B.OnEnable"}));  // no second Awake or Start

    g_log.clear();
    // Frame of 0.05 s with 0.01 carried: 3 steps (0.06).
    scene.Step(0.05);
    int steps = 0;
    for (auto& e : g_log) steps += e == "step";
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(g_log.back(), "end");
    EXPECT_EQ(scene.physicsStepCount(), 5);
}

TEST_F(LifecycleTest, InactiveObjectAwakesOnFirstActivationAndStartWaitsForIt) {
    Scene scene;
    Scene::SetActive(&scene);
    auto* parent = scene.CreateGameObject("Parent");
    parent->SetActive(false);
    Recorder* r = MakeRecorder(scene, "Child", parent->transform());
    EXPECT_TRUE(g_log.empty());
    EXPECT_FALSE(r->gameObject()->activeInHierarchy());
    EXPECT_TRUE(r->gameObject()->activeSelf());
    scene.Step(0.02);
    EXPECT_TRUE(g_log.empty());
    parent->SetActive(true);
    EXPECT_EQ(g_log, (std::vector<std::string>{"Child.Awake", "Child.OnEnable"}));
    g_log.clear();
    scene.Step(0.02);
    EXPECT_EQ(g_log.front(), "Child.Start");
}

TEST_F(LifecycleTest, DisabledComponentGetsAwakeButNoStartUntilEnabled) {
    Scene scene;
    Scene::SetActive(&scene);
    auto* go = scene.CreateGameObject("X");
    go->SetActive(false);
    g_nextId = "X";
    auto* r = go->AddComponent<Recorder>();
    r->SetEnabled(false);
    go->SetActive(true);
    EXPECT_EQ(g_log, (std::vector<std::string>{"X.Awake"}));
    scene.Step(0.02);
    EXPECT_EQ(g_log.size(), 1u);
    r->SetEnabled(true);
    scene.Step(0.02);
    EXPECT_EQ(g_log[1], "X.OnEnable");
    EXPECT_EQ(g_log[2], "X.Start");
}

TEST_F(LifecycleTest, DestroyedReferencesReadEmptyAfterTheFrame) {
    Scene scene;
    Scene::SetActive(&scene);
    Recorder* r = MakeRecorder(scene, "Doomed");
    auto* child = scene.CreateGameObject("Kid", r->transform());
    Ref<GameObject> goRef(r->gameObject());
    Ref<Recorder> compRef(r);
    Ref<GameObject> childRef(child);
    scene.Destroy(r->gameObject());
    // Inactive and unfindable from the call on, but still there until the frame ends.
    EXPECT_FALSE(r->gameObject()->activeInHierarchy());
    EXPECT_EQ(scene.Find("Doomed"), nullptr);
    EXPECT_TRUE(goRef);
    EXPECT_EQ(compRef.Get(), r);
    Ref<GameObject> copySeenAlive = goRef;
    scene.Step(0.02);
    EXPECT_FALSE(goRef);
    EXPECT_FALSE(compRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(copySeenAlive);
    EXPECT_EQ(goRef.Get(), nullptr);
}

TEST_F(LifecycleTest, DestroyComponentOnlyAndDelayedDestroy) {
    Scene scene;
    Scene::SetActive(&scene);
    Recorder* r = MakeRecorder(scene, "Keep");
    Ref<Recorder> ref(r);
    scene.Destroy(r);
    scene.Step(0.02);
    EXPECT_FALSE(ref);
    EXPECT_NE(scene.Find("Keep"), nullptr);
    EXPECT_EQ(scene.Find("Keep")->GetComponent<Recorder>(), nullptr);

    auto* later = scene.CreateGameObject("Later");
    scene.Destroy(later, 0.5f);
    for (int i = 0; i < 20; ++i) scene.Step(0.02);
    EXPECT_NE(scene.Find("Later"), nullptr);
    for (int i = 0; i < 10; ++i) scene.Step(0.02);
    EXPECT_EQ(scene.Find("Later"), nullptr);
}

TEST_F(LifecycleTest, FindingRules) {
    Scene scene;
    Scene::SetActive(&scene);
    auto* root = scene.CreateGameObject("Root");
    auto* a = scene.CreateGameObject("A", root->transform());
    auto* b = scene.CreateGameObject("B", a->transform());
    b->SetTag("Player");
    b->AddComponent<Recorder>();
    a->SetActive(false);
    // By name, tag and type: active objects only.
    EXPECT_EQ(scene.Find("B"), nullptr);
    EXPECT_EQ(scene.FindWithTag("Player"), nullptr);
    EXPECT_EQ(scene.FindObjectOfType<Recorder>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_NE(root->GetComponentInChildren<Recorder>(true), nullptr);
    // Child paths find inactive objects too.
    EXPECT_EQ(root->transform()->Find("A/B"), b->transform());
    EXPECT_EQ(scene.FindByPath("Root/A/B"), b);
    EXPECT_EQ(root->transform()->Find("A/C"), nullptr);
    a->SetActive(true);
    EXPECT_EQ(scene.Find("B"), b);
    EXPECT_EQ(GameObject::FindWithTag("Player"), b);
    EXPECT_EQ(scene.FindObjectsOfType<Recorder>().size(), 1u);
    EXPECT_EQ(b->GetComponentInParent<Transform>(), b->transform());
}

TEST_F(LifecycleTest, TransformHierarchyKeepsWorldPoseWhenReparented) {
    Scene scene;
    auto* p = scene.CreateGameObject("P");
    p->transform()->SetPosition({10, 0, 0});
    p->transform()->SetRotation(math::Euler(0, 90, 0));
    auto* c = scene.CreateGameObject("C", p->transform());
    c->transform()->SetLocalPosition({0, 0, 1});
    // Yaw 90 turns +z towards +x.
    EXPECT_NEAR(c->transform()->position().x, 11.0f, 1e-5f);
    EXPECT_NEAR(c->transform()->position().z, 0.0f, 1e-5f);
    auto* other = scene.CreateGameObject("O");
    c->transform()->SetParent(other->transform(), true);
    EXPECT_NEAR(c->transform()->position().x, 11.0f, 1e-5f);
    EXPECT_NEAR(c->transform()->localPosition().x, 11.0f, 1e-5f);
    c->transform()->SetParent(p->transform(), false);
    EXPECT_NEAR(c->transform()->localPosition().x, 11.0f, 1e-5f);
    uint64_t before = c->transform()->changeCount();
    p->transform()->Translate({1, 0, 0});
    EXPECT_GT(c->transform()->changeCount(), before);
}

// A move of any ancestor shows in a descendant's world pose and change count, also when nothing read the
// descendant in between: physics records the count of transforms whose cached pose may be stale.
TEST_F(LifecycleTest, MovesReachDescendantsThatNobodyRead) {
    Scene scene;
    auto* a = scene.CreateGameObject("A");
    auto* b = scene.CreateGameObject("B", a->transform());
    auto* c = scene.CreateGameObject("C", b->transform());
    c->transform()->SetLocalPosition({0, 0, 1});
    EXPECT_NEAR(c->transform()->position().z, 1.0f, 1e-6f);
    uint64_t seen = c->transform()->changeCount();
    // Local writes: Translate would read (and so refresh) the mover first.
    a->transform()->SetLocalPosition({1, 0, 0});  // C is stale now
    uint64_t afterFirst = c->transform()->changeCount();
    EXPECT_GT(afterFirst, seen);
    b->transform()->SetLocalPosition({0, 2, 0});  // C still stale: its count must grow all the same
    EXPECT_GT(c->transform()->changeCount(), afterFirst);
    EXPECT_NEAR(c->transform()->position().x, 1.0f, 1e-6f);
    EXPECT_NEAR(c->transform()->position().y, 2.0f, 1e-6f);
    // Reading only the parent leaves the child stale; a later move of the parent still reaches it.
    EXPECT_NEAR(b->transform()->position().y, 2.0f, 1e-6f);
    b->transform()->SetLocalPosition({0, 3, 0});
    EXPECT_NEAR(c->transform()->position().y, 3.0f, 1e-6f);
    // Moving to a parent that has not moved for a long time still counts as a change.
    auto* still = scene.CreateGameObject("Still");
    for (int i = 0; i < 5; ++i) a->transform()->SetLocalPosition({1, 0, float(i)});
    uint64_t beforeMove = c->transform()->changeCount();
    c->transform()->SetParent(still->transform(), false);
    EXPECT_GT(c->transform()->changeCount(), beforeMove);
    EXPECT_NEAR(c->transform()->position().z, 1.0f, 1e-6f);
}

TEST_F(LifecycleTest, ExceptionInAHookIsLoggedAndTheFrameGoesOn) {
    Scene scene;
    Scene::SetActive(&scene);
    Recorder* bad = MakeRecorder(scene, "Bad");
    Recorder* good = MakeRecorder(scene, "Good");
    bad->onUpdate = [](Recorder&) { throw std::runtime_error("boom"); };
    (void)good;
    LogCapture cap;
    scene.Step(0.02);
    EXPECT_EQ(cap.Count(LogLevel::Error, "boom"), 1);
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "Good.Update"), g_log.end());
}

namespace {
int g_destructed = 0;
class Counted : public Recorder {
public:
    std::function<void()> onDestroy;
    void OnDestroy() override {
        Recorder::OnDestroy();
        if (onDestroy) onDestroy();
    }
    ~Counted() override { ++g_destructed; }
};
class TeardownMarker : public SceneModule {
public:
    void OnSceneTeardown() override { g_log.push_back("module.OnSceneTeardown"); }
};
}  // namespace

// Leaving the objects to the process's exit skips only their freeing: every hook runs as in a teardown,
// including a destroy that a hook asks for while the scene is going.
TEST_F(LifecycleTest, TeardownAtProcessExitRunsEveryHookAndFreesNoObject) {
    std::vector<std::string> logs[2];
    int destructed[2] = {0, 0};
    for (int atExit = 0; atExit < 2; ++atExit) {
        g_log.clear();
        g_destructed = 0;
        {
            Scene scene;
            Scene::SetActive(&scene);
            scene.BeginLoading();
            auto make = [&](const std::string& id, Transform* parent) {
                g_nextId = id;
                return scene.CreateGameObject(id, parent)->AddComponent<Counted>();
            };
            Counted* root = make("Root", nullptr);
            make("Child", root->transform());
            Counted* other = make("Other", nullptr);
            scene.FinishLoading();
            scene.GetModule<TeardownMarker>();
            scene.Step(0.02);
            root->onDestroy = [&scene, other] { scene.Destroy(other->gameObject()); };
            g_log.clear();
            if (atExit) {
                scene.TeardownAtProcessExit();
            } else {
                scene.Teardown();
            }
            logs[atExit] = g_log;
        }
        destructed[atExit] = g_destructed;
    }
    EXPECT_EQ(logs[1], logs[0]);
    EXPECT_EQ(logs[0], (std::vector<std::string>{"Root.OnDisable", "Root.OnDestroy", "Child.OnDisable",
                                                 "Child.OnDestroy", "Other.OnDisable", "Other.OnDestroy",
                                                 "module.OnSceneTeardown"}));
    EXPECT_EQ(destructed[0], 3);
    EXPECT_EQ(destructed[1], 0);
}
