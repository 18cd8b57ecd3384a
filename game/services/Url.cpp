#include "game/services/Url.h"

#include "engine/platform/Application.h"

namespace game {

void Url::Open() {
    engine::Application::OpenURL(_url);
}

}  // namespace game
