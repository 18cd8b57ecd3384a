#pragma once
// A short synthesised sound. A clip is described by a few numbers (content/audio/*.json or inline in a
// scene) and rendered once, on first use, to mono float samples at 44100 Hz.
//
// {"waveform": "square", "frequency": 660, "frequencyEnd": 990, "duration": 0.25, "volume": 0.6,
//  "attack": 0.01, "decay": 0.05, "sustain": 0.7, "release": 0.1}
//
// The pitch slides linearly from frequency to frequencyEnd (0: no slide). The envelope rises over attack
// seconds, falls to the sustain level over decay, holds, and fades to silence over the last release seconds
// of the duration.
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Reflection.h"

namespace engine {

enum class Waveform { Sine, Square, Triangle, Saw, Noise };

template <>
struct EnumNames<Waveform> {
    static constexpr std::pair<const char*, Waveform> values[] = {{"sine", Waveform::Sine},
                                                                  {"square", Waveform::Square},
                                                                  {"triangle", Waveform::Triangle},
                                                                  {"saw", Waveform::Saw},
                                                                  {"noise", Waveform::Noise}};
};

struct AudioClipDesc {
    Waveform waveform = Waveform::Sine;
    float frequency = 440.0f;   // Hz
    float frequencyEnd = 0.0f;  // Hz; 0 keeps the pitch
    float duration = 0.2f;      // seconds
    float volume = 0.5f;        // 0..1
    float attack = 0.005f;      // seconds
    float decay = 0.05f;        // seconds
    float sustain = 0.7f;       // level 0..1
    float release = 0.05f;      // seconds

    template <class R>
    static void Reflect(R& r) {
        r.Field("waveform", &AudioClipDesc::waveform);
        r.Field("frequency", &AudioClipDesc::frequency);
        r.Field("frequencyEnd", &AudioClipDesc::frequencyEnd);
        r.Field("duration", &AudioClipDesc::duration);
        r.Field("volume", &AudioClipDesc::volume);
        r.Field("attack", &AudioClipDesc::attack);
        r.Field("decay", &AudioClipDesc::decay);
        r.Field("sustain", &AudioClipDesc::sustain);
        r.Field("release", &AudioClipDesc::release);
    }
};

class AudioClip {
public:
    static constexpr int kSampleRate = 44100;

    AudioClip(std::string name, const AudioClipDesc& desc) : _name(std::move(name)), _desc(desc) {}

    const std::string& name() const { return _name; }
    const AudioClipDesc& desc() const { return _desc; }
    float length() const { return _desc.duration; }  // seconds
    int sampleCount() const;
    // Rendered on the first call, then kept.
    const std::vector<float>& Samples() const;

    // Reads and checks a description; throws ContentError naming file and field.
    static AudioClipDesc ParseDesc(const Json& json, LoadContext& ctx, const std::string& path);
    // A clip file, loaded once per process (and content root); null with *error set on failure.
    static std::shared_ptr<const AudioClip> Load(const std::string& relativePath, std::string* error);

private:
    std::string _name;
    AudioClipDesc _desc;
    mutable std::vector<float> _samples;
    mutable bool _rendered = false;
};

// A field that holds a clip: "audio/Buy.json", an inline description object, or null.
struct AudioClipRef {
    std::shared_ptr<const AudioClip> clip;
    const AudioClip* get() const { return clip.get(); }
    const AudioClip* operator->() const { return clip.get(); }
    explicit operator bool() const { return clip != nullptr; }
};

template <>
struct FieldCodec<AudioClipRef> : FieldCodecBase<AudioClipRef> {
    static std::string Name() { return "an audio clip (a file path or a description object)"; }
    static void Load(const Json& j, AudioClipRef& v, LoadContext& ctx, const std::string& path);
};

}  // namespace engine
