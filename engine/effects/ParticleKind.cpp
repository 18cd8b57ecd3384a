/*
 * Reads a particle kind from JSON and hands it out only once its values have been checked. Load
 * takes the JSON from a content file and Parse takes it from text; both end in FromJson, which
 * fills the reflected fields, checks their ranges and normalises the direction. A failure comes
 * back as nullopt, with a message in *error if the caller passed one.
 */
#include "engine/effects/ParticleKind.h"

#include <cmath>

#include "engine/assets/Reflection.h"
#include "engine/assets/Resources.h"

namespace engine {
namespace {

void Check(const LoadContext& ctx, bool ok, const char* field, const char* what) {
    if (!ok) ctx.Fail(std::string("/") + field, what);
}

bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The checks state what is accepted, so NaN fails the comparisons. Fields without an upper limit
// also need isfinite, because infinity would pass a test for 0 or more.
std::optional<ParticleKind> FromJson(const Json& json, const std::string& file, std::string* error) {
    ParticleKind k;
    LoadContext ctx;
    ctx.file = file;
    try {
        LoadFields(json, k, ctx, "", "a particle kind");
        Check(ctx, k.capacity >= 1 && k.capacity <= ParticleKind::kMaxCapacity, "capacity",
              "expected 1 to 16384 particles");
        // Bounded by the kind's own capacity: with a capacity of 64, a burst of 64 passes and 65
        // does not.
        Check(ctx, k.burst >= 0 && k.burst <= k.capacity, "burst", "expected 0 up to the capacity");
        Check(ctx, std::isfinite(k.lifetime) && k.lifetime > 0.0f, "lifetime", "expected seconds above 0");
        // Jitter must stay below 1 so that no particle gets a life of zero: a lifetime of 1 with
        // jitter 0.2 gives about 0.8 to 1.2 seconds.
        Check(ctx, k.lifetimeJitter >= 0.0f && k.lifetimeJitter < 1.0f, "lifetimeJitter",
              "expected a fraction from 0 up to 1");
        Check(ctx, k.speedJitter >= 0.0f && k.speedJitter <= 1.0f, "speedJitter",
              "expected a fraction 0 to 1");
        Check(ctx, k.sizeJitter >= 0.0f && k.sizeJitter < 1.0f, "sizeJitter",
              "expected a fraction from 0 up to 1");
        Check(ctx, k.spread >= 0.0f && k.spread <= 1.0f, "spread", "expected 0 to 1");
        Check(ctx, k.fadeIn >= 0.0f && k.fadeIn <= 1.0f, "fadeIn", "expected 0 to 1");
        Check(ctx, k.softness >= 0.0f && k.softness <= 1.0f, "softness", "expected 0 to 1");
        Check(ctx, std::isfinite(k.radius) && k.radius >= 0.0f, "radius", "expected metres, 0 or more");
        Check(ctx, std::isfinite(k.speed) && k.speed >= 0.0f, "speed", "expected m/s, 0 or more");
        Check(ctx, std::isfinite(k.drag) && k.drag >= 0.0f, "drag", "expected 0 or more");
        Check(ctx, std::isfinite(k.gravity), "gravity", "expected a number");
        Check(ctx, std::isfinite(k.attract), "attract", "expected a number");
        Check(ctx, std::isfinite(k.attractDelay) && k.attractDelay >= 0.0f, "attractDelay",
              "expected seconds, 0 or more");
        Check(ctx, std::isfinite(k.catchRadius) && k.catchRadius >= 0.0f, "catchRadius",
              "expected metres, 0 or more");
        Check(ctx, std::isfinite(k.sizeStart) && k.sizeStart >= 0.0f, "sizeStart",
              "expected metres, 0 or more");
        Check(ctx, std::isfinite(k.sizeEnd) && k.sizeEnd >= 0.0f, "sizeEnd", "expected metres, 0 or more");
        // A squared length of 1e-8 is a length of 0.0001; anything shorter is too close to zero to
        // normalise below.
        Check(ctx, Finite(k.direction) && math::SqrMagnitude(k.direction) > 1e-8f, "direction",
              "expected a direction that is not zero");
        Check(ctx, Finite(k.cameraOffset), "cameraOffset", "expected a finite offset");
    } catch (const ContentError& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
    // Spawning multiplies the direction by the speed, so it needs length 1 for the speed to be in
    // metres per second.
    k.direction = math::Normalized(k.direction);
    return k;
}

}  // namespace

std::optional<ParticleKind> ParticleKind::Load(const std::string& name, std::string* error) {
    const std::string file = "effects/" + name + ".json";
    // Separators and dots are refused, so the name picks a file directly inside effects/: both
    // "a/b" and "Rain.json" fail.
    if (name.empty() || name.find_first_of("/\\.") != std::string::npos) {
        if (error) *error = file + ": a particle kind is a plain name";
        return std::nullopt;
    }
    auto json = Resources::ReadJson(file, error);
    if (!json) return std::nullopt;
    return FromJson(*json, file, error);
}

std::optional<ParticleKind> ParticleKind::Parse(const std::string& text, const std::string& file,
                                                std::string* error) {
    // With exceptions switched off, a syntax error comes back as a discarded value instead of
    // being thrown.
    Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded()) {
        if (error) *error = file + ": not valid JSON";
        return std::nullopt;
    }
    return FromJson(json, file, error);
}

}  // namespace engine
