#pragma once
// A kind of particle, read from content/effects/<Name>.json: how many may live at once, how a burst or a
// stream of them starts, how they move and how they look over their life. Every system of a kind shares
// the kind's pool and is drawn in the kind's one draw.
#include <optional>
#include <string>
#include <utility>

#include "engine/assets/EnumNames.h"
#include "engine/core/Math.h"

namespace engine {

enum class ParticleBlend : uint8_t { Alpha, Additive };
enum class ParticleTarget : uint8_t { None, Camera };

template <>
struct EnumNames<ParticleBlend> {
    static constexpr std::pair<const char*, ParticleBlend> values[] = {{"Alpha", ParticleBlend::Alpha},
                                                                       {"Additive", ParticleBlend::Additive}};
};
template <>
struct EnumNames<ParticleTarget> {
    static constexpr std::pair<const char*, ParticleTarget> values[] = {{"None", ParticleTarget::None},
                                                                        {"Camera", ParticleTarget::Camera}};
};

struct ParticleKind {
    int capacity = 64;  // particles of this kind alive at once, over every system; allocated at load
    int burst = 12;     // particles a burst starts (at the full quality)

    // Start.
    float radius = 0.0f;          // metres: particles start anywhere in a ball this size
    Vector3 direction{0, 1, 0};   // world space
    float spread = 0.5f;          // 0: along the direction; 1: any direction
    float speed = 2.0f;           // m/s
    float speedJitter = 0.3f;     // fraction either way
    float lifetime = 1.0f;        // seconds
    float lifetimeJitter = 0.2f;  // fraction either way

    // Motion.
    float gravity = 0.0f;  // fraction of the world's gravity pulling down (negative floats up)
    float drag = 0.0f;     // per second: how fast the speed fades
    // Pull toward a point: Camera is a point fixed to the main camera (cameraOffset: right, up, forward).
    ParticleTarget attractTo = ParticleTarget::None;
    Vector3 cameraOffset{0, 0, 2};
    float attract = 0.0f;       // m/s² toward the point
    float attractDelay = 0.0f;  // seconds of a particle's life before the pull starts
    float catchRadius = 0.0f;   // a particle this close to the point is gone

    // Look, from birth to death.
    float sizeStart = 0.2f, sizeEnd = 0.0f;  // metres across
    float sizeJitter = 0.2f;                 // fraction either way, per particle
    Color colorStart{1, 1, 1, 1}, colorEnd{1, 1, 1, 0};
    float fadeIn = 0.1f;    // fraction of the life over which a particle fades in
    float softness = 0.5f;  // 0: a hard disc; 1: soft from the centre out
    ParticleBlend blend = ParticleBlend::Alpha;

    template <class R>
    static void Reflect(R& r) {
        r.Field("capacity", &ParticleKind::capacity);
        r.Field("burst", &ParticleKind::burst);
        r.Field("radius", &ParticleKind::radius);
        r.Field("direction", &ParticleKind::direction);
        r.Field("spread", &ParticleKind::spread);
        r.Field("speed", &ParticleKind::speed);
        r.Field("speedJitter", &ParticleKind::speedJitter);
        r.Field("lifetime", &ParticleKind::lifetime);
        r.Field("lifetimeJitter", &ParticleKind::lifetimeJitter);
        r.Field("gravity", &ParticleKind::gravity);
        r.Field("drag", &ParticleKind::drag);
        r.Field("attractTo", &ParticleKind::attractTo);
        r.Field("cameraOffset", &ParticleKind::cameraOffset);
        r.Field("attract", &ParticleKind::attract);
        r.Field("attractDelay", &ParticleKind::attractDelay);
        r.Field("catchRadius", &ParticleKind::catchRadius);
        r.Field("sizeStart", &ParticleKind::sizeStart);
        r.Field("sizeEnd", &ParticleKind::sizeEnd);
        r.Field("sizeJitter", &ParticleKind::sizeJitter);
        r.Field("colorStart", &ParticleKind::colorStart);
        r.Field("colorEnd", &ParticleKind::colorEnd);
        r.Field("fadeIn", &ParticleKind::fadeIn);
        r.Field("softness", &ParticleKind::softness);
        r.Field("blend", &ParticleKind::blend);
    }

    static constexpr int kMaxCapacity = 16384;

    // content/effects/<name>.json; nullopt with *error naming the file and the field otherwise.
    static std::optional<ParticleKind> Load(const std::string& name, std::string* error);
    // The same from JSON text (file names the source in errors).
    static std::optional<ParticleKind> Parse(const std::string& text, const std::string& file,
                                             std::string* error);
};

}  // namespace engine
