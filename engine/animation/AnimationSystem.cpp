#include "engine/animation/AnimationSystem.h"

#include <algorithm>

#include "engine/animation/Animator.h"

namespace engine {

void AnimationSystem::Add(Animator* animator) {
    if (std::find(_animators.begin(), _animators.end(), animator) == _animators.end())
        _animators.push_back(animator);
}

void AnimationSystem::Remove(Animator* animator) {
    std::erase(_animators, animator);
}

void AnimationSystem::OnAnimate(float dt) {
    // Ticking touches transforms only; nothing here can enable or disable an animator mid-loop.
    for (size_t i = 0; i < _animators.size(); ++i) _animators[i]->Tick(dt);
}

}  // namespace engine
