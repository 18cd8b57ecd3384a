// Animator parameters, the controller's state machine and the procedural poses of a model's parts.
#include <gtest/gtest.h>

#include <cmath>

#include "ComponentsTest.h"
#include "engine/animation/Animator.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Log.h"

using namespace engine;
using componenttest::kFrame;

namespace {

class AnimationTest : public componenttest::ComponentsTest {
protected:
    // Root (animator) / Body / ArmL, ArmR, the parts the Walker controller moves.
    Animator* MakeWalker(const char* controllerPath = "animation/Walker.json") {
        Scene::SetActive(&scene);
        GameObject* root = scene.CreateGameObject("Skin");
        body = scene.CreateGameObject("Body", root->transform())->transform();
        body->SetLocalPosition({0, 1, 0});
        armL = scene.CreateGameObject("ArmL", body)->transform();
        armR = scene.CreateGameObject("ArmR", body)->transform();
        armL->SetLocalPosition({-0.3f, 0.2f, 0});
        armR->SetLocalPosition({0.3f, 0.2f, 0});
        auto* a = root->AddComponent<Animator>();
        // Passing nullptr gives an animator with no controller at all. A failed load is only an
        // EXPECT, so the loader's message is reported and the test runs on with an empty ref.
        if (controllerPath) {
            std::string error;
            AnimatorControllerRef ref{AnimatorController::Load(controllerPath, &error)};
            EXPECT_TRUE(ref) << error;
            a->SetController(ref);
        }
        return a;
    }
    // Each frame is 1/60 s, so the state times in the tests can be read off as n / 60: 15 frames
    // are 0.25 s, 45 are 0.75 s.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Step(kFrame);
    }
    static float SwingAngle(const Transform* t) {
        // Signed angle about x of a rotation that only turns about x.
        Quaternion q = t->localRotation();
        // A turn by a about x is the quaternion x = sin(a/2), w = cos(a/2), so twice atan2(x, w)
        // gives a back with its sign: for 30° x is 0.259 and w 0.966.
        return 2.0f * std::atan2(q.x, q.w) * math::Rad2Deg;
    }
    Scene scene;
    // The scene owns these objects; the pointers are null until MakeWalker has run, and one whose
    // object has been destroyed must not be read again.
    Transform *body = nullptr, *armL = nullptr, *armR = nullptr;
};

}  // namespace

TEST_F(AnimationTest, ParametersReadBackAndMissingOnesWarnOnce) {
    // Created before the walker, so warnings from loading the controller or binding the parts
    // would be counted too.
    LogCapture log;
    Animator* a = MakeWalker();
    EXPECT_TRUE(a->GetBool("IsGrounded")) << "the controller's default";
    a->SetFloat("Velocity", 0.5f);
    a->SetBool("IsGrounded", false);
    a->SetTrigger("Jumped");
    EXPECT_FLOAT_EQ(a->GetFloat("Velocity"), 0.5f);
    EXPECT_FALSE(a->GetBool("IsGrounded"));
    EXPECT_TRUE(a->GetTrigger("Jumped"));
    a->ResetTrigger("Jumped");
    EXPECT_FALSE(a->GetTrigger("Jumped"));

    // The game writes these every physics step; the log must not fill up.
    for (int i = 0; i < 100; ++i) {
        a->SetFloat("Speed", 1.0f);
        a->SetBool("Velocity", true);  // exists, but is a float
        scene.Step(kFrame);
    }
    EXPECT_EQ(log.Count(LogLevel::Warning, "\"Speed\""), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning, "\"Velocity\" is a float"), 1);
    // Counted without a text filter: the two warnings above are the only ones in the whole test so
    // far, set-up and 100 frames included.
    EXPECT_EQ(log.Count(LogLevel::Warning), 2);
    // The refused write did not create the parameter either; reading it gives 0.
    EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 0.0f);
    EXPECT_FALSE(a->HasParameter("Speed"));
    EXPECT_FLOAT_EQ(a->GetFloat("Velocity"), 0.5f) << "a refused write changes nothing";

    // A second animator on the same controller warns for itself.
    Animator* other = scene.CreateGameObject("Bot")->AddComponent<Animator>();
    other->SetController(a->controller);
    other->SetFloat("Speed", 1.0f);
    // One warning from each animator: the record of names already reported belongs to the
    // animator, not to the controller the two share. The reads of "Speed" in between added none.
    EXPECT_EQ(log.Count(LogLevel::Warning, "\"Speed\""), 2);
}

TEST_F(AnimationTest, WithoutControllerParametersStillReadBack) {
    LogCapture log;
    Animator* a = MakeWalker(nullptr);
    // With no controller there is no list of declared parameters to check against, so the writes
    // are kept and read back without a warning.
    a->SetFloat("Velocity", 1.0f);
    a->SetBool("IsClimbing", true);
    a->SetTrigger("Idle");
    a->Play("Climb");
    Frames(3);
    EXPECT_FLOAT_EQ(a->GetFloat("Velocity"), 1.0f);
    EXPECT_TRUE(a->GetBool("IsClimbing"));
    // Still set after three frames, because a trigger is cleared by the transition that uses it
    // and there are no transitions here.
    EXPECT_TRUE(a->GetTrigger("Idle"));
    EXPECT_EQ(a->currentState(), "Climb");
    // A name that was never written reads as 0, also without a warning.
    EXPECT_FLOAT_EQ(a->GetFloat("Never"), 0.0f);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    EXPECT_EQ(body->localPosition(), Vector3(0, 1, 0)) << "nothing to move without a controller";
}

TEST_F(AnimationTest, StatesFollowTriggersBoolsAndDurations) {
    LogCapture log;
    Animator* a = MakeWalker();
    // The start state is in place as soon as the controller is set, before the first step.
    EXPECT_EQ(a->currentState(), "Locomotion");
    a->SetBool("IsCrouching", true);
    // A parameter write does not change the state by itself; the next step evaluates the
    // transitions.
    Frames(1);
    EXPECT_EQ(a->currentState(), "Crouch");
    a->SetBool("IsCrouching", false);
    Frames(1);
    EXPECT_EQ(a->currentState(), "Locomotion");

    a->SetBool("IsGrounded", false);
    a->SetTrigger("Jumped");
    Frames(1);
    EXPECT_EQ(a->currentState(), "Jump");
    EXPECT_FALSE(a->GetTrigger("Jumped")) << "the transition consumed it";
    Frames(28);  // 29 frames: just under the state's 0.5 s
    EXPECT_EQ(a->currentState(), "Jump");
    // 31 frames are 0.517 s, clearly past the 0.5 s, so the check does not depend on how the sum
    // of thirty steps of 1/60 rounds. Nothing was set in between: the duration alone ends the
    // jump.
    Frames(2);
    EXPECT_EQ(a->currentState(), "Fall");
    // Landing needs both the ground flag and a low enough velocity. With 6 the state stays Fall
    // although IsGrounded is true; with 1 the next step leaves it.
    a->SetFloat("Velocity", 6.0f);
    a->SetBool("IsGrounded", true);
    Frames(2);
    EXPECT_EQ(a->currentState(), "Fall") << "every condition must hold";
    a->SetFloat("Velocity", 1.0f);
    Frames(1);
    EXPECT_EQ(a->currentState(), "Locomotion");

    // Play switches at once, without a step, and starts the state's time again from 0.
    a->Play("Climb");
    EXPECT_EQ(a->currentState(), "Climb");
    EXPECT_FLOAT_EQ(a->stateTime(), 0.0f);
    // A state the controller does not have is refused: the current state stays, and ten calls log
    // a single warning.
    for (int i = 0; i < 10; ++i) a->Play("Swim");
    EXPECT_EQ(a->currentState(), "Climb");
    EXPECT_EQ(log.Count(LogLevel::Warning, "\"Swim\""), 1);
}

TEST_F(AnimationTest, MotionsMovePartsAndReturnThemToRest) {
    Animator* a = MakeWalker();
    Frames(20);
    EXPECT_EQ(body->localPosition(), Vector3(0, 1, 0)) << "Velocity 0 weighs the walk cycle to nothing";

    a->SetFloat("Velocity", 1.0f);
    // Both start at the body's rest height of 1 and widen as the bob is sampled, so they end near
    // 1 + 0.1 and 1 - 0.1.
    float lowest = 1.0f, highest = 1.0f;
    bool armsOpposite = true;
    for (int i = 0; i < 60; ++i) {
        scene.Step(kFrame);
        lowest = std::min(lowest, body->localPosition().y);
        highest = std::max(highest, body->localPosition().y);
        // Equal and opposite swings add up to 0. The flag gathers all 60 frames, so one frame out
        // of step is enough to fail the check after the loop.
        armsOpposite = armsOpposite && std::fabs(SwingAngle(armL) + SwingAngle(armR)) < 1e-3f;
        EXPECT_LE(std::fabs(SwingAngle(armL)), 30.0f + 1e-3f);
    }
    // Two cycles a second for a second: the bob reaches close to both extremes.
    EXPECT_NEAR(highest, 1.1f, 0.005f);
    // At two cycles a second, 60 frames a second give 30 samples a cycle, 12° apart. For a sine
    // the nearest sample is within 6° of the peak and misses at most 0.1 * (1 - cos 6°), about
    // 0.0006, well inside the tolerance.
    EXPECT_NEAR(lowest, 0.9f, 0.005f);
    EXPECT_TRUE(armsOpposite) << "phase 180 swings the arms against each other";
    EXPECT_EQ(armL->localPosition(), Vector3(-0.3f, 0.2f, 0)) << "a swing does not move the arm";

    // Velocity is still 1 here, so it is the change of state, not a weight of 0, that ends the
    // walk cycle.
    a->SetBool("IsCrouching", true);
    Frames(1);
    EXPECT_NEAR(body->localScale().y, 0.7f, 1e-5f);
    // 1 / sqrt(0.7) is about 1.195: the squash widens x so that x * x * y stays 1, as 1.195 *
    // 1.195 * 0.7 does.
    EXPECT_NEAR(body->localScale().x, 1.0f / std::sqrt(0.7f), 1e-5f);
    // One frame after the change nothing is left of the bob; the body is exactly at its rest
    // position.
    EXPECT_EQ(body->localPosition(), Vector3(0, 1, 0));
    EXPECT_NEAR(SwingAngle(armL), 0.0f, 1e-4f) << "parts the state does not move are at rest";

    // Climbing down runs the cycle backwards; the one-sided lift never drops below rest.
    a->Play("Climb");
    a->SetFloat("Velocity", -1.0f);
    Frames(15);  // a quarter cycle backwards: sin(-π/2)
    // The arm rests at y = 0.2. The sine is -1 here, and a one-sided lift takes that as 0, so the
    // arm stays at rest height instead of sinking below it.
    EXPECT_NEAR(armL->localPosition().y, 0.2f, 1e-3f);
    Frames(30);  // three quarters: sin(-3π/2) = 1
    // 45 frames since Play, or 0.75 s: the sine is back at +1 and adds the full lift of 0.2 to the
    // rest height of 0.2.
    EXPECT_NEAR(armL->localPosition().y, 0.4f, 1e-3f);
    // The squash from Crouch is gone as well, since Climb does not scale the body.
    EXPECT_EQ(body->localScale(), Vector3(1.0f));
}

// A part destroyed mid-walk drops out; the animator keeps moving the others. Under the address sanitizer
// this also shows that no pose is written into the freed part.
TEST_F(AnimationTest, APartDestroyedWhileAnimatedIsSkipped) {
    Animator* a = MakeWalker();
    a->SetFloat("Velocity", 1.0f);
    Frames(5);
    scene.Destroy(armL->gameObject());
    Frames(1);
    // Sampled after the part is gone, so a different angle five frames later shows that the
    // animator still runs without it.
    float before = SwingAngle(armR);
    Frames(5);
    EXPECT_NE(SwingAngle(armR), before);
    EXPECT_NE(body->localPosition().y, 1.0f);
}

TEST_F(AnimationTest, ControllerFromSceneAndItsErrors) {
    LogCapture log;  // the bot has no arms: the controller's arm parts are reported, not fatal
    std::string error;
    auto scene = SceneLoader::LoadText(R"({"objects": [{"name": "Bot", "components": [
        {"type": "Animator", "controller": "animation/Walker.json", "speed": 2}],
        "children": [{"name": "Body"}]}]})",
                                       "bots.json", &error);
    ASSERT_TRUE(scene) << error;
    auto* a = scene->Find("Bot")->GetComponent<Animator>();
    EXPECT_EQ(a->currentState(), "Locomotion");
    EXPECT_FLOAT_EQ(a->speed, 2.0f);
    EXPECT_TRUE(a->HasParameter("Jumped"));
    // The copy gets its own Animator, but both point to the same controller object, which
    // therefore must not hold per-animator state.
    GameObject* copy = scene->Instantiate(scene->Find("Bot"));
    EXPECT_EQ(copy->GetComponent<Animator>()->controller.get(), a->controller.get()) << "one asset, shared";
    // One warning from the loaded bot and one from its copy: parts are looked up for each
    // animator, even though the controller is shared.
    EXPECT_EQ(log.Count(LogLevel::Warning, "moves part \"Body/ArmL\""), 2);

    // The controller is raw JSON text spliced into a scene: a quoted path to a file, an inline
    // object, or a value of the wrong type. The message is the part of the error that must appear.
    struct Case {
        const char* controller;
        const char* message;
    };
    // An error inside a controller file names the scene position first, then the file and the
    // position in it. For an inline controller the scene's own path simply goes on down to the
    // field, as in /controller/states/A/motions/0/weightBy.
    const Case cases[] = {
        {R"("animation/BadKind.json")",
         "bots.json: /objects/0/components/0/controller: animation/BadKind.json: "
         "/states/Idle/motions/0/kind: unknown value \"wobble\""},
        {R"("animation/Missing.json")", "animation/Missing.json: cannot open"},
        {R"({"states": {"A": {"motions": [{"kind": "bob", "weightBy": "Speed"}]}}})",
         "bots.json: /objects/0/components/0/controller/states/A/motions/0/weightBy: no parameter \"Speed\""},
        {R"({"parameters": {"Go": "trigger"}, "states": {"A": {}, "B": {}}})", "must name its defaultState"},
        {R"({"parameters": {"V": 0}, "defaultState": "A", "states": {"A": {}},
             "transitions": [{"to": "A", "when": {"V": true}}]})",
         "/controller/transitions/0/when/V: a float parameter is tested with"},
        {R"({"states": {"A": {"next": "A"}}})", "\"next\" needs a \"duration\""},
        {R"(12)", "expected an animation controller"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.controller);
        // The text before the case leaves two objects and two arrays open, and the closing
        // brackets after it must match them; otherwise each case would fail on syntax instead of
        // on its controller.
        std::string text =
            std::string(
                R"({"objects": [{"name": "Bot", "components": [{"type": "Animator", "controller": )") +
            c.controller + "}]}]}";
        EXPECT_FALSE(SceneLoader::LoadText(text, "bots.json", &error));
        // Matches a substring, so the shorter messages check only their own part and leave the
        // rest of the path open.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}
