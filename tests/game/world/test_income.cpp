// Placed units: per-second income, collecting, selling, offline income at restart, the income boost.
#include "WorldFixture.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Time.h"
#include "engine/platform/PreferencesStore.h"
#include "engine/ui/Text.h"
#include "game/economy/CoinsManager.h"
#include "game/economy/Save.h"
#include "game/world/Base.h"
#include "game/world/IdleObject.h"
#include "game/world/IncomeChanger.h"

using namespace engine;
using game::CoinsManager;
using game::IdleObject;
using game::Save;

namespace {

class IncomeTest : public worldtest::WorldTest {
protected:
    std::string SumLabel(int place) {
        return UnitOn(place)->transform()->Find("CanvasIncome/Sum")->GetComponent<Text>()->text();
    }
    std::string LabelOf(int place, const char* path) {
        return UnitOn(place)->transform()->Find(path)->GetComponent<Text>()->text();
    }
};

}  // namespace

TEST_F(IncomeTest, TicksOncePerRealSecondAtAnyFrameRate) {
    struct Case {
        double dt;
        float timeScale;
    };
    const Case cases[] = {
        {1.0 / 10, 1.0f}, {1.0 / 30, 1.0f}, {1.0 / 60, 1.0f}, {1.0 / 144, 1.0f}, {1.0 / 60, 0.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE("dt " + std::to_string(c.dt) + ", time scale " + std::to_string(c.timeScale));
        Save::SaveInt("Place_0", 1);  // income 2
        Start();
        Time::SetTimeScale(c.timeScale);
        EXPECT_EQ(SumLabel(0), "Collect");  // the template's text until the first tick
        Run(0.9, c.dt);
        EXPECT_EQ(IdleOn(0)->sum, 0.0f);
        Run(2.15, c.dt);  // just past 3 s
        EXPECT_EQ(IdleOn(0)->sum, 6.0f);
        EXPECT_EQ(SumLabel(0), "Collect\n6");
        Time::SetTimeScale(1.0f);
    }
}

TEST_F(IncomeTest, PlacedUnitLabels) {
    Save::SaveInt("Place_1", 1);
    Save::SaveInt("Place_2", 2);
    Start();
    EXPECT_EQ(LabelOf(1, "Canvas/Name"), "Blip");
    EXPECT_EQ(LabelOf(1, "Canvas/Info"), "<color=yellow>$2/s\n<color=green>1.50K");
    EXPECT_EQ(LabelOf(1, "Canvas/Sell/SellPrice"), "$750.5");
    EXPECT_EQ(LabelOf(2, "Canvas/Info"), "<color=yellow>$3/s\n<color=green>2.50M");
    EXPECT_EQ(LabelOf(2, "Canvas/Sell/SellPrice"), "$1000000");
    EXPECT_EQ(IdleOn(1)->GetGUI(), UnitOn(1)->transform()->Find("Canvas/Sell")->gameObject());
}

TEST_F(IncomeTest, WalkingInCollectsEvenNothing) {
    Save::SaveInt("Place_0", 0);
    Start();
    MovePlayerTo(Place(0)->position());
    scene->Step(0.02);
    EXPECT_EQ(CoinsManager::GetCoins(), 100.0f);
    EXPECT_TRUE(Save::IsExist("CoinsCount"));  // a gain of 0 is still stored
    EXPECT_EQ(Plays("CollectSound"), 1);

    // Standing inside collects nothing more; leaving and coming back collects what accrued.
    Run(2.0);
    EXPECT_EQ(IdleOn(0)->sum, 2.0f);
    EXPECT_EQ(Plays("CollectSound"), 1);
    MovePlayerTo(Vector3(0, 0, -10));
    scene->Step(0.02);
    MovePlayerTo(Place(0)->position());
    scene->Step(0.02);
    EXPECT_EQ(CoinsManager::GetCoins(), 102.0f);
    EXPECT_EQ(IdleOn(0)->sum, 0.0f);
    EXPECT_EQ(SumLabel(0), "");
    EXPECT_EQ(Plays("CollectSound"), 2);
}

TEST_F(IncomeTest, SellingPaysOnlyTheSellPriceAndFreesThePlace) {
    Save::SaveInt("Place_0", 0);
    Save::SaveInt("Place_1", 1);
    Start();
    Run(3.05);
    ASSERT_EQ(IdleOn(1)->sum, 6.0f);
    IdleObject* sold = IdleOn(1);
    sold->Interact();
    sold->Interact();  // a second press before it is gone pays nothing
    EXPECT_EQ(CoinsManager::GetCoins(), 100.0f + 750.5f);
    EXPECT_FALSE(Save::IsExist("Place_1"));
    EXPECT_TRUE(OurBase().IsFree());
    scene->Step(0.0);
    EXPECT_EQ(UnitOn(1), nullptr);

    // After a restart the sold place stays empty; the others come back.
    Start();
    EXPECT_TRUE(UnitOn(0));
    EXPECT_EQ(UnitOn(1), nullptr);
    EXPECT_EQ(OurBase().GetFreePlace(), 1);
}

TEST_F(IncomeTest, RestartRestoresPlacesWithOfflineIncome) {
    struct Case {
        const char* restartAt;
        int micros;
        float expectedForIncome2;
    };
    const Case cases[] = {
        {"2026-05-01 10:01:30", 700000, 180.0f},  // 90.7 s, whole seconds only
        {"2026-05-01 11:00:00", 0, 1200.0f},      // an hour: capped at 600 s
        {"2026-05-01 09:00:00", 0, 0.0f},         // clock set back: nothing, not a debt
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.restartAt);
        Prefs::Store().DeleteAll();
        clock.Set("2026-05-01 10:00:00");
        Save::SaveInt("Place_0", 1);
        Save::SaveInt("Place_2", 2);
        Start();
        EXPECT_EQ(IdleOn(0)->sum, 0.0f);  // first run: no record of leaving
        S().SendApplicationPause(true);
        clock.Set(c.restartAt, c.micros);
        Start();
        ASSERT_TRUE(IdleOn(0) && IdleOn(2));
        EXPECT_EQ(UnitOn(1), nullptr);
        EXPECT_EQ(IdleOn(0)->sum, c.expectedForIncome2);
        EXPECT_EQ(IdleOn(2)->sum, c.expectedForIncome2 * 1.5f);
        // Offline income is a starting sum; the ticks go on from there.
        Run(1.05);
        EXPECT_EQ(IdleOn(0)->sum, c.expectedForIncome2 + 2.0f);
    }
}

TEST_F(IncomeTest, UnitAddedDuringPlayStartsAtZero) {
    Start();
    S().SendApplicationPause(true);
    clock.Set("2026-05-01 10:05:00");
    Start();
    OurBase().AddUnit(1);
    EXPECT_EQ(IdleOn(0)->sum, 0.0f);
    EXPECT_EQ(Save::GetInt("Place_0", -1), 1);
}

TEST_F(IncomeTest, BoostDoublesIncomeForAMinute) {
    Save::SaveInt("Place_0", 2);  // income 3
    Start();
    Run(0.5);
    game::IncomeChanger::ChangeIncome(2.0f);  // ticks come at whole seconds, the boost ends at 60.5 s
    Run(0.75);
    EXPECT_EQ(SumLabel(0), "Collect\n6");
    Run(1.0);
    EXPECT_EQ(SumLabel(0), "Collect\n12");
    Run(58.0);  // 60.25 s
    EXPECT_EQ(IdleObject::Multiplier(), 2.0f);
    EXPECT_EQ(IdleOn(0)->sum, 360.0f);
    Run(1.0);  // 61.25 s
    EXPECT_EQ(IdleObject::Multiplier(), 1.0f);
    EXPECT_EQ(IdleOn(0)->sum, 363.0f);
}

TEST_F(IncomeTest, SecondBoostIsCutShortByTheFirst) {
    Start();
    game::IncomeChanger::ChangeIncome(2.0f);
    Run(30.0);
    game::IncomeChanger::ChangeIncome(3.0f);
    Run(29.5);  // 59.5 s
    EXPECT_EQ(IdleObject::Multiplier(), 3.0f);
    Run(1.0);  // 60.5 s: the first boost's end resets it
    EXPECT_EQ(IdleObject::Multiplier(), 1.0f);
    IdleObject::ChangeMultiplier(5.0f);
    Run(29.0);  // 89.5 s
    EXPECT_EQ(IdleObject::Multiplier(), 5.0f);
    Run(1.0);  // 90.5 s: and the second one's end resets it again
    EXPECT_EQ(IdleObject::Multiplier(), 1.0f);
}

TEST_F(IncomeTest, BoostWithoutAnIncomeChangerIsRefused) {
    ProcessState::ResetAll();
    LogCapture log;
    game::IncomeChanger::ChangeIncome(2.0f);
    EXPECT_EQ(IdleObject::Multiplier(), 1.0f);
    EXPECT_EQ(log.Count(LogLevel::Warning, "IncomeChanger"), 1);
}
