#include "game/ui/LandPop.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/effects/ParticleWorld.h"
#include "engine/scene/Transform.h"

namespace game {

namespace {
// Units the scene starts with (restored places) come in the first frames; they do not pop.
constexpr float kSettledAfter = 0.5f;
}  // namespace

void LandPop::Start() {
    if (!model || engine::Time::time() < kSettledAfter) return;
    _scale = model->localScale();
    _age = 0.0f;
    if (sound) sound->Play();
    engine::ParticleWorld::Of(*scene()).Burst("UnitLand", transform()->position());
}

void LandPop::Update() {
    if (_age < 0.0f || !model) return;
    _age += engine::Time::deltaTime();
    float t = std::clamp(_age / std::max(seconds, 1e-3f), 0.0f, 1.0f);
    // From 0.6 up past full size (1.15 at a third of the way) and back to it.
    float s = t < 1.0f / 3.0f ? 0.6f + 0.55f * (t * 3.0f) : 1.15f - 0.15f * ((t - 1.0f / 3.0f) * 1.5f);
    model->SetLocalScale(_scale * s);
    if (t >= 1.0f) {
        model->SetLocalScale(_scale);
        _age = -1.0f;
    }
}

}  // namespace game
