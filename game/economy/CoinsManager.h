#pragma once
// The coin wallet. The balance is a process-lived double, exact to the coin far past anything a long game
// reaches (2^53). After every change it is written twice: as a float to "CoinsCount", which older stores
// and builds read, and as its exact decimal text to "CoinsExact". It is shown as "$" + compact amount in the
// main canvas's coin label, which flashes green on every gain.
#include "engine/core/Math.h"
#include "engine/core/ProcessState.h"
#include "engine/scene/Component.h"

namespace engine {
class Text;
}

namespace game {

class CoinsManager : public engine::Component {
public:
    static void AddCoins(double count);
    // No check: the shop compares the price with the balance first.
    static void SpendCoins(double count);
    static double GetCoins();

    static constexpr const char* kCoinsCount = "CoinsCount";
    static constexpr const char* kCoinsExact = "CoinsExact";
    static constexpr double kStartingCoins = 100.0;
    static constexpr float kFlashSeconds = 0.3f;

    void Start() override;

    template <class R>
    static void Reflect(R&) {}

private:
    engine::Routine ChangeColor();
    static void LoadBalance();
    static void ShowBalance();
    static void StoreBalance();

    static engine::ProcessStatic<engine::Ref<engine::Text>> coinsText;
    static engine::ProcessStatic<double> currentCountOfCoins;
    // Whether the balance has been read from the store in this process.
    static engine::ProcessStatic<bool> loaded;
    static engine::ProcessStatic<engine::Ref<CoinsManager>> _instance;

    engine::Color addColor = engine::Color::FromBytes(96, 216, 56, 255);
    engine::Color defaultColor = engine::Color::FromBytes(0, 0, 0, 255);
};

}  // namespace game
