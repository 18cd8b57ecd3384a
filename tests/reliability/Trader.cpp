// The child of the crash-safety test: trades on the world fixture as fast as it can until it is killed.
//   reliability_trader DATA_DIR SEED
// It prints one line per balance change on stdout, unbuffered:
//   "ready B"  the balance it started with
//   "next B"   about to store B (the write may land even if the line after it never comes)
//   "now B"    B is stored
// Trading goes through the game's own operations only: the shop's purchase, the walk home, selling a
// placed unit and the wallet's gains.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/platform/Application.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/PreferencesStore.h"
#include "engine/scene/Scene.h"
#include "game/GameModule.h"
#include "game/economy/CoinsManager.h"
#include "game/world/Base.h"
#include "game/world/BuyObject.h"
#include "game/world/Conveyor.h"
#include "game/world/IdleObject.h"
#include "game/world/Zorblings.h"

using namespace engine;
using game::CoinsManager;

namespace {

class FixedTime : public ILocalTimeSource {
public:
    LocalDateTime Now() const override { return {2026, 5, 1, 10, 0, 0, 0}; }
};

float said = 0.0f;

void Say(const char* what, float balance) {
    said = balance;
    // %.9g prints a float so that it reads back exactly.
    std::printf("%s %.9g\n", what, static_cast<double>(balance));
    std::fflush(stdout);
}

// Runs op, which stores `expected` as the balance, between the two lines.
template <class Op>
void Store(float expected, Op op) {
    Say("next", expected);
    op();
    Say("now", CoinsManager::GetCoins());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: reliability_trader DATA_DIR SEED\n");
        return 2;
    }
    const std::string dir = argv[1];
    const unsigned seed = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));

    Application::SetHeadless(true);
    Log::SetConsoleMinLevel(LogLevel::Warning);
    FixedTime fixedTime;
    LocalTime::SetSource(&fixedTime);
    Random::InitState(seed);
    game::RegisterGame();
    std::string error;
    if (!DataFolder::Set(dir) || !Prefs::Open(dir, &error)) {
        std::fprintf(stderr, "reliability_trader: %s\n", error.c_str());
        return 3;
    }
    Resources::SetContentRoot(std::string(ZORB_FIXTURES_DIR) + "/world");
    auto scene = SceneLoader::LoadFile("World.json", &error);
    if (!scene) {
        std::fprintf(stderr, "reliability_trader: %s\n", error.c_str());
        return 3;
    }
    scene->Step(0.0);
    auto* base = scene->FindObjectOfType<game::Base>();
    auto* carriage = scene->FindObjectOfType<game::Conveyor>();
    auto* catalogue = scene->FindObjectOfType<game::Zorblings>();
    if (!base || !carriage || !catalogue) return 3;
    Say("ready", CoinsManager::GetCoins());

    std::mt19937 rng(seed);
    auto sellOne = [&] {
        for (size_t i = 0; i < base->places.size(); ++i) {
            Transform* place = base->places[i].Get();
            for (Transform* c : place->children()) {
                auto* unit = c->gameObject()->GetComponent<game::IdleObject>();
                if (!unit || c->gameObject()->IsDestroying()) continue;
                Store(CoinsManager::GetCoins() + catalogue->sellCost[unit->unitNumber],
                      [&] { unit->Interact(); });
                scene->Step(0.0);  // the sold unit goes at the end of the frame
                return;
            }
        }
    };
    for (;;) {
        if (rng() % 3 == 0 || !base->IsFree()) sellOne();
        Transform* offered = carriage->child.Get();
        auto* unit = offered ? offered->gameObject()->GetComponent<game::BuyObject>() : nullptr;
        if (unit && !unit->IsWalking()) {
            if (CoinsManager::GetCoins() < unit->cost)
                Store(CoinsManager::GetCoins() + 1000.0f, [] { CoinsManager::AddCoins(1000.0f); });
            if (base->IsFree()) {
                Store(CoinsManager::GetCoins() - unit->cost, [&] { unit->Buy(); });
                // Home at full speed; arriving stores the place.
                for (int i = 0; i < 2000 && unit->IsWalking(); ++i) {
                    scene->Step(0.05);
                    // Nothing on the way should pay or charge; if it does, the test hears of it.
                    if (CoinsManager::GetCoins() != said) Say("now", CoinsManager::GetCoins());
                }
            }
        }
        carriage->RandomUnit();
        scene->Step(0.0);
    }
}
