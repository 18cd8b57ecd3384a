#include "engine/animation/AnimationSystem.h"

#include <algorithm>

#include "engine/animation/Animator.h"
#include "engine/core/Prefetch.h"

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
    // Each animator's data lies in several heap blocks; loading them a few animators ahead overlaps the
    // misses, which otherwise grow the cost per animator once the scene outgrows the cache.
    const size_t n = _animators.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + 3 < n) PrefetchRange(_animators[i + 3], sizeof(Animator));
        if (i + 2 < n) _animators[i + 2]->PrefetchState();
        if (i + 1 < n) _animators[i + 1]->PrefetchParts();
        _animators[i]->Tick(dt);
    }
}

}  // namespace engine
