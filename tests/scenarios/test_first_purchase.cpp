// A first run of the shipped game, played through its controls: buy the starter unit from the conveyor,
// watch it walk home onto place 0, and collect what it earned.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "GameSession.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/SilentAudioBackend.h"
#include "engine/ui/Text.h"
#include "game/economy/CoinsManager.h"
#include "game/economy/Save.h"
#include "game/world/BuyObject.h"
#include "game/world/Conveyor.h"
#include "game/world/IdleObject.h"
#include "game/world/PlayerRaycast.h"
#include "game/world/Zorblings.h"

using namespace engine;
using scenario::GameSession;

namespace {

constexpr const char* kStarter = "Tobini Melonini";

std::string CoinLabel(GameSession& game) {
    return game.Find("MainCanvas/System/Coins/Count")->GetComponent<Text>()->text();
}

game::Conveyor& Carriage(GameSession& game) {
    return *game.Find("Conveyor")->GetComponent<game::Conveyor>();
}

// The unit the carriage offers now, if it is the starter and still on the carriage.
GameObject* OfferedStarter(GameSession& game) {
    Transform* child = Carriage(game).child.Get();
    if (!child || !child->gameObject()->activeInHierarchy() || child->name() != kStarter) return nullptr;
    if (child->parent() != game.Find("Conveyor")->transform()) return nullptr;
    return child->gameObject();
}

TEST(FirstPurchase, BuyTheStarterWalkItHomeAndCollectThirtySecondsOfIncome) {
    GameSession game;
    game.Start();
    EXPECT_EQ(CoinLabel(game), "$100");
    EXPECT_TRUE(game.Shown("TutorialLine"));
    EXPECT_FALSE(game::Save::IsExist("Place_0"));

    auto* catalogue = game.S().FindObjectOfType<game::Zorblings>();
    const float price = catalogue->buyCost[0];
    const float income = catalogue->incomes[0];
    ASSERT_EQ(catalogue->_zorblings[0]->name(), kStarter);

    // Up to the belt's front edge, then wait there for the carriage to bring the starter round.
    const float belt = 4.7f;
    ASSERT_TRUE(game.WalkTo({0, 0, belt}, 10))
        << "stuck at " << game.PlayerPosition().x << ", " << game.PlayerPosition().z;
    GameObject* unit = nullptr;
    // A pass takes 20 s; once it is on offer early enough in a pass to be caught, chase it.
    ASSERT_TRUE(game.RunUntil(
        [&] {
            unit = OfferedStarter(game);
            return unit && unit->transform()->position().x < 10.0f;
        },
        240))
        << "the starter is never offered";

    // Chase it along the belt until the interact button offers it.
    GameObject* interact = game.Find("MainCanvas/Controls/InteractButton");
    auto selected = [&] {
        Transform* hit = game::PlayerRaycast::hitInterract->Get();
        return interact->activeInHierarchy() && hit == unit->transform();
    };
    bool reached = false;
    for (int step = 0; step < 60 * 12 && !reached; ++step) {
        Vector3 u = unit->transform()->position();
        reached = game.WalkTo({u.x + 0.6f, 0, belt}, 1.0 / 60.0, 0.1f, selected);
        reached = selected();
        if (!OfferedStarter(game)) break;
    }
    game.Stick({0, 0});
    ASSERT_TRUE(selected()) << "never within reach of the starter";
    const double boughtAt = game.RealTime();
    game.Click("MainCanvas/Controls/InteractButton");

    EXPECT_FLOAT_EQ(game::CoinsManager::GetCoins(), 100.0f - price);
    EXPECT_FLOAT_EQ(game::Save::GetFloat("CoinsCount", -1), 100.0f - price);
    EXPECT_FALSE(game.Shown("TutorialLine")) << "the first purchase ends the tutorial";
    EXPECT_EQ(Audio::silent().PlayCount("BuySound"), 1);
    EXPECT_TRUE(unit->GetComponent<game::BuyObject>()->IsWalking());
    // Its place is stored with the price, so quitting during the walk loses neither.
    EXPECT_EQ(game::Save::GetInt("Place_0", -1), 0);

    // It walks home by itself at 3 m/s and takes place 0.
    auto* walker = unit->GetComponent<game::BuyObject>();
    ASSERT_TRUE(game.RunUntil([walker] { return !walker->IsWalking(); }, 20)) << "never arrived";
    const double placedAt = game.RealTime();
    const Vector3 home = game.Find("OurBase")->transform()->position();
    EXPECT_GT(placedAt - boughtAt, 0.9 * math::Magnitude(home - unit->transform()->position()) / 3.0);
    EXPECT_EQ(game::Save::GetInt("Place_0", -1), 0);
    EXPECT_FALSE(game::Save::IsExist("Place_1"));
    EXPECT_FALSE(unit->activeSelf()) << "the walker goes back onto its carriage";
    EXPECT_EQ(unit->transform()->parent(), game.Find("Conveyor")->transform());
    game.Frame();
    Transform* place0 = game.Find("OurBase/Places")->transform()->GetChild(0);
    game::IdleObject* placed = nullptr;
    for (Transform* c : place0->children())
        if (auto* idle = c->gameObject()->GetComponent<game::IdleObject>()) placed = idle;
    ASSERT_TRUE(placed) << "nothing stands on place 0";
    EXPECT_EQ(placed->unitNumber, 0);
    EXPECT_EQ(placed->transform()->Find("Canvas/Name")->gameObject()->GetComponent<Text>()->text(), kStarter);

    // Stand in front of it, wait out its first 30 seconds, then step in to collect.
    const Vector3 spot = placed->transform()->position();
    ASSERT_TRUE(game.WalkTo({spot.x, 0, spot.z + 2.0f}, 20)) << "could not get back to the base";
    EXPECT_FLOAT_EQ(game::CoinsManager::GetCoins(), 100.0f - price) << "collected too early";
    ASSERT_LT(game.RealTime() - placedAt, 29.0) << "the walk home took too long for this test";
    game.Run(placedAt + 30.3 - game.RealTime());
    const float before = game::CoinsManager::GetCoins();
    const int collectsBefore = Audio::silent().PlayCount("CollectSound");
    ASSERT_TRUE(game.WalkTo({spot.x, 0, spot.z + 0.5f}, 3, 0.2f,
                            [&] { return game::CoinsManager::GetCoins() != before; }));
    const float gained = game::CoinsManager::GetCoins() - before;
    EXPECT_NEAR(gained, income * 30.0f, income * 1.0f);
    EXPECT_EQ(Audio::silent().PlayCount("CollectSound"), collectsBefore + 1);
    EXPECT_FLOAT_EQ(game::Save::GetFloat("CoinsCount", -1), game::CoinsManager::GetCoins());
    EXPECT_EQ(CoinLabel(game), "$" + std::to_string(static_cast<int>(std::lround(100.0f - price + gained))));

    for (const LogMessage& m : game.log.Messages()) EXPECT_NE(m.level, LogLevel::Error) << m.text;
}

}  // namespace
