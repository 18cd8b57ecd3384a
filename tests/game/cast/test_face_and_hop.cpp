// The cast's faces (blinking, looking at a near player) and the happy hop, on small scenes built in code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Time.h"
#include "engine/platform/PreferencesStore.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/GameModule.h"
#include "game/world/Face.h"
#include "game/world/Hop.h"
#include "support/TestSupport.h"

using namespace engine;
using namespace game;

namespace {

// Length of one simulated frame in seconds, also used to turn frame counts into times.
constexpr double kFrame = 1.0 / 60.0;

// Gives each test a new active scene, which the helpers fill and Frames() advances. Time moves
// only through Frames(), so values set between building an object and the first call are in place
// before its first step.
class CastTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ResetEngineClock();
        RegisterGame();
        Prefs::Close();
        scene = std::make_unique<Scene>();
        Scene::SetActive(scene.get());
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene->Step(kFrame);
    }
    // The position is that of the player's feet. The tag is set as well as the name, so the object
    // can be found by either.
    GameObject* PlayerAt(const Vector3& p) {
        GameObject* player = scene->CreateGameObject("Player");
        player->SetTag("Player");
        player->transform()->SetPosition(p);
        return player;
    }
    // A head at the origin facing +z, its two eyes half a metre up with a pupil in front of each.
    Face* MakeFace(float blinkMin = 1.6f, float blinkMax = 5.0f) {
        GameObject* head = scene->CreateGameObject("Head");
        auto* face = head->AddComponent<Face>();
        face->blinkMin = blinkMin;
        face->blinkMax = blinkMax;
        face->seed = 1234;
        // The order fixes the indices used by Eye(): 0 is the eye at x = -0.1 and 1 the eye at x =
        // 0.1.
        for (float x : {-0.1f, 0.1f}) {
            GameObject* eye = scene->CreateGameObject("Eye", head->transform());
            eye->transform()->SetLocalPosition({x, 0.5f, 0.3f});
            // The 0.2 in height is the open eye, and the blink test divides by it to get an
            // openness from 0 to 1.
            eye->transform()->SetLocalScale({0.2f, 0.2f, 0.14f});
            // The offset is in the eye's scaled space: 0.4 times the eye's depth of 0.14 puts the
            // pupil 0.056 m in front of the centre.
            scene->CreateGameObject("Pupil", eye->transform())->transform()->SetLocalPosition({0, 0, 0.4f});
            face->eyes.emplace_back(eye->transform());
        }
        return face;
    }
    static Transform* Eye(Face* face, int k) { return face->eyes[static_cast<size_t>(k)].Get(); }
    std::unique_ptr<Scene> scene;
};

TEST_F(CastTest, EyesBlinkAtIrregularIntervalsThatStayWithinTheFacesRange) {
    Face* face = MakeFace(1.0f, 2.0f);
    Frames(1);
    std::vector<double> starts;
    float lowest = 1.0f;
    int seen = face->Blinks();
    // Covers 30 simulated seconds, enough for well over the ten blinks asked for below even when
    // the intervals come out near 2 s.
    for (int f = 0; f < 60 * 30; ++f) {
        Frames(1);
        lowest = std::min(lowest, Eye(face, 0)->localScale().y / 0.2f);
        // A change in the counter marks a blink's start, which is therefore known only to the
        // frame. The time bounds below allow two frames for that.
        if (face->Blinks() != seen) {
            seen = face->Blinks();
            starts.push_back(f * kFrame);
        }
        // Both eyes shut together, and only in height.
        EXPECT_FLOAT_EQ(Eye(face, 0)->localScale().y, Eye(face, 1)->localScale().y);
        EXPECT_FLOAT_EQ(Eye(face, 0)->localScale().x, 0.2f);
    }
    ASSERT_GE(starts.size(), 10u);
    EXPECT_LE(starts.front(), 2.0 + 2 * kFrame) << "the first blink comes within one interval";
    std::vector<double> gaps;
    for (size_t k = 1; k < starts.size(); ++k) gaps.push_back(starts[k] - starts[k - 1]);
    double longest = *std::max_element(gaps.begin(), gaps.end());
    double shortest = *std::min_element(gaps.begin(), gaps.end());
    // Gaps run from start to start, so each holds one blink's own duration as well as the wait
    // after it.
    EXPECT_LE(longest, 2.0 + face->blinkSeconds + 2 * kFrame);
    EXPECT_GT(longest - shortest, 0.3) << "intervals vary";
    EXPECT_LT(lowest, 0.2f) << "a blink shuts the eyes nearly to a line";
}

// MakeFace gives both faces the same seed, and the second gets its own before any frame has run.
// Both live in one scene and share its clock, so only the seed sets them apart.
TEST_F(CastTest, TwoFacesWithTheirOwnSeedsBlinkApart) {
    Face* a = MakeFace();
    Face* b = MakeFace();
    b->seed = 99;
    std::vector<int> blinksA, blinksB;
    for (int f = 0; f < 60 * 20; ++f) {
        int beforeA = a->Blinks(), beforeB = b->Blinks();
        Frames(1);
        if (a->Blinks() != beforeA) blinksA.push_back(f);
        if (b->Blinks() != beforeB) blinksB.push_back(f);
    }
    EXPECT_GT(blinksA.size(), 3u);
    EXPECT_GT(blinksB.size(), 3u);
    EXPECT_NE(blinksA, blinksB);
}

// One player position, given at the feet, and whether a face at the origin should look at it.
struct LookCase {
    const char* name;
    Vector3 player;
    bool looks;
};

TEST_F(CastTest, EyesTurnTowardANearPlayerInFrontAndNotAFarOrBehindOne) {
    const LookCase cases[] = {
        {"near, in front and to the right", {1.5f, 0, 2.0f}, true},
        {"far, in front", {3.0f, 0, 9.0f}, false},
        {"near, behind", {0.5f, 0, -2.0f}, false},
        {"right underneath, carrying it", {0.1f, -1.6f, 0.2f}, false},
    };
    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene drops the previous case's player and face. It has to be made active again
        // before the helpers fill it, as the active scene was the one just replaced.
        scene = std::make_unique<Scene>();
        Scene::SetActive(scene.get());
        PlayerAt(c.player);
        Face* face = MakeFace(50.0f, 60.0f);  // no blink during the look
        Frames(60);
        EXPECT_EQ(face->Looking(), c.looks);
        for (int k = 0; k < 2; ++k) {
            Transform* eye = Eye(face, k);
            Vector3 ahead = eye->rotation() * Vector3(0, 0, 1);
            // The eyes aim at a point lookHeight above the player's feet, so the expected
            // direction is taken to that same point.
            Vector3 toPlayer = glm::normalize(c.player + Vector3(0, face->lookHeight, 0) - eye->position());
            // Rounding can push the dot product of two unit vectors just past 1, where acos gives
            // NaN, hence the clamp.
            float angle = std::acos(std::clamp(glm::dot(ahead, toPlayer), -1.0f, 1.0f)) * math::Rad2Deg;
            // An eye at rest faces +z, so its dot product with toPlayer is just toPlayer.z. If
            // this came to 40 degrees and maxTurn were 30, the turned eye should still be 10
            // degrees off.
            float atRest = std::acos(std::clamp(toPlayer.z, -1.0f, 1.0f)) * math::Rad2Deg;
            if (c.looks) {
                // Turned toward the player as far as it may: all the way, or by its limit.
                EXPECT_NEAR(angle, std::max(0.0f, atRest - face->maxTurn), 0.5f);
                EXPECT_GT(ahead.x, 0.2f) << "the pupil moves toward the player's side";
            } else {
                EXPECT_NEAR(ahead.z, 1.0f, 1e-5f) << "the eye stays at its rest";
            }
        }
    }
}

TEST_F(CastTest, EyesTurnBackWhenThePlayerWalksAway) {
    GameObject* player = PlayerAt({1.0f, 0, 2.0f});
    Face* face = MakeFace(50.0f, 60.0f);
    Frames(30);
    // Without this the later check would also pass for a face that had never looked.
    ASSERT_TRUE(face->Looking());
    player->transform()->SetPosition({1.0f, 0, 20.0f});
    Frames(60);
    EXPECT_FALSE(face->Looking());
    // The quaternion is written w first, so this is the identity: the eye is exactly back at rest,
    // not merely close.
    EXPECT_EQ(Eye(face, 0)->localRotation(), Quaternion(1, 0, 0, 0));
}

// The only player in the scene is the head's own parent, which must not count as someone to look
// at.
TEST_F(CastTest, AFaceOnThePlayersOwnModelOnlyBlinks) {
    GameObject* player = PlayerAt({0, 0, 0});
    Face* face = MakeFace(50.0f, 60.0f);
    face->transform()->SetParent(player->transform(), false);
    Frames(30);
    EXPECT_FALSE(face->Looking());
}

TEST_F(CastTest, AHopLiftsSquashesAndStretchesKeepingVolumeAndEndsAtRest) {
    GameObject* unit = scene->CreateGameObject("Unit");
    unit->transform()->SetPosition({2, 0, 3});
    GameObject* rig = scene->CreateGameObject("Rig", unit->transform());
    // The rest height and scale differ from 0 and 1, so a hop that wrote absolute values instead
    // of working from the rig's rest would show up.
    rig->transform()->SetLocalPosition({0, 0.1f, 0});
    rig->transform()->SetLocalScale({1.2f, 1.2f, 1.2f});
    auto* hop = unit->AddComponent<Hop>();
    hop->body = Ref<Transform>(rig->transform());
    Frames(1);
    hop->Play();
    float highest = 0.0f, thinnest = 10.0f, widest = 0.0f, maxVolumeError = 0.0f;
    int frames = 0;
    // The cap turns a hop that never ends into a failed duration check instead of a hang.
    while (hop->Playing() && frames < 600) {
        Frames(1);
        ++frames;
        // Dividing by the rest scale leaves the hop's own factors, whose product is 1 when volume
        // is kept: a height of 0.8 needs about 1.118 in both x and z.
        Vector3 s = rig->transform()->localScale() / 1.2f;
        highest = std::max(highest, rig->transform()->localPosition().y - 0.1f);
        thinnest = std::min(thinnest, s.y);
        // Despite the name this is the greatest height factor, the counterpart of thinnest, and
        // not a width.
        widest = std::max(widest, s.y);
        maxVolumeError = std::max(maxVolumeError, std::abs(s.x * s.y * s.z - 1.0f));
        EXPECT_EQ(unit->transform()->position(), Vector3(2, 0, 3)) << "the unit itself never moves";
    }
    EXPECT_NEAR(frames * kFrame, hop->seconds, 2 * kFrame);
    EXPECT_NEAR(highest, hop->height, 0.01f);
    EXPECT_LT(thinnest, 1.0f - hop->squash * 0.9f) << "squashes on take-off and landing";
    EXPECT_GT(widest, 1.0f + hop->squash * 0.5f) << "stretches in the air";
    EXPECT_LT(maxVolumeError, 1e-4f);
    EXPECT_EQ(rig->transform()->localPosition(), Vector3(0, 0.1f, 0));
    EXPECT_EQ(rig->transform()->localScale(), Vector3(1.2f));
    EXPECT_EQ(hop->Plays(), 1);
}

// No body is assigned here, and the hop then moves the unit's own transform, which is why the
// checks read the unit itself.
TEST_F(CastTest, AHopCutShortByHidingTheUnitLeavesItAtRest) {
    GameObject* unit = scene->CreateGameObject("Unit");
    auto* hop = unit->AddComponent<Hop>();
    Frames(1);
    hop->Play();
    Frames(15);
    // Lift and squash are added because either may be near zero at a given moment. The sum shows
    // that the unit is away from its rest when it is hidden.
    ASSERT_GT(unit->transform()->localPosition().y + std::abs(unit->transform()->localScale().y - 1.0f),
              0.01f);
    // No frame runs after this call, so the rest pose has to be restored while the unit is being
    // switched off.
    unit->SetActive(false);
    EXPECT_EQ(unit->transform()->localPosition(), Vector3(0));
    EXPECT_EQ(unit->transform()->localScale(), Vector3(1));
    EXPECT_FALSE(hop->Playing());
}

}  // namespace
