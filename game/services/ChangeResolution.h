#pragma once
// Lowers the rendering resolution once per process, in the component's second frame: to 80 % of the
// screen, or less where that would leave the width above 1920 pixels.
#include "engine/core/ProcessState.h"
#include "engine/scene/Component.h"

namespace game {

class ChangeResolution : public engine::Component {
public:
    static constexpr float kFactor = 0.8f;
    static constexpr float kMaxWidth = 1920.0f;

    // The resolution has been changed in this process.
    static engine::ProcessStatic<bool> change;

    void Update() override;

    template <class R>
    static void Reflect(R&) {}

private:
    void SetRes();

    int secondFrame = 0;
};

}  // namespace game
