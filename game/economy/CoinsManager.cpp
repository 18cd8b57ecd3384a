/*
 * Keeps the coin balance in process-wide statics, so AddCoins, SpendCoins and GetCoins can be
 * called from any code, whether or not a wallet component is alive. Each of them first makes sure
 * the stored balance has been read; a change then goes to memory, to the store and to the label,
 * in that order. Start binds the label of the current scene and reads the balance from the store
 * again. The component instance itself is needed only to run the colour flash after a gain.
 */
#include "game/economy/CoinsManager.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Text.h"
#include "game/economy/BigNum.h"
#include "game/economy/Save.h"

namespace game {

engine::ProcessStatic<engine::Ref<engine::Text>> CoinsManager::coinsText({}, "CoinsManager.coinsText");
engine::ProcessStatic<double> CoinsManager::currentCountOfCoins(0.0, "CoinsManager.currentCountOfCoins");
engine::ProcessStatic<bool> CoinsManager::loaded(false, "CoinsManager.loaded");
engine::ProcessStatic<engine::Ref<CoinsManager>> CoinsManager::_instance({}, "CoinsManager._instance");

namespace {

// The exact balance, when "CoinsExact" holds one that agrees with "CoinsCount": an older build that
// wrote only "CoinsCount" since leaves the two apart, and then "CoinsCount" is the newer.
std::optional<double> ExactBalance(float count) {
    if (!Save::IsExist(CoinsManager::kCoinsExact)) return std::nullopt;
    std::string text = Save::GetString(CoinsManager::kCoinsExact, "");
    char* end = nullptr;
    double exact = std::strtod(text.c_str(), &end);
    // The text must parse to its last character and be finite: "12x" and "inf" are both refused,
    // and LoadBalance then falls back to the float.
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(exact)) return std::nullopt;
    // Compared as floats, because StoreBalance made the float by the same narrowing: 16777217 is
    // stored there as 16777216, and narrowing the exact text gives 16777216 again, so the exact
    // 16777217 is accepted.
    if (static_cast<float>(exact) != count) return std::nullopt;
    return exact;
}

}  // namespace

void CoinsManager::LoadBalance() {
    double stored = kStartingCoins;
    if (Save::IsExist(kCoinsCount)) {
        // NaN would stick through every later sum and price check; a key of another type reads as NaN too.
        float count = Save::GetFloat(kCoinsCount, std::numeric_limits<float>::quiet_NaN());
        if (!std::isfinite(count) || count < 0.0f) {
            engine::Log::Warning(std::string("CoinsManager: \"") + kCoinsCount +
                                 "\" holds no usable balance (" + std::to_string(count) +
                                 "); starting from " + std::to_string(static_cast<int>(kStartingCoins)));
        } else {
            stored = ExactBalance(count).value_or(count);
        }
    }
    *currentCountOfCoins = stored;
    *loaded = true;
}

// Both keys come from the same balance in one call, which is what lets ExactBalance match them on
// the next load.
void CoinsManager::StoreBalance() {
    Save::SaveFloat(kCoinsCount, static_cast<float>(*currentCountOfCoins));
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", *currentCountOfCoins);  // reads back to the same double
    Save::SaveString(kCoinsExact, text);
}

void CoinsManager::ShowBalance() {
    if (engine::Text* label = coinsText->Get()) label->SetText("$" + BigNum::Present(*currentCountOfCoins));
}

void CoinsManager::Start() {
    if (*_instance) {
        // The method runs on after this: label and balance are static, so a second wallet still
        // refreshes them for the first.
        scene()->Destroy(gameObject());
    } else {
        *_instance = engine::Ref<CoinsManager>(this);
    }
    // Emptied first, so that a scene without the label leaves no reference to an earlier one.
    coinsText->Reset();
    engine::GameObject* canvas = scene()->Find("MainCanvas");
    engine::Transform* count = canvas ? canvas->transform()->Find("System/Coins/Count") : nullptr;
    engine::Text* label = count ? count->GetComponent<engine::Text>() : nullptr;
    if (label) {
        *coinsText = engine::Ref<engine::Text>(label);
    } else {
        engine::Log::Error("CoinsManager: no coin label at \"MainCanvas\" / \"System/Coins/Count\"");
    }
    LoadBalance();
    ShowBalance();
}

void CoinsManager::AddCoins(double count) {
    // A gain before any wallet has started must not overwrite the stored balance with count alone.
    if (!*loaded) LoadBalance();
    *currentCountOfCoins = *currentCountOfCoins + count;
    StoreBalance();
    ShowBalance();
    // The routine needs a live component to run on; without one the gain is still counted and
    // stored.
    if (CoinsManager* wallet = _instance->Get()) wallet->StartRoutine(wallet->ChangeColor());
}

void CoinsManager::SpendCoins(double count) {
    if (!*loaded) LoadBalance();
    *currentCountOfCoins = *currentCountOfCoins - count;
    StoreBalance();
    ShowBalance();
}

double CoinsManager::GetCoins() {
    if (!*loaded) LoadBalance();
    return *currentCountOfCoins;
}

engine::Routine CoinsManager::ChangeColor() {
    if (engine::Text* label = coinsText->Get()) label->SetColor(addColor);
    co_await engine::WaitForSecondsRealtime(kFlashSeconds);
    // Fetched anew, as the label may have gone during the wait.
    if (engine::Text* label = coinsText->Get()) label->SetColor(defaultColor);
}

}  // namespace game
