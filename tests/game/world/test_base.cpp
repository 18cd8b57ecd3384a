// The player's base and the unit catalogue: places, their keys, restore at start, bad stored values.
#include "WorldFixture.h"
#include "engine/core/Log.h"
#include "engine/platform/PreferencesStore.h"
#include "game/economy/Save.h"
#include "game/world/Base.h"
#include "game/world/IdleObject.h"
#include "game/world/Zorblings.h"

using namespace engine;
using game::Save;

namespace {
class BaseTest : public worldtest::WorldTest {};
}  // namespace

TEST_F(BaseTest, RestoresStoredPlacesAndFillsTheGaps) {
    Save::SaveInt("Place_0", 2);
    Save::SaveInt("Place_2", 0);
    Save::SaveInt("Place_7", 1);  // beyond the places: never read, left alone
    Start();
    game::Base& base = OurBase();
    ASSERT_EQ(base.places.size(), 3u);
    EXPECT_EQ(base.dragPoint.Get(), S().FindByPath("Player/DragPoint")->transform());
    ASSERT_TRUE(UnitOn(0) && UnitOn(2));
    EXPECT_EQ(UnitOn(0)->name(), "Zorbo(Clone)");
    EXPECT_EQ(UnitOn(2)->name(), "Pip(Clone)");
    EXPECT_EQ(UnitOn(2)->transform()->position(), Place(2)->position());
    EXPECT_EQ(UnitOn(1), nullptr);
    EXPECT_TRUE(base.IsFree());

    base.AddUnit(1);
    EXPECT_EQ(UnitOn(1)->name(), "Blip(Clone)");
    EXPECT_EQ(Save::GetInt("Place_1", -1), 1);
    EXPECT_FALSE(base.IsFree());
    EXPECT_EQ(base.GetFreePlace(), -1);

    // Full: nothing placed, nothing stored, nothing said.
    LogCapture log;
    base.AddUnit(0);
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(Place(0)->childCount(), 1);
    EXPECT_EQ(Save::GetInt("Place_0", -1), 2);
    EXPECT_TRUE(Save::IsExist("Place_7"));

    // Releasing frees the place and its key; the unit itself is the caller's to destroy.
    base.ReleasePlace(Place(0));
    EXPECT_FALSE(Save::IsExist("Place_0"));
    EXPECT_EQ(base.GetFreePlace(), 0);
    EXPECT_EQ(base.GetFreePlace(), -1);  // reserved by the call before
    base.ReleasePlace(S().FindByPath("Player")->transform());
    EXPECT_EQ(base.GetFreePlace(), -1);
}

TEST_F(BaseTest, StoredUnitsOutsideTheCatalogueAreDropped) {
    Save::SaveInt("Place_0", 3);
    Save::SaveInt("Place_1", -1);
    Save::SaveString("Place_2", "Zorbo");
    LogCapture log;
    Start();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(UnitOn(i), nullptr) << i;
        EXPECT_FALSE(Save::IsExist(game::Base::PlaceKey(i))) << i;
    }
    EXPECT_EQ(log.Count(LogLevel::Warning, "the catalogue does not have"), 3);
    EXPECT_EQ(OurBase().GetFreePlace(), 0);

    // A number the catalogue lacks is refused by a running base too, with the place left free.
    LogCapture later;
    OurBase().AddUnit(9);
    EXPECT_EQ(later.Count(LogLevel::Error, "not in the catalogue"), 1);
    EXPECT_EQ(OurBase().GetFreePlace(), 1);
}

TEST_F(BaseTest, CatalogueWithArraysOfDifferentLengths) {
    LogCapture log;
    Save::SaveInt("Place_0", 2);
    Save::SaveInt("Place_1", 1);
    Start([](Json& j) {
        auto& catalogue = ObjectAt(j, "Catalogue")["components"][0];
        catalogue["sellCost"] = Json::array({50, 750.5});
    });
    EXPECT_EQ(log.Count(LogLevel::Error, "differ in length"), 1);
    auto* catalogue = S().FindObjectOfType<game::Zorblings>();
    EXPECT_TRUE(catalogue->Has(1));
    EXPECT_FALSE(catalogue->Has(2));
    EXPECT_FALSE(catalogue->Has(-1));
    EXPECT_EQ(UnitOn(0), nullptr);  // unit 2 has no sell price: not restored
    EXPECT_EQ(UnitOn(1)->name(), "Blip(Clone)");
}
