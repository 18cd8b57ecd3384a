/*
 * Polls once a frame to see whether the player has done what the current hint asks. Start either
 * hides the object because the save key exists or shows the first hint; Update then compares the
 * coin balance with the previous frame's and calls Show to move on.
 */
#include "game/ui/FirstHints.h"

#include <cmath>

#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/economy/CoinsManager.h"
#include "game/economy/Save.h"
#include "game/ui/NoticeSlide.h"
#include "game/world/WorldNotices.h"

namespace game {

namespace {
const char* const kHints[] = {"Walk to the conveyor", "Press Buy to take a zorbling home",
                              "Walk into your zorbling to collect its coins"};
constexpr int kHintCount = 3;
}  // namespace

void FirstHints::Start() {
    if (Save::IsExist(kHintsDone)) {
        _step = kHintCount;
        gameObject()->SetActive(false);
        return;
    }
    _lastCoins = CoinsManager::GetCoins();
    Show(0);
}

void FirstHints::Show(int step) {
    _step = step;
    if (step >= kHintCount) {
        Save::SaveInt(kHintsDone, 1);
        gameObject()->SetActive(false);
        return;
    }
    if (label) label->SetText(kHints[step]);
    // Each hint after the first, which is there from the start, slides in afresh.
    if (step > 0)
        if (auto* slide = GetComponent<NoticeSlide>()) slide->Play();
    // Counted from one, so step 0 is reported as Hint1. A jump from step 0 to 2 leaves Hint2
    // uncounted.
    CountNotice(std::string("Hint") + std::to_string(step + 1));
}

void FirstHints::Update() {
    if (_step >= kHintCount) return;
    double coins = CoinsManager::GetCoins();
    const bool spent = coins<_lastCoins, gained = coins> _lastCoins;
    // Stored whatever the step, so a change lasts one frame: coins gained during an earlier hint
    // do not end the last one.
    _lastCoins = coins;
    switch (_step) {
        case 0: {
            engine::GameObject* player = scene()->FindWithTag("Player");
            bool near = player && conveyor &&
                        std::abs(player->transform()->position().z - conveyor->position().z) < nearConveyor;
            // Spending wins over being near: a balance falling from 50 to 30 passes both hints and
            // goes straight to step 2.
            if (near || spent) Show(spent ? 2 : 1);
            break;
        }
        case 1:
            if (spent) Show(2);
            break;
        default:
            if (gained) Show(kHintCount);
            break;
    }
}

}  // namespace game
