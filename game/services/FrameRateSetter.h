#pragma once
// Asks for 60 frames per second as soon as it is created.
#include "engine/scene/Component.h"

namespace game {

class FrameRateSetter : public engine::Component {
public:
    static constexpr int kFrameRate = 60;

    void Awake() override;

    template <class R>
    static void Reflect(R&) {}
};

}  // namespace game
