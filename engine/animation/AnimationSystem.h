#pragma once
// Frame step 7: every enabled Animator of the scene steps its state machine and poses its model's parts.
#include <vector>

#include "engine/scene/Scene.h"

namespace engine {

class Animator;

class AnimationSystem : public SceneModule {
public:
    void Add(Animator* animator);
    void Remove(Animator* animator);
    size_t Count() const { return _animators.size(); }

    void OnAnimate(float dt) override;
    void OnSceneTeardown() override { _animators.clear(); }

private:
    std::vector<Animator*> _animators;  // in the order they were enabled
};

}  // namespace engine
