#include "game/economy/CoinsManager.h"

#include <cmath>
#include <limits>
#include <string>

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Text.h"
#include "game/economy/BigNum.h"
#include "game/economy/Save.h"

namespace game {

engine::ProcessStatic<engine::Ref<engine::Text>> CoinsManager::coinsText({}, "CoinsManager.coinsText");
engine::ProcessStatic<float> CoinsManager::currentCountOfCoins(0.0f, "CoinsManager.currentCountOfCoins");
engine::ProcessStatic<bool> CoinsManager::loaded(false, "CoinsManager.loaded");
engine::ProcessStatic<engine::Ref<CoinsManager>> CoinsManager::_instance({}, "CoinsManager._instance");

void CoinsManager::LoadBalance() {
    float stored = kStartingCoins;
    if (Save::IsExist(kCoinsCount)) {
        // NaN would stick through every later sum and price check; a key of another type reads as NaN too.
        stored = Save::GetFloat(kCoinsCount, std::numeric_limits<float>::quiet_NaN());
        if (!std::isfinite(stored)) {
            engine::Log::Warning(std::string("CoinsManager: \"") + kCoinsCount +
                                 "\" holds no usable balance (" + std::to_string(stored) +
                                 "); starting from " + std::to_string(static_cast<int>(kStartingCoins)));
            stored = kStartingCoins;
        }
    }
    *currentCountOfCoins = stored;
    *loaded = true;
}

void CoinsManager::ShowBalance() {
    if (engine::Text* label = coinsText->Get()) label->SetText("$" + BigNum::Present(*currentCountOfCoins));
}

void CoinsManager::Start() {
    if (*_instance) {
        scene()->Destroy(gameObject());
    } else {
        *_instance = engine::Ref<CoinsManager>(this);
    }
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

void CoinsManager::AddCoins(float count) {
    // A gain before any wallet has started must not overwrite the stored balance with count alone.
    if (!*loaded) LoadBalance();
    *currentCountOfCoins = *currentCountOfCoins + count;
    Save::SaveFloat(kCoinsCount, *currentCountOfCoins);
    ShowBalance();
    if (CoinsManager* wallet = _instance->Get()) wallet->StartRoutine(wallet->ChangeColor());
}

void CoinsManager::SpendCoins(float count) {
    if (!*loaded) LoadBalance();
    *currentCountOfCoins = *currentCountOfCoins - count;
    Save::SaveFloat(kCoinsCount, *currentCountOfCoins);
    ShowBalance();
}

float CoinsManager::GetCoins() {
    if (!*loaded) LoadBalance();
    return *currentCountOfCoins;
}

engine::Routine CoinsManager::ChangeColor() {
    if (engine::Text* label = coinsText->Get()) label->SetColor(addColor);
    co_await engine::WaitForSecondsRealtime(kFlashSeconds);
    if (engine::Text* label = coinsText->Get()) label->SetColor(defaultColor);
}

}  // namespace game
