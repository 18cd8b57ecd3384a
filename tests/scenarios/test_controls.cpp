// The shipped scene's advert and link controls reach their operations.
#include <gtest/gtest.h>

#include "GameSession.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/ui/Button.h"
#include "game/economy/Save.h"
#include "game/services/Ads.h"

using namespace engine;
using scenario::GameSession;

namespace {
// Stands in for the platform's opener: it keeps each URL for the test to inspect and reports
// success without opening anything.
class RecordingOpener : public IUrlOpener {
public:
    std::vector<std::string> opened;
    bool Open(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
};
}  // namespace

TEST(Controls, NoAdsAndTheLinkButtonAct) {
    GameSession game;
    game.Start();
    RecordingOpener opener;
    Application::SetUrlOpener(&opener);
    // Each session opens its preferences in its own temporary folder, so the key must be absent
    // until the click stores it.
    EXPECT_FALSE(game::Save::IsExist(game::Ads::kNoAdsKey));
    game.Click("MainCanvas/Ads/NoAdsButton");
    game.Run(0.1);
    EXPECT_TRUE(game::Save::IsExist(game::Ads::kNoAdsKey));
    game.Click("MainCanvas/Ads/LinksButton");
    game.Run(0.1);
    ASSERT_EQ(opener.opened.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test; a
    // match elsewhere gives npos.
    EXPECT_EQ(opener.opened[0].rfind("https://", 0), 0u);
    Application::SetUrlOpener(nullptr);
}

TEST(Controls, TheIncomeButtonShowsARewardedAdvert) {
    GameSession game;
    game.Start();
    game.Run(30);  // adverts load in the meantime
    // The count is compared as a difference, so adverts shown earlier do not affect the result.
    int before = game::Ads::counts().rewardedShown;
    game.Click("MainCanvas/Ads/DoubleIncomeButton");
    game.Run(1);
    EXPECT_EQ(game::Ads::counts().rewardedShown, before + 1);
}

TEST(Controls, KeysPressTheOnScreenControls) {
    GameSession game;
    game.Start();
    int runs = 0, crouches = 0;
    game.Find("MainCanvas/Controls/RunButton")->GetComponent<Button>()->onClick.Subscribe([&] { ++runs; });
    game.Find("MainCanvas/Controls/CrouchButton")->GetComponent<Button>()->onClick.Subscribe([&] {
        ++crouches;
    });
    InputFeed::KeyDown(KeyCode::LeftShift);
    game.Frame();
    // The release is queued with the next key's press, so one frame handles both; Shift was down
    // for exactly one frame before it.
    InputFeed::KeyUp(KeyCode::LeftShift);
    InputFeed::KeyDown(KeyCode::C);
    game.Frame();
    InputFeed::KeyUp(KeyCode::C);
    game.Frame();
    EXPECT_EQ(runs, 1);  // once per press, not per frame held
    EXPECT_EQ(crouches, 1);
    // E acts only while the interact button is offered.
    int interacts = 0;
    game.Find("MainCanvas/Controls/InteractButton")->GetComponent<Button>()->onClick.Subscribe([&] {
        ++interacts;
    });
    InputFeed::KeyDown(KeyCode::E);
    // The key gets a full frame while down, so a zero count means the press was ignored, not that
    // it was still waiting.
    game.Frame();
    InputFeed::KeyUp(KeyCode::E);
    EXPECT_EQ(interacts, 0);
}
