#include "game/GameModule.h"

#include "engine/EngineModule.h"
#include "engine/assets/ComponentRegistry.h"
#include "game/economy/Save.h"

namespace game {

void RegisterGame() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::RegisterEngine();
    using engine::ComponentRegistry;
    // economy
    ComponentRegistry::Register<Save>("Save");
}

}  // namespace game
