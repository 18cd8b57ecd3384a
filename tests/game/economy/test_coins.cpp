// The coin wallet: balance in the store, the coin label and its green flash on gains.
#include <gtest/gtest.h>

#include "engine/assets/SceneLoader.h"
#include "engine/core/ProcessState.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/PreferencesStore.h"
#include "engine/ui/Text.h"
#include "game/GameModule.h"
#include "game/economy/CoinsManager.h"
#include "game/economy/Save.h"
#include "support/TestSupport.h"

using namespace engine;
using game::CoinsManager;
using game::Save;

namespace {

const Color kGreen = Color::FromBytes(96, 216, 56, 255);
const Color kBlack = Color::FromBytes(0, 0, 0, 255);

const char* kWalletScene = R"({"objects": [
  {"name": "Save", "components": [{"type": "Save"}]},
  {"name": "MainCanvas", "children": [{"name": "System", "children": [{"name": "Coins", "children": [
    {"name": "Count", "components": [{"type": "Text", "text": "$?"}]}]}]}]},
  {"name": "Wallet", "components": [{"type": "CoinsManager"}]}
]})";

class CoinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ResetEngineClock();
        game::RegisterGame();
        ASSERT_TRUE(DataFolder::Set(dir.path()));
        ASSERT_TRUE(Prefs::Open(dir.path()));
    }
    void TearDown() override {
        scene.reset();
        Prefs::Close();
        ProcessState::ResetAll();
    }
    // A fresh process over the same data folder; the first frame runs the wallet's start.
    void Start(const char* json = kWalletScene) {
        scene.reset();
        ProcessState::ResetAll();
        std::string error;
        scene = SceneLoader::LoadText(json, "wallet.json", &error);
        ASSERT_TRUE(scene) << error;
        scene->Step(0.0);
    }
    Text& Label() { return *scene->FindByPath("MainCanvas/System/Coins/Count")->GetComponent<Text>(); }

    testsupport::TempDir dir;
    std::unique_ptr<Scene> scene;
};

}  // namespace

TEST_F(CoinsTest, FreshStoreShowsAHundredWithoutWritingIt) {
    Start();
    EXPECT_EQ(Label().text(), "$100");
    EXPECT_EQ(CoinsManager::GetCoins(), 100.0f);
    EXPECT_FALSE(Save::IsExist("CoinsCount"));
    scene->Step(1.0);
    EXPECT_FALSE(Save::IsExist("CoinsCount"));

    // Collecting nothing is still a gain: stored and flashed.
    CoinsManager::AddCoins(0.0f);
    EXPECT_TRUE(Save::IsExist("CoinsCount"));
    EXPECT_EQ(Save::GetFloat("CoinsCount", -1), 100.0f);
    EXPECT_EQ(Label().color(), kGreen);
}

TEST_F(CoinsTest, GainsFlashSpendingDoesNotAndBothAreStored) {
    Start();
    CoinsManager::AddCoins(1400.0f);
    EXPECT_EQ(Save::GetFloat("CoinsCount", -1), 1500.0f);
    EXPECT_EQ(Label().text(), "$1.50K");
    EXPECT_EQ(Label().color(), kGreen);
    for (int i = 0; i < 5; ++i) scene->Step(0.05);  // 0.25 s
    EXPECT_EQ(Label().color(), kGreen);
    for (int i = 0; i < 2; ++i) scene->Step(0.05);  // 0.35 s
    EXPECT_EQ(Label().color(), kBlack);

    CoinsManager::SpendCoins(1500.0f);
    EXPECT_EQ(CoinsManager::GetCoins(), 0.0f);
    EXPECT_EQ(Save::GetFloat("CoinsCount", -1), 0.0f);
    EXPECT_EQ(Label().text(), "$0");
    EXPECT_EQ(Label().color(), kBlack);

    // Nothing checks the balance: overspending shows the debt in whole coins.
    CoinsManager::SpendCoins(49.6f);
    EXPECT_EQ(Label().text(), "$-50");
    EXPECT_EQ(Save::GetFloat("CoinsCount", 0), -49.6f);
}

TEST_F(CoinsTest, OverlappingGainsEndTheFlashAfterTheFirst) {
    Start();
    CoinsManager::AddCoins(1.0f);  // at t = 0
    scene->Step(0.2);
    CoinsManager::AddCoins(1.0f);  // at t = 0.2
    scene->Step(0.15);             // t = 0.35: the first flash is over and turned the label black
    EXPECT_EQ(Label().color(), kBlack);
    scene->Step(0.1);  // t = 0.45: the second one ends too, black again
    EXPECT_EQ(Label().color(), kBlack);
    EXPECT_EQ(CoinsManager::GetCoins(), 102.0f);
}

TEST_F(CoinsTest, RestartReadsTheStoredBalanceAndOneWalletRuns) {
    Start();
    CoinsManager::AddCoins(4900.0f);
    Start();
    EXPECT_EQ(CoinsManager::GetCoins(), 5000.0f);
    EXPECT_EQ(Label().text(), "$5K");

    // A second wallet in the scene removes itself; the first keeps running the flash.
    std::string twoWallets = kWalletScene;
    twoWallets.insert(twoWallets.rfind(']'),
                      R"(, {"name": "Wallet2", "components": [{"type": "CoinsManager"}]})");
    Start(twoWallets.c_str());
    scene->Step(0.0);
    EXPECT_TRUE(scene->Find("Wallet"));
    EXPECT_FALSE(scene->Find("Wallet2"));
    CoinsManager::AddCoins(1.0f);
    EXPECT_EQ(Label().color(), kGreen);
    scene->Step(0.35);
    EXPECT_EQ(Label().color(), kBlack);
}

TEST_F(CoinsTest, AGainBeforeAnyWalletStartedKeepsTheStoredBalance) {
    Save::SaveFloat("CoinsCount", 700.0f);
    CoinsManager::AddCoins(5.0f);
    EXPECT_EQ(Save::GetFloat("CoinsCount", 0), 705.0f);
    Start();
    EXPECT_EQ(Label().text(), "$705");
}

TEST_F(CoinsTest, TheBalanceStaysExactToTheCoinAndSurvivesARestart) {
    // A float's step is 256 at 4e9 and 8,192 at 1e11: small gains used to vanish there.
    for (double start : {4e9, 1e11, 1e15}) {
        SCOPED_TRACE(start);
        Prefs::Store().DeleteAll();
        Save::SaveFloat(CoinsManager::kCoinsCount, static_cast<float>(start));
        Start();
        const double base = static_cast<float>(start);  // what an older store holds
        EXPECT_EQ(CoinsManager::GetCoins(), base);
        CoinsManager::AddCoins(30);
        CoinsManager::SpendCoins(1);
        EXPECT_EQ(CoinsManager::GetCoins(), base + 29);
        // "CoinsCount" stays what older builds read; the exact amount sits beside it.
        EXPECT_EQ(Save::GetFloat(CoinsManager::kCoinsCount, -1), static_cast<float>(base + 29));
        Start();
        EXPECT_EQ(CoinsManager::GetCoins(), base + 29);
    }
}

TEST_F(CoinsTest, AnExactBalanceThatNoLongerAgreesWithCoinsCountIsIgnored) {
    // An older build played since and wrote only "CoinsCount": that one is the newer balance.
    Save::SaveFloat(CoinsManager::kCoinsCount, 250.0f);
    Save::SaveString(CoinsManager::kCoinsExact, "4000000030");
    Start();
    EXPECT_EQ(CoinsManager::GetCoins(), 250.0);
    for (const char* junk : {"", "12abc", "nan", "inf"}) {
        Save::SaveFloat(CoinsManager::kCoinsCount, 7.0f);
        Save::SaveString(CoinsManager::kCoinsExact, junk);
        Start();
        EXPECT_EQ(CoinsManager::GetCoins(), 7.0) << junk;
    }
}
