// Leaving the shipped game and coming back: the base is restored and each unit brings the income it
// earned while the game was closed, up to ten minutes of it.
#include <gtest/gtest.h>

#include "GameSession.h"
#include "engine/physics/Rigidbody.h"
#include "game/economy/CoinsManager.h"
#include "game/economy/Save.h"
#include "game/world/Base.h"
#include "game/world/IdleObject.h"
#include "game/world/Zorblings.h"

using namespace engine;
using scenario::GameSession;

namespace {

game::IdleObject* UnitOnPlace(GameSession& game, int place) {
    Transform* spot = game.Find("OurBase/Places")->transform()->GetChild(place);
    for (Transform* c : spot->children())
        if (auto* idle = c->gameObject()->GetComponent<game::IdleObject>()) return idle;
    return nullptr;
}

// Collects by walking (teleporting) into the unit; returns what the wallet gained.
float Collect(GameSession& game, game::IdleObject* unit) {
    float before = game::CoinsManager::GetCoins();
    Vector3 p = unit->transform()->position();
    auto* body = game.Player().GetComponent<Rigidbody>();
    body->SetPosition({p.x, 0.05f, p.z});
    body->SetVelocity(Vector3(0.0f));
    game.RunUntil([&] { return game::CoinsManager::GetCoins() != before; }, 1.0);
    return game::CoinsManager::GetCoins() - before;
}

struct Case {
    double awaySeconds;
    double paidSeconds;
};

class Offline : public ::testing::TestWithParam<Case> {};

TEST_P(Offline, ASecondRunRestoresPlaceZeroAndPaysTheTimeAway) {
    GameSession game;
    game.Start();
    auto* base = game.S().FindObjectOfType<game::Base>();
    base->AddUnit(0);
    ASSERT_EQ(game::Save::GetInt("Place_0", -1), 0);
    game.Run(1);
    game.runtime->Quit();  // writes "LastGameTime"

    game.clock.Advance(GetParam().awaySeconds);
    std::string error;
    ASSERT_TRUE(game.runtime->RestartProcess(&error)) << error;
    game.Frame();
    game::IdleObject* unit = UnitOnPlace(game, 0);
    ASSERT_NE(unit, nullptr) << "place 0 was not restored";
    const float income = game.S().FindObjectOfType<game::Zorblings>()->incomes[0];
    EXPECT_NEAR(Collect(game, unit), income * GetParam().paidSeconds, income * 1.01f);
}

INSTANTIATE_TEST_SUITE_P(AwayFor, Offline, ::testing::Values(Case{325, 325}, Case{3600, 600}));

}  // namespace
