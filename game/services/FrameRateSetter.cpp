/*
 * Hands the fixed frame rate to the application on Awake.
 */
#include "game/services/FrameRateSetter.h"

#include "engine/platform/Application.h"

namespace game {

void FrameRateSetter::Awake() {
    engine::Application::SetTargetFrameRate(kFrameRate);
}

}  // namespace game
