#include "game/GameModule.h"

#include "engine/EngineModule.h"

namespace game {

void RegisterGame() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::RegisterEngine();
}

}  // namespace game
