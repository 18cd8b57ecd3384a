#pragma once
// Device settings for the whole run, made at creation: 60 frames per second, multi-touch on, a screen that
// never sleeps while the game runs, and isQuitting raised once the application starts to quit.
#include <optional>

#include "engine/core/Event.h"
#include "engine/core/ProcessState.h"
#include "engine/scene/Component.h"

namespace game {

class ProjectQualitySettings : public engine::Component {
public:
    static constexpr int kFrameRate = 60;

    static engine::ProcessStatic<bool> isQuitting;

    void Awake() override;
    void OnDestroy() override;

    template <class R>
    static void Reflect(R&) {}

private:
    std::optional<engine::EventToken> _quitting;
};

}  // namespace game
