#pragma once
// Every particle of a scene: one pool per kind, allocated when the kind is first named (at scene load,
// by the scene's systems) and never grown, so spawning and stepping allocate nothing. Bursts come from
// ParticleSystem components or from game code by kind name; streams from systems that are emitting.
// Stepped at the animation step of every frame, headless too, on a random source of its own so effects
// never change what the game draws from its own.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/effects/ParticleKind.h"
#include "engine/scene/Scene.h"

namespace engine {

class ParticleSystem;

struct Particle {
    Vector3 position{0.0f};
    float age = 0.0f;
    Vector3 velocity{0.0f};
    float life = 1.0f;
    float size = 1.0f;  // this particle's share of the kind's size
};

// What the renderer draws for one particle: centre and size in metres, colour (authored, not linear).
struct ParticleInstance {
    float x, y, z, size;
    float r, g, b, a;
};

struct ParticlePool {
    std::string name;
    ParticleKind kind;
    bool loaded = false;              // false: its file could not be used (logged once); it spawns nothing
    std::vector<Particle> particles;  // capacity slots; the first `alive` are live
    int alive = 0;
    int effects = 0;      // bursts and streams started
    int64_t spawned = 0;  // particles started
    int64_t dropped = 0;  // particles that found the pool full
};

class ParticleWorld : public SceneModule {
public:
    static ParticleWorld& Of(Scene& scene) { return scene.GetModule<ParticleWorld>(); }
    static ParticleWorld* Find(const Scene* scene) {
        return scene ? scene->FindModule<ParticleWorld>() : nullptr;
    }

    // The kind's pool, loading content/effects/<kind>.json the first time (an unusable file is logged with
    // its field, once, and its pool stays empty). Allocates only on a kind's first use.
    ParticlePool& Kind(std::string_view kind);
    // A burst of the kind's count (scaled by the quality budget) at a point; area is a box's half extents
    // around it, turned by rotation. Returns the particles started; 0 at the lowest quality.
    int Burst(std::string_view kind, const Vector3& position, const Vector3& area = Vector3(0.0f),
              const Quaternion& rotation = Quaternion(1, 0, 0, 0));
    // Counts a stream's start (a system that begins emitting) as one effect of its kind.
    void CountEffect(ParticlePool& pool);

    const std::vector<std::unique_ptr<ParticlePool>>& pools() const { return _pools; }
    int alive() const;
    size_t capacity() const { return _capacity; }  // slots over every pool
    void Instance(const ParticlePool& pool, const Particle& p, ParticleInstance& out) const;
    // Steps every particle and every emitting system by dt seconds.
    void Step(float dt);

    void Add(ParticleSystem* system);
    void Remove(ParticleSystem* system);

    void OnAnimate(float dt) override { Step(dt); }
    void OnSceneTeardown() override { _systems.clear(); }

private:
    int Spawn(ParticlePool& pool, int count, const Vector3& position, const Vector3& area,
              const Quaternion& rotation);
    float Random01();
    float RandomSigned() { return Random01() * 2.0f - 1.0f; }
    Vector3 RandomInBall();

    std::vector<std::unique_ptr<ParticlePool>> _pools;
    std::vector<ParticleSystem*> _systems;  // enabled, in no set order
    size_t _capacity = 0;
    uint32_t _random = 0x9e3779b9u;
};

}  // namespace engine
