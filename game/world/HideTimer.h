#pragma once
// Hides its object a few seconds after it is shown (notices such as "FullHangar").
#include "engine/scene/Component.h"

namespace game {

class HideTimer : public engine::Component {
public:
    float time = 3.0f;  // real-time seconds before hiding

    void OnEnable() override;

    template <class R>
    static void Reflect(R& r) {
        r.Field("time", &HideTimer::time);
    }

private:
    engine::Routine Timer();
};

}  // namespace game
