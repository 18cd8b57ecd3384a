// The cast in the shipped game: every unit model loads and stands in the box the world places it by, and
// a unit hops when it lands on its place and when its coins are collected.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "GameSession.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shapes.h"
#include "engine/scene/Transform.h"
#include "game/economy/CoinsManager.h"
#include "game/world/Base.h"
#include "game/world/Face.h"
#include "game/world/Hop.h"
#include "game/world/IdleObject.h"
#include "game/world/Zorblings.h"

using namespace engine;
using scenario::GameSession;

namespace {

// Goes through the whole captured log with a non-fatal check, so one run reports the text of each
// logged error. The tests call it last, once all their frames have been logged.
void ExpectNoErrors(GameSession& game) {
    for (const LogMessage& m : game.log.Messages()) EXPECT_NE(m.level, LogLevel::Error) << m.text;
}

TEST(CastInGame, EveryUnitModelLoadsWithAFaceAndAHopAndStandsInItsBox) {
    GameSession game;
    game.Start();
    auto* catalogue = game.S().FindObjectOfType<game::Zorblings>();
    // Stops here on a wrong count, because the loop below would pass without checking anything if
    // the catalogue were empty.
    ASSERT_EQ(catalogue->_zorblings.size(), 13u);
    constexpr float kSlack = 0.01f;
    for (auto& unit : catalogue->_zorblings) {
        SCOPED_TRACE(unit->name());
        Transform* model = unit->transform()->Find("Model");
        ASSERT_TRUE(model);
        auto* face = model->gameObject()->GetComponent<game::Face>();
        auto* hop = model->gameObject()->GetComponent<game::Hop>();
        ASSERT_TRUE(face && hop);
        EXPECT_EQ(face->eyes.size(), 2u);
        for (auto& eye : face->eyes) EXPECT_TRUE(eye && eye->IsChildOf(model));
        // The hop moves this node, so it has to sit below the model. The inequality rules out the
        // model itself, which must keep its place.
        ASSERT_TRUE(hop->body && hop->body.Get() != model && hop->body->IsChildOf(model));

        auto renderers = model->gameObject()->GetComponentsInChildren<MeshRenderer>(true);
        ASSERT_GT(renderers.size(), 6u);
        int shaped = 0;
        // The box starts inside out, so the first vertex sets both corners: a y of 0.3 gives
        // min(1e9, 0.3) and max(-1e9, 0.3), both 0.3.
        Vector3 lo(1e9f), hi(-1e9f);
        for (MeshRenderer* m : renderers) {
            EXPECT_FALSE(m->missingShape()) << m->shape;
            shaped += m->shape.empty() ? 0 : 1;
            // The finest mesh's very vertices: a shape's own bounds are padded for its smoothing.
            const MeshData& mesh =
                m->shape.empty() ? PrimitiveMesh(m->mesh, 0) : Shapes::Mesh(m->shapeId(), 0);
            const Matrix4& toWorld = m->transform()->localToWorldMatrix();
            for (const MeshVertex& v : mesh.vertices) {
                // The w of 1 lets the matrix's translation apply. Taking off the model's position
                // then measures the box from the model's own origin, wherever the catalogue keeps
                // the unit.
                Vector3 p = Vector3(toWorld * Vector4(v.position, 1.0f)) - model->position();
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
            }
        }
        EXPECT_GE(shaped, 2) << "its body is made of shapes, not only primitives";
        EXPECT_GE(lo.y, -kSlack);
        EXPECT_LE(hi.y, 1.4f + kSlack);
        // One comparison covers both horizontal axes, since the lower of the two minimums has to
        // pass. With the slack the sides may reach 0.71 either way and the height 1.41.
        EXPECT_GE(std::min(lo.x, lo.z), -0.7f - kSlack);
        EXPECT_LE(std::max(hi.x, hi.z), 0.7f + kSlack);
        EXPECT_LT(lo.y, 0.2f) << "stands on its feet, or floats just above the ground";
    }
    ExpectNoErrors(game);
}

// Follows one unit through both causes of a hop, using the Plays() count to tell them apart: 1
// after landing, still 1 on the way over, 2 after collecting.
TEST(CastInGame, AUnitHopsWhenItLandsOnItsPlaceAndWhenItsCoinsAreCollected) {
    GameSession game;
    game.Start();
    auto* base = game.S().FindObjectOfType<game::Base>();
    base->AddUnit(0);  // what a bought unit does when it arrives
    game.Frame();
    Transform* place0 = game.Find("OurBase/Places")->transform()->GetChild(0);
    game::IdleObject* placed = nullptr;
    // A place may hold other children too, so the unit is picked out by its IdleObject.
    for (Transform* c : place0->children())
        if (auto* idle = c->gameObject()->GetComponent<game::IdleObject>()) placed = idle;
    ASSERT_TRUE(placed);
    auto* hop = placed->GetComponentInChildren<game::Hop>();
    ASSERT_TRUE(hop);
    EXPECT_EQ(hop->Plays(), 1) << "hops on landing";
    const Vector3 spot = placed->transform()->position();
    Transform* rig = hop->body.Get();
    const float rest = rig->localPosition().y;
    auto* face = hop->GetComponent<game::Face>();
    ASSERT_TRUE(face);
    // Both start at the value of a face and body that do nothing, so a hop that never moved would
    // fail the checks after the loop.
    float lift = 0.0f, narrowest = 1.0f;
    // One loop gathers the extremes over 60 frames, and the hop has to be over by its end.
    for (int f = 0; f < 60; ++f) {
        game.Frame();
        lift = std::max(lift, rig->localPosition().y - rest);
        narrowest = std::min(narrowest, face->Openness());
        ASSERT_EQ(placed->transform()->position(), spot) << "only the model moves";
    }
    EXPECT_GT(lift, 0.2f);
    EXPECT_LE(narrowest, face->squint + 1e-3f) << "squints with joy as it hops";
    EXPECT_FALSE(hop->Playing());

    game.Run(3.0);
    // Coins must have built up first, or the walk below would have nothing to collect.
    ASSERT_GT(placed->sum, 0.0f);
    // Stops 2 m short of the unit, so the unchanged count below shows that coming closer is not
    // enough to set off a hop.
    ASSERT_TRUE(game.WalkTo({spot.x, 0, spot.z + 2.0f}, 20)) << "could not reach the base";
    EXPECT_EQ(hop->Plays(), 1);
    const float before = game::CoinsManager::GetCoins();
    // The predicate turns true once the balance differs from the reading taken just before this
    // walk, so only coins gained on this last stretch count.
    ASSERT_TRUE(game.WalkTo({spot.x, 0, spot.z + 0.5f}, 3, 0.2f,
                            [&] { return game::CoinsManager::GetCoins() != before; }));
    EXPECT_GT(game::CoinsManager::GetCoins(), before);
    EXPECT_EQ(hop->Plays(), 2) << "hops when its coins are collected";
    EXPECT_EQ(placed->transform()->position(), spot);
    ExpectNoErrors(game);
}

}  // namespace
