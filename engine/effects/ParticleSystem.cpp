/*
 * Ties a scene component to the scene's particle world: Awake fetches the kind's pool, enabling
 * and disabling enter and leave the world's list of systems, and Play asks for a burst at the
 * transform.
 */
#include "engine/effects/ParticleSystem.h"

#include "engine/effects/ParticleWorld.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace engine {

void ParticleSystem::Awake() {
    // The kind's pool is made now, at load, rather than at the first burst.
    if (!kind.empty()) _pool = &ParticleWorld::Of(*scene()).Kind(kind);
}

int ParticleSystem::Play() {
    if (!_pool || !isActiveAndEnabled()) return 0;
    const Transform* t = transform();
    return ParticleWorld::Of(*scene()).Burst(_pool->name, t->position(), area * t->lossyScale(),
                                             t->rotation());
}

void ParticleSystem::SetEmitting(bool on) {
    // Counts only a change from off to on; a stream switched on while disabled is counted by
    // OnEnable instead.
    if (on && !emitting && _pool && isActiveAndEnabled()) ParticleWorld::Of(*scene()).CountEffect(*_pool);
    emitting = on;
}

void ParticleSystem::OnEnable() {
    ParticleWorld& world = ParticleWorld::Of(*scene());
    world.Add(this);
    if (emitting && _pool) world.CountEffect(*_pool);
}

void ParticleSystem::OnDisable() {
    if (ParticleWorld* world = ParticleWorld::Find(scene())) world->Remove(this);
}

}  // namespace engine
