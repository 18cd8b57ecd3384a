#pragma once
// A short pop when a unit lands on its place: its model swells past its size and settles, with a sound.
// Units put back when the game starts stay still; only one that arrives while playing pops.
#include "engine/audio/AudioSource.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace game {

class LandPop : public engine::Component {
public:
    engine::Ref<engine::Transform> model;
    engine::Ref<engine::AudioSource> sound;
    float seconds = 0.3f;

    void Start() override;
    void Update() override;

    template <class R>
    static void Reflect(R& r) {
        r.Field("model", &LandPop::model);
        r.Field("sound", &LandPop::sound);
        r.Field("seconds", &LandPop::seconds);
    }

private:
    engine::Vector3 _scale{1.0f};
    float _age = -1.0f;  // negative: not popping
};

}  // namespace game
