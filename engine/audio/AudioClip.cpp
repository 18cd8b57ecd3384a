/*
 * Renders clip descriptions to mono samples and caches clips loaded from files. A file goes
 * through Load, which reads the JSON, has ParseDesc check it and stores the clip under its full
 * path; an inline description goes from the field codec straight to ParseDesc and is not cached.
 * Rendering waits for the first call to Samples and relies on the ranges ParseDesc enforces.
 */
#include "engine/audio/AudioClip.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "engine/assets/Resources.h"
#include "engine/core/ProcessState.h"

namespace engine {
namespace {

using Cache = std::unordered_map<std::string, std::shared_ptr<const AudioClip>>;

Cache& ClipCache() {
    static Cache cache = [] {
        // Registered on first use of the cache. A reset drops the cache's references, while anyone
        // still holding a shared_ptr keeps their clip.
        ProcessState::Register("AudioClip cache", [] { ClipCache().clear(); });
        return Cache();
    }();
    return cache;
}

// Seconds. This bounds the sample buffer: 10 s at 44100 Hz is 441000 floats.
constexpr float kMaxDuration = 10.0f;

void Check(bool ok, LoadContext& ctx, const std::string& path, const char* field, const char* what) {
    if (!ok) ctx.Fail(path + "/" + field, what);
}

// Attack, decay and sustain pick the level, then release scales it, so a release that overlaps the
// attack or decay still fades out. A zero attack or decay makes its branch unreachable, which
// avoids dividing by zero. With the default description at t = 0.175 the level is 0.7 * (0.2 -
// 0.175) / 0.05 = 0.35.
float Envelope(const AudioClipDesc& d, float t) {
    float releaseStart = d.duration - d.release;
    float level;
    if (t < d.attack) {
        level = t / d.attack;
    } else if (t < d.attack + d.decay) {
        level = 1.0f + (d.sustain - 1.0f) * ((t - d.attack) / d.decay);
    } else {
        level = d.sustain;
    }
    if (d.release > 0 && t > releaseStart) level *= std::max(0.0f, (d.duration - t) / d.release);
    return level;
}

// "audio/Buy.json" gives "Buy". The folder is cut first, so a dot in a folder name is not taken
// for the extension.
std::string BaseName(const std::string& path) {
    auto slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    auto dot = base.find_last_of('.');
    return dot == std::string::npos ? base : base.substr(0, dot);
}

}  // namespace

int AudioClip::sampleCount() const {
    return static_cast<int>(std::lround(_desc.duration * kSampleRate));
}

const std::vector<float>& AudioClip::Samples() const {
    if (_rendered) return _samples;
    _rendered = true;
    const AudioClipDesc& d = _desc;
    int n = sampleCount();
    _samples.resize(static_cast<size_t>(n));
    double phase = 0.0;  // in cycles
    // A fixed seed: the same description always sounds (and tests) the same, and the game's random stream
    // is left alone.
    uint32_t noise = 0x9E3779B9u;
    float end = d.frequencyEnd > 0 ? d.frequencyEnd : d.frequency;
    for (int i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / kSampleRate;
        // The slide is linear in time: 660 to 990 Hz over 0.25 s has reached 825 Hz at t = 0.125.
        float f = d.frequency + (end - d.frequency) * (d.duration > 0 ? t / d.duration : 0.0f);
        float p = static_cast<float>(phase - std::floor(phase));
        float s = 0.0f;
        switch (d.waveform) {
            case Waveform::Sine:
                s = std::sin(2.0f * math::kPi * p);
                break;
            case Waveform::Square:
                s = p < 0.5f ? 1.0f : -1.0f;
                break;
            case Waveform::Triangle:
                s = 1.0f - 4.0f * std::fabs(p - 0.5f);
                break;
            case Waveform::Saw:
                s = 2.0f * p - 1.0f;
                break;
            case Waveform::Noise:
                // Xorshift never reaches zero from a nonzero seed. The 32-bit value is then scaled
                // to about -1..1; the phase is not used, so frequency does not change noise.
                noise ^= noise << 13;
                noise ^= noise >> 17;
                noise ^= noise << 5;
                s = static_cast<float>(noise) / 2147483648.0f - 1.0f;
                break;
        }
        _samples[static_cast<size_t>(i)] = s * d.volume * Envelope(d, t);
        // Summing the phase step by step, rather than computing it as f * t, keeps the wave
        // continuous while the pitch slides.
        phase += static_cast<double>(f) / kSampleRate;
    }
    return _samples;
}

AudioClipDesc AudioClip::ParseDesc(const Json& j, LoadContext& ctx, const std::string& path) {
    AudioClipDesc d;
    LoadFields(j, d, ctx, path, "audio clip");
    Check(d.duration > 0 && d.duration <= kMaxDuration, ctx, path, "duration",
          "expected seconds above 0, at most 10");
    Check(d.frequency > 0 && d.frequency <= 20000, ctx, path, "frequency",
          "expected Hz above 0, at most 20000");
    Check(d.frequencyEnd >= 0 && d.frequencyEnd <= 20000, ctx, path, "frequencyEnd",
          "expected Hz from 0 (no slide) to 20000");
    Check(d.volume >= 0 && d.volume <= 1, ctx, path, "volume", "expected 0 to 1");
    Check(d.sustain >= 0 && d.sustain <= 1, ctx, path, "sustain", "expected a level from 0 to 1");
    Check(d.attack >= 0, ctx, path, "attack", "expected 0 or more seconds");
    Check(d.decay >= 0, ctx, path, "decay", "expected 0 or more seconds");
    // Tied to duration so that the fade cannot start before the clip does.
    Check(d.release >= 0 && d.release <= d.duration, ctx, path, "release", "expected 0 to duration seconds");
    return d;
}

std::shared_ptr<const AudioClip> AudioClip::Load(const std::string& relativePath, std::string* error) {
    auto full = Resources::ContentPath(relativePath, error);
    if (!full) return nullptr;
    Cache& cache = ClipCache();
    if (auto it = cache.find(*full); it != cache.end()) return it->second;
    // Failures are not cached, so a bad file is read again on the next call.
    auto json = Resources::ReadJson(relativePath, error);
    if (!json) return nullptr;
    LoadContext ctx;
    ctx.file = relativePath;
    try {
        auto clip = std::make_shared<const AudioClip>(BaseName(relativePath), ParseDesc(*json, ctx, ""));
        cache.emplace(*full, clip);
        return clip;
    } catch (const ContentError& e) {
        if (error) *error = e.what();
        return nullptr;
    }
}

void FieldCodec<AudioClipRef>::Load(const Json& j, AudioClipRef& v, LoadContext& ctx,
                                    const std::string& path) {
    if (j.is_null()) {
        v.clip.reset();
        return;
    }
    if (j.is_object()) {
        v.clip = std::make_shared<const AudioClip>("inline", AudioClip::ParseDesc(j, ctx, path));
        return;
    }
    if (!j.is_string()) ctx.Fail(path, "expected " + Name() + ", found " + JsonTypeName(j));
    std::string error;
    v.clip = AudioClip::Load(j.get<std::string>(), &error);
    // The clip file's own error is passed on with the path of the field that refers to it.
    if (!v.clip) ctx.Fail(path, error);
}

}  // namespace engine
