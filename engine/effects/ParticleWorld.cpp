/*
 * Keeps one pool of particles per kind and moves them all each step. Kind loads a pool on first
 * request, Burst and the streams in Step both start particles through Spawn, and Step then ages,
 * moves and removes them. The living particles of a pool fill its first alive slots, and both
 * adding and removing depend on that. The quality budget's particle share scales bursts and
 * streams; at zero nothing new starts, while particles already alive finish their lives.
 */
#include "engine/effects/ParticleWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/QualitySettings.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Transform.h"

namespace engine {
namespace {
constexpr float kGravity = 9.81f;
}  // namespace

// A kind that fails to load still gets a pool, with loaded left false, so later requests find it
// by name and neither read the file nor log the error again.
ParticlePool& ParticleWorld::Kind(std::string_view kind) {
    for (auto& p : _pools)
        if (p->name == kind) return *p;
    auto pool = std::make_unique<ParticlePool>();
    pool->name = std::string(kind);
    std::string error;
    if (auto k = ParticleKind::Load(pool->name, &error)) {
        pool->kind = *k;
        pool->loaded = true;
        // Spawn only takes from these slots and drops what does not fit, so the vector is not
        // resized afterwards.
        pool->particles.resize(static_cast<size_t>(k->capacity));
        _capacity += pool->particles.size();
    } else {
        Log::Error("Particle kind \"" + pool->name + "\" cannot be used: " + error);
    }
    // The list holds pointers, so a pool keeps its address as the list grows; systems store that
    // address in _pool.
    _pools.push_back(std::move(pool));
    return *_pools.back();
}

int ParticleWorld::Burst(std::string_view kind, const Vector3& position, const Vector3& area,
                         const Quaternion& rotation) {
    ParticlePool& pool = Kind(kind);
    if (!pool.loaded) return 0;
    const float scale = QualitySettings::current().particles;
    if (!(scale > 0.0f)) return 0;
    // At least one at any level that has effects; a kind made for streams (burst 0) bursts nothing.
    if (pool.kind.burst <= 0) return 0;
    // A burst of 12 at a share of 0.5 starts 6; a burst of 1 at 0.25 rounds to 0 and is raised to
    // 1.
    const int count = std::max(1, static_cast<int>(std::lround(static_cast<float>(pool.kind.burst) * scale)));
    // Counted before spawning, so a burst that meets a full pool is still an effect.
    ++pool.effects;
    return Spawn(pool, count, position, area, rotation);
}

void ParticleWorld::CountEffect(ParticlePool& pool) {
    if (pool.loaded && QualitySettings::current().particles > 0.0f) ++pool.effects;
}

int ParticleWorld::alive() const {
    int n = 0;
    for (auto& p : _pools) n += p->alive;
    return n;
}

// The state must not be zero, because xorshift would then return zero for good. The top 24 bits
// over 2^24 give a value from 0 up to but not including 1.
float ParticleWorld::Random01() {
    // xorshift32: cheap, and apart from the game's own random source.
    _random ^= _random << 13;
    _random ^= _random >> 17;
    _random ^= _random << 5;
    return static_cast<float>(_random >> 8) * (1.0f / 16777216.0f);
}

// Points outside the unit ball are drawn again; pulling them in instead would crowd them at the
// surface.
Vector3 ParticleWorld::RandomInBall() {
    for (;;) {
        Vector3 v(RandomSigned(), RandomSigned(), RandomSigned());
        if (math::SqrMagnitude(v) <= 1.0f) return v;
    }
}

int ParticleWorld::Spawn(ParticlePool& pool, int count, const Vector3& position, const Vector3& area,
                         const Quaternion& rotation) {
    const ParticleKind& k = pool.kind;
    const int room = static_cast<int>(pool.particles.size()) - pool.alive;
    // With 60 of 64 slots taken, a burst of 12 starts 4 and adds 8 to dropped; living particles
    // are not displaced.
    const int n = std::min(count, room);
    pool.dropped += count - n;
    const bool boxed = area.x != 0.0f || area.y != 0.0f || area.z != 0.0f;
    for (int i = 0; i < n; ++i) {
        Particle& p = pool.particles[static_cast<size_t>(pool.alive++)];
        Vector3 at = position + RandomInBall() * k.radius;
        // The offset is taken in the system's own axes and then rotated, so the box turns with the
        // system.
        if (boxed) at += rotation * (area * Vector3(RandomSigned(), RandomSigned(), RandomSigned()));
        Vector3 dir = k.direction;
        if (k.spread > 0.0f) {
            // A random vector of twice the spread's length is added to the unit direction. At
            // spread 1 it has length 2 and outweighs the direction, so the result can point
            // anywhere; at 0.25 it has length 0.5 and tilts it by 30 degrees at most.
            const Vector3 d = math::Normalized(dir + math::Normalized(RandomInBall()) * (k.spread * 2.0f));
            // At spread 0.5 the two vectors can cancel; the kind's own direction is kept then.
            if (math::SqrMagnitude(d) > 0.0f) dir = d;
        }
        p.position = at;
        p.velocity = dir * (k.speed * (1.0f + k.speedJitter * RandomSigned()));
        p.age = 0.0f;
        p.life = k.lifetime * (1.0f + k.lifetimeJitter * RandomSigned());
        // A factor on the kind's size curve, not metres; Instance multiplies by it.
        p.size = 1.0f + k.sizeJitter * RandomSigned();
    }
    pool.spawned += n;
    return n;
}

void ParticleWorld::Step(float dt) {
    if (!(dt > 0.0f)) return;
    // Streams first, so a particle started this frame moves with the rest.
    const float scale = QualitySettings::current().particles;
    for (ParticleSystem* s : _systems) {
        if (!s->emitting || !s->_pool || !s->_pool->loaded || !(s->rate > 0.0f) || !(scale > 0.0f)) {
            // A stream that stops forgets its fraction, so it starts from nothing when it resumes.
            s->_owed = 0.0f;
            continue;
        }
        // The fraction carries over between frames: 20 a second at 60 frames a second owes a third
        // each time, so about every third frame starts one.
        s->_owed += s->rate * scale * dt;
        const int n = static_cast<int>(s->_owed);
        if (n <= 0) continue;
        // Paid off even when the pool is too full to start them, so no backlog builds up.
        s->_owed -= static_cast<float>(n);
        const Transform* t = s->transform();
        Spawn(*s->_pool, n, t->position(), s->area * t->lossyScale(), t->rotation());
    }

    const Camera* camera = Camera::MainOf(_scene);
    const float dtf = dt;
    for (auto& poolPtr : _pools) {
        ParticlePool& pool = *poolPtr;
        if (pool.alive == 0) continue;
        const ParticleKind& k = pool.kind;
        const Vector3 fall(0.0f, -kGravity * k.gravity, 0.0f);
        // Dividing keeps the factor above 0 and at most 1 however long the step: drag 2 over 0.5 s
        // halves the speed, where 1 - drag * dt would stop it dead.
        const float keep = 1.0f / (1.0f + k.drag * dtf);
        const bool pulled = k.attractTo == ParticleTarget::Camera && camera && k.attract != 0.0f;
        Vector3 target(0.0f);
        if (pulled) {
            // A point held in front of the camera, toward the corner the wallet sits in.
            const Transform* t = camera->transform();
            target = t->position() + t->right() * k.cameraOffset.x + t->up() * k.cameraOffset.y +
                     t->forward() * k.cameraOffset.z;
        }
        const float catch2 = k.catchRadius * k.catchRadius;
        // The same form at a rate of 4 per second: a step of 0.25 s halves the sideways speed.
        const float sideways = 1.0f / (1.0f + 4.0f * dtf);
        for (int i = 0; i < pool.alive;) {
            Particle& p = pool.particles[static_cast<size_t>(i)];
            p.age += dtf;
            bool dead = p.age >= p.life;
            if (!dead) {
                Vector3 accel = fall;
                if (pulled && p.age >= k.attractDelay) {
                    const Vector3 to = target - p.position;
                    const float d2 = math::SqrMagnitude(to);
                    // Tested before dividing by the distance: a particle exactly on the point is
                    // caught even with a catch radius of 0, so the division does not meet a zero.
                    if (d2 <= catch2) {
                        dead = true;
                    } else {
                        // Pulled along the line to the point, with the sideways speed fading, so a
                        // particle homes in rather than circling it.
                        const Vector3 dir = to / std::sqrt(d2);
                        const float along = glm::dot(p.velocity, dir);
                        p.velocity = dir * along + (p.velocity - dir * along) * sideways;
                        accel += dir * k.attract;
                    }
                }
                // The velocity is updated first and the new one moves the particle; swapping the
                // lines would change the paths.
                p.velocity = (p.velocity + accel * dtf) * keep;
                p.position += p.velocity * dtf;
            }
            if (dead) {
                // The last living particle fills the gap and i stays put, so the one moved in is
                // still updated this step. Order within a pool is therefore not kept.
                p = pool.particles[static_cast<size_t>(--pool.alive)];
            } else {
                ++i;
            }
        }
    }
}

void ParticleWorld::Instance(const ParticlePool& pool, const Particle& p, ParticleInstance& out) const {
    const ParticleKind& k = pool.kind;
    const float t = std::clamp(p.age / std::max(p.life, 1e-4f), 0.0f, 1.0f);
    const float size = (k.sizeStart + (k.sizeEnd - k.sizeStart) * t) * p.size;
    const Color& a = k.colorStart;
    const Color& b = k.colorEnd;
    // With fadeIn 0.1, a particle at 0.05 of its life has half its alpha; a fadeIn of 0 skips the
    // division.
    const float in = k.fadeIn > 0.0f ? std::min(1.0f, t / k.fadeIn) : 1.0f;
    out = {p.position.x,          p.position.y,          p.position.z,          size,
           a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, (a.a + (b.a - a.a) * t) * in};
}

// Each system remembers its slot, so Remove needs no search.
void ParticleWorld::Add(ParticleSystem* system) {
    system->_setIndex = _systems.size();
    _systems.push_back(system);
}

void ParticleWorld::Remove(ParticleSystem* system) {
    // The last one takes its place: switching many systems off costs each the same.
    if (system->_setIndex >= _systems.size() || _systems[system->_setIndex] != system) return;
    _systems[system->_setIndex] = _systems.back();
    // The moved system must learn its new slot, or its own removal would fail the check above.
    // When the removed system is the last one, these lines only rewrite its own entry.
    _systems[system->_setIndex]->_setIndex = system->_setIndex;
    _systems.pop_back();
}

}  // namespace engine
