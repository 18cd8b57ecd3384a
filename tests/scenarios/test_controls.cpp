// The shipped scene's advert and link controls reach their operations.
#include <gtest/gtest.h>

#include "GameSession.h"
#include "engine/platform/Application.h"
#include "game/economy/Save.h"
#include "game/services/Ads.h"

using namespace engine;
using scenario::GameSession;

namespace {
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
    EXPECT_FALSE(game::Save::IsExist(game::Ads::kNoAdsKey));
    game.Click("MainCanvas/Ads/NoAdsButton");
    game.Run(0.1);
    EXPECT_TRUE(game::Save::IsExist(game::Ads::kNoAdsKey));
    game.Click("MainCanvas/Ads/LinksButton");
    game.Run(0.1);
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0].rfind("https://", 0), 0u);
    Application::SetUrlOpener(nullptr);
}

TEST(Controls, TheIncomeButtonShowsARewardedAdvert) {
    GameSession game;
    game.Start();
    game.Run(30);  // adverts load in the meantime
    int before = game::Ads::counts().rewardedShown;
    game.Click("MainCanvas/Ads/DoubleIncomeButton");
    game.Run(1);
    EXPECT_EQ(game::Ads::counts().rewardedShown, before + 1);
}
