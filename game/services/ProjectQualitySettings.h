#pragma once
// Device settings for the whole run, made at creation: the quality level (what a frame may spend on
// shadows, multisampling, resolution and detail), 60 frames per second, multi-touch on, a screen that never
// sleeps while the game runs, and isQuitting raised once the application starts to quit.
#include <optional>

#include "engine/assets/Reflection.h"
#include "engine/core/Event.h"
#include "engine/core/ProcessState.h"
#include "engine/core/QualitySettings.h"
#include "engine/scene/Component.h"

namespace engine {
template <>
struct EnumNames<QualityLevel> {
    static constexpr std::pair<const char*, QualityLevel> values[] = {{"Lowest", QualityLevel::Lowest},
                                                                      {"Low", QualityLevel::Low},
                                                                      {"Medium", QualityLevel::Medium},
                                                                      {"High", QualityLevel::High}};
};
}  // namespace engine

namespace game {

class ProjectQualitySettings : public engine::Component {
public:
    static constexpr int kFrameRate = 60;

    static engine::ProcessStatic<bool> isQuitting;

    // Scene data: the budget the run starts with.
    engine::QualityLevel level = engine::QualitySettings::kDefault;

    void Awake() override;
    void OnDestroy() override;

    template <class R>
    static void Reflect(R& r) {
        r.Field("level", &ProjectQualitySettings::level);
    }

private:
    std::optional<engine::EventToken> _quitting;
};

}  // namespace game
