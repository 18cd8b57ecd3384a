// The conveyor shop: offers, purchases, the walk to the base and the notices.
#include <map>

#include "WorldFixture.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/platform/PreferencesStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/economy/CoinsManager.h"
#include "game/economy/Save.h"
#include "game/world/Base.h"
#include "game/world/BuyObject.h"
#include "game/world/Conveyor.h"
#include "game/world/IdleObject.h"
#include "game/world/Interact.h"

using namespace engine;
using game::CoinsManager;
using game::Save;

namespace {

// Works on the loaded world fixture. Most tests draw a wanted unit with Offer(), buy it, let it
// walk home, and then compare the scene with what was stored.
class ShopTest : public worldtest::WorldTest {
protected:
    // Frames until the unit is back on its carriage (or the time is up).
    void RunUntilBack(game::BuyObject* unit, double limit = 15.0) {
        for (double t = 0; t < limit && unit->IsWalking(); t += 1.0 / 60.0) scene->Step(1.0 / 60.0);
        // A fatal assertion in a helper leaves just the helper, so the calling test goes on after
        // a timeout. The default limit of 15 s covers 45 m at 3 m/s.
        ASSERT_FALSE(unit->IsWalking());
    }
    std::string Label(GameObject* go, const char* path) {
        return go->transform()->Find(path)->GetComponent<Text>()->text();
    }
};

}  // namespace

TEST_F(ShopTest, PurchaseEndToEnd) {
    Start();
    game::BuyObject* unit = Offer(0);  // Pip, price 100: exactly the starting balance
    ASSERT_TRUE(unit);
    EXPECT_EQ(Label(unit->gameObject(), "Canvas/Name"), unit->gameObject()->name());
    EXPECT_EQ(Label(unit->gameObject(), "Canvas/Info"), "<color=yellow>$1/s\n<color=green>100");

    // Walking up to it shows the interact button; pressing it buys.
    EXPECT_FALSE(Shown("GameCanvas/InteractButton"));
    // 0.6 m in front of the unit is close enough for the query, which needs the physics step of
    // the next frame to see the player there.
    MovePlayerTo(unit->transform()->position() - Vector3(0, 0, 0.6f));
    scene->Step(0.02);
    ASSERT_TRUE(Shown("GameCanvas/InteractButton"));
    S().FindByPath("GameCanvas/InteractButton")->GetComponent<Button>()->Click();

    EXPECT_EQ(CoinsManager::GetCoins(), 0.0f);
    // Balance and stored value both drop at the click, before the walk has begun.
    EXPECT_EQ(Save::GetFloat("CoinsCount", -1), 0.0f);
    EXPECT_EQ(Plays("BuySound"), 1);
    EXPECT_FALSE(Shown("TutorialLine"));
    EXPECT_FALSE(Shown("GameCanvas/NotEnouthMoney"));
    EXPECT_FALSE(Shown("GameCanvas/FullHangar"));
    ASSERT_TRUE(unit->IsWalking());
    // Detached from the carriage, so the carriage's own motion does not drag it along. With its
    // collider off as well, the query cannot find it on the way.
    EXPECT_EQ(unit->transform()->parent(), nullptr);
    EXPECT_FALSE(unit->GUI->activeSelf());
    EXPECT_FALSE(unit->GetComponent<Collider>()->enabled());
    Vector3 home = S().FindByPath("OurBase")->transform()->position();
    // Both vectors have length one, so a dot product above 0.999 means facing home to within about
    // 2.6 degrees.
    EXPECT_GT(glm::dot(unit->transform()->forward(), math::Normalized(home - unit->transform()->position())),
              0.999f);

    // 3 m/s in a straight line, and the carriage never offers it meanwhile.
    Vector3 from = unit->transform()->position();
    Run(1.0);
    EXPECT_NEAR(math::Magnitude(unit->transform()->position() - from), 3.0f, 0.01f);
    // A unit still in the draw would have at least a 6 in 100 share, and the odds of missing it
    // 200 times running would be about 4 in a million.
    for (int i = 0; i < 200; ++i) {
        Carriage().RandomUnit();
        ASSERT_NE(Offered(), unit);
        ASSERT_EQ(Carriage().child->parent(), S().FindByPath("Conveyor")->transform());
    }

    RunUntilBack(unit);
    GameObject* placed = UnitOn(0);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->name(), "Pip(Clone)");
    EXPECT_EQ(placed->transform()->position(), Place(0)->position());
    // The stored value is the unit's number in the catalogue, and 0 is a real one, so the default
    // of -1 is what tells it from a missing key.
    EXPECT_EQ(Save::GetInt("Place_0", -1), 0);
    EXPECT_FALSE(Save::IsExist("Place_1"));
    // Back on its carriage: inactive, last child, at its starting pose, panel and collider back.
    Transform* carriage = S().FindByPath("Conveyor")->transform();
    EXPECT_EQ(unit->transform()->parent(), carriage);
    // Position matters here: the draw favours the eighth child, whichever unit that is. Leaving
    // and coming back last shifts the units behind it, so the favoured one can change after a
    // purchase.
    EXPECT_EQ(carriage->GetChild(carriage->childCount() - 1), unit->transform());
    EXPECT_FALSE(unit->gameObject()->activeSelf());
    EXPECT_EQ(unit->transform()->localPosition(), Vector3(0.0f));
    EXPECT_TRUE(unit->GUI->activeSelf());
    EXPECT_TRUE(unit->GetComponent<Collider>()->enabled());

    // The placed unit earns once a second from its start; walking into it collects the sum.
    Run(1.05);
    game::IdleObject* idle = placed->GetComponent<game::IdleObject>();
    EXPECT_EQ(idle->sum, 1.0f);
    EXPECT_EQ(Label(placed, "CanvasIncome/Sum"), "Collect\n1");
    MovePlayerTo(Place(0)->position());
    scene->Step(0.02);
    EXPECT_EQ(CoinsManager::GetCoins(), 1.0f);
    EXPECT_EQ(Save::GetFloat("CoinsCount", -1), 1.0f);
    EXPECT_EQ(Plays("CollectSound"), 1);
    EXPECT_EQ(Label(placed, "CanvasIncome/Sum"), "");
}

TEST_F(ShopTest, ReturnedUnitIsOfferedAgainAndSellsAgain) {
    Save::SaveFloat("CoinsCount", 1000.0f);
    Start();
    game::BuyObject* unit = Offer(0);
    unit->Buy();
    RunUntilBack(unit);
    // The carriage still names it as its last offer; only a new draw can offer it again.
    EXPECT_FALSE(unit->gameObject()->activeSelf());
    // The first pass is forced by i == 0, since Offered() already names the unit before a draw has
    // been made. The bound of 1000 keeps a failing draw from hanging the test.
    for (int i = 0; i < 1000 && (i == 0 || Offered() != unit); ++i) Carriage().RandomUnit();
    ASSERT_EQ(Offered(), unit);
    scene->Step(0.0);
    EXPECT_FALSE(unit->IsWalking());  // being offered does not send it off
    EXPECT_TRUE(unit->GUI->activeInHierarchy());
    unit->Buy();
    EXPECT_TRUE(unit->IsWalking());
    RunUntilBack(unit);
    // Two purchases at 100 each out of 1000.
    EXPECT_EQ(CoinsManager::GetCoins(), 800.0f);
    EXPECT_TRUE(UnitOn(0) && UnitOn(1));
    EXPECT_EQ(Save::GetInt("Place_1", -1), 0);
}

// The price is 100, so 99.99 just misses it and 100 is just enough. A refusal must leave the
// balance, the unit and the tutorial line as they were.
TEST_F(ShopTest, RefusedPurchasesShowOneNotice) {
    struct Case {
        float coins;
        int busyPlaces;
        const char* notice;
    };
    const Case cases[] = {
        {99.99f, 0, "NotEnouthMoney"},
        {100.0f, 3, "FullHangar"},
        {50.0f, 3, "NotEnouthMoney"},  // both: money wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice + std::string(" with ") + std::to_string(c.coins));
        // Start() keeps the data folder, so without this the balance and busy places of the
        // previous case would carry over.
        Prefs::Store().DeleteAll();
        Save::SaveFloat("CoinsCount", c.coins);
        for (int i = 0; i < c.busyPlaces; ++i) Save::SaveInt(game::Base::PlaceKey(i), 2);
        Start();
        game::BuyObject* unit = Offer(0);
        unit->Buy();
        EXPECT_TRUE(Shown((std::string("GameCanvas/") + c.notice).c_str()));
        const char* other =
            std::string(c.notice) == "FullHangar" ? "GameCanvas/NotEnouthMoney" : "GameCanvas/FullHangar";
        EXPECT_FALSE(Shown(other));
        EXPECT_EQ(CoinsManager::GetCoins(), c.coins);
        EXPECT_FALSE(unit->IsWalking());
        EXPECT_TRUE(unit->GetComponent<Collider>()->enabled());
        EXPECT_TRUE(Shown("TutorialLine"));
        EXPECT_EQ(Plays("BuySound"), 0);
    }
}

TEST_F(ShopTest, BaseWithoutPlacesRefusesEveryPurchase) {
    // The edit changes the JSON before the scene is loaded, so the base starts with no places at
    // all. The balance covers the price, which leaves the full base as the reason for refusal.
    Start([](Json& j) { ObjectAt(j, "OurBase/Places")["children"] = Json::array(); });
    EXPECT_FALSE(OurBase().IsFree());
    EXPECT_EQ(OurBase().GetFreePlace(), -1);
    game::BuyObject* unit = Offer(0);
    unit->Buy();
    EXPECT_TRUE(Shown("GameCanvas/FullHangar"));
    EXPECT_EQ(CoinsManager::GetCoins(), 100.0f);
}

TEST_F(ShopTest, LowestFreePlaceWithoutATutorialLine) {
    Save::SaveInt("Place_0", 1);
    Save::SaveInt("Place_2", 2);
    // With the tutorial line removed, the purchase has to go through although there is nothing to
    // hide. Places 0 and 2 are taken, so the unit belongs on 1.
    Start([](Json& j) {
        auto& objects = j["objects"];
        for (size_t i = 0; i < objects.size(); ++i)
            if (objects[i]["name"] == "TutorialLine") objects.erase(i);
    });
    game::BuyObject* unit = Offer(0);
    unit->Buy();
    EXPECT_TRUE(unit->IsWalking());
    RunUntilBack(unit);
    ASSERT_TRUE(UnitOn(1));
    EXPECT_EQ(UnitOn(1)->name(), "Pip(Clone)");
    EXPECT_EQ(Save::GetInt("Place_1", -1), 0);
    EXPECT_EQ(Save::GetInt("Place_0", -1), 1);
    EXPECT_EQ(Save::GetInt("Place_2", -1), 2);
}

TEST_F(ShopTest, AUnitWalkingHomeHoldsItsPlace) {
    Save::SaveInt("Place_0", 1);
    Save::SaveInt("Place_1", 1);
    Start();
    game::BuyObject* unit = Offer(0);
    unit->Buy();
    EXPECT_EQ(CoinsManager::GetCoins(), 0.0f);
    // Place 2 has no unit standing on it yet, but buying has already reserved it.
    EXPECT_FALSE(OurBase().IsFree());
    OurBase().AddUnit(2);  // a unit delivered meanwhile finds no place: the last one is taken
    // Still 0, the bought unit's number. Had the delivery been accepted, the key would hold 2.
    EXPECT_EQ(Save::GetInt("Place_2", -1), 0);
    RunUntilBack(unit);
    EXPECT_EQ(CoinsManager::GetCoins(), 0.0f);
    ASSERT_TRUE(UnitOn(2));
    EXPECT_EQ(UnitOn(2)->name(), "Pip(Clone)");
    EXPECT_FALSE(Shown("GameCanvas/FullHangar"));
    EXPECT_EQ(unit->transform()->parent(), S().FindByPath("Conveyor")->transform());
}

TEST_F(ShopTest, QuittingWhileTheUnitWalksHomeKeepsIt) {
    // Quit (or killed) a second into the walk: the price is spent, so the unit must be there after.
    Start();
    game::BuyObject* unit = Offer(0);
    unit->Buy();
    Run(1.0);
    ASSERT_TRUE(unit->IsWalking());
    // The place's key was written at the purchase, not on arrival, so the restart below finds both
    // the spent price and the unit, and puts it straight on its place.
    scene->SendApplicationQuit();
    Start();
    EXPECT_EQ(CoinsManager::GetCoins(), 0.0f);
    ASSERT_TRUE(UnitOn(0));
    EXPECT_EQ(UnitOn(0)->name(), "Pip(Clone)");
    EXPECT_TRUE(UnitOn(0)->activeInHierarchy());
}

TEST_F(ShopTest, PressingAgainBeforeTheNextStepBuysOnce) {
    Save::SaveFloat("CoinsCount", 1000.0f);
    Start();
    game::BuyObject* unit = Offer(0);
    // Moves right onto the unit, so that the first press has a chosen target.
    MovePlayerTo(unit->transform()->position());
    scene->Step(0.02);
    ASSERT_TRUE(Shown("GameCanvas/InteractButton"));
    game::Interact::Do();
    // No query has run since the first press, so the choice still names the unit and the refusal
    // has to come from the unit already walking. One price is taken: 1000 - 100 = 900.
    game::Interact::Do();
    scene->Step(0.01);  // a frame with no physics step: the button is still up
    game::Interact::Do();
    EXPECT_EQ(CoinsManager::GetCoins(), 900.0f);
    EXPECT_EQ(Plays("BuySound"), 1);
}

TEST_F(ShopTest, CarriageGlidesAlongXAndRestartsItsPass) {
    Start();
    Transform* carriage = S().FindByPath("Conveyor")->transform();
    Run(5.0);
    // 10 m in 5 s from x = 0 is 2 m/s. The remaining 10 m to x = 20 take another 5 s, and then the
    // carriage jumps back to x = -20, which is the sign change the loop below waits for.
    EXPECT_NEAR(carriage->position().x, 10.0f, 0.01f);
    EXPECT_EQ(carriage->position().y, 0.0f);
    EXPECT_EQ(carriage->position().z, 10.0f);

    Transform* before = Carriage().child.Get();
    double t = 0;
    while (carriage->position().x > 0 && t < 10) {
        scene->Step(1.0 / 60.0);
        t += 1.0 / 60.0;
    }
    EXPECT_NEAR(t, 5.0, 0.02);
    EXPECT_EQ(carriage->position(), Vector3(-20, 0, 10));
    int active = 0;
    for (Transform* c : carriage->children()) active += c->gameObject()->activeSelf();
    EXPECT_EQ(active, 1);
    EXPECT_TRUE(Carriage().child->gameObject()->activeSelf());
    // The new pass draws afresh and may pick the same unit, so the old one has to be hidden just
    // when the draw differs.
    if (Carriage().child.Get() != before) {
        EXPECT_FALSE(before->gameObject()->activeSelf());
    }
}

TEST_F(ShopTest, EighthChildIsOfferedFourTimesInTen) {
    Start();
    // A fixed seed makes the counts repeatable, so the tolerances cannot fail by chance from run
    // to run.
    Random::InitState(7);
    Transform* carriage = S().FindByPath("Conveyor")->transform();
    std::map<Transform*, int> counts;
    const int draws = 10000;
    for (int i = 0; i < draws; ++i) {
        Carriage().RandomUnit();
        ++counts[Carriage().child.Get()];
    }
    // 0.46 is 0.4 for the favoured child plus its tenth of the remaining 0.6. The other nine get
    // 0.06 apiece, and 0.46 + 9 * 0.06 = 1.
    EXPECT_NEAR(counts[carriage->GetChild(7)] / double(draws), 0.46, 0.02);
    for (int i = 0; i < 10; ++i) {
        if (i == 7) continue;
        EXPECT_NEAR(counts[carriage->GetChild(i)] / double(draws), 0.06, 0.015) << i;
    }
}

TEST_F(ShopTest, ShortCarriageOffersEveryUnitAlike) {
    // Opened before Start(), because the warning about the short carriage is logged while the
    // scene starts.
    LogCapture log;
    Start([](Json& j) {
        auto& children = ObjectAt(j, "Conveyor")["children"];
        // Keeps the first five units, so there is no eighth child to favour and the shares become
        // 1 / 5 = 0.2.
        children.erase(children.begin() + 5, children.end());
    });
    EXPECT_EQ(log.Count(LogLevel::Warning, "Conveyor"), 1);
    std::map<Transform*, int> counts;
    for (int i = 0; i < 5000; ++i) {
        Carriage().RandomUnit();
        ++counts[Carriage().child.Get()];
    }
    Transform* carriage = S().FindByPath("Conveyor")->transform();
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(counts[carriage->GetChild(i)] / 5000.0, 0.2, 0.03) << i;
}
