#pragma once
// A place particles come from: a burst on Play(), a stream while emitting. The particles belong to the
// kind's pool, not to the system, so they live out their life where they started when the system moves,
// switches off or is destroyed (a trail stays behind what carries it).
#include <string>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

struct ParticlePool;

class ParticleSystem : public Component {
public:
    std::string kind;       // content/effects/<kind>.json
    float rate = 0.0f;      // particles a second while emitting, at the full quality
    bool emitting = false;  // streaming now
    Vector3 area{0.0f};     // half extents, in the system's own axes, of the box particles start in

    // A burst of the kind's count here. Returns the particles started.
    int Play();
    void SetEmitting(bool on);
    bool isEmitting() const { return emitting; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    template <class R>
    static void Reflect(R& r) {
        r.Field("kind", &ParticleSystem::kind);
        r.Field("rate", &ParticleSystem::rate);
        r.Field("emitting", &ParticleSystem::emitting);
        r.Field("area", &ParticleSystem::area);
    }

private:
    friend class ParticleWorld;
    ParticlePool* _pool = nullptr;
    float _owed = 0.0f;    // particles of the stream not yet started
    size_t _setIndex = 0;  // where it is in the world's list while enabled
};

}  // namespace engine
