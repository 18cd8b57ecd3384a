/*
 * Starts and stops a clip on the installed backend, and answers isPlaying from game time without
 * asking the backend. Enabling may call Play and disabling calls Stop, which gives up the channel
 * id kept from the last Play.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioBackend.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
ProcessStatic<std::map<std::string, int>>& PlayCounts() {
    static ProcessStatic<std::map<std::string, int>> counts({}, "sound plays");
    return counts;
}
}  // namespace

const std::map<std::string, int>& AudioSource::PlaysByName() {
    return *PlayCounts();
}

void AudioSource::Play() {
    if (!clip || !isActiveAndEnabled()) {
        // One warning per source, however often Play is refused.
        if (!_warned) {
            _warned = true;
            Log::Warning("AudioSource on \"" + name() +
                         "\" cannot play: " + (!clip ? "it has no clip" : "it or its object is not active"));
        }
        return;
    }
    if (_playing && _channel >= 0) Audio::backend().Stop(_channel);
    _channel = Audio::backend().Play(*clip.get(), math::Clamp01(volume), loop, this);
    // Counted even when the backend returned -1.
    ++(*PlayCounts())[name()];
    _playing = true;
    _startedAt = Time::timeAsDouble();
}

void AudioSource::Stop() {
    // _playing stays set after a one-shot clip runs out, so Stop can still reach the backend then.
    if (!_playing) return;
    if (_channel >= 0) Audio::backend().Stop(_channel);
    _playing = false;
    _channel = -1;
}

bool AudioSource::isPlaying() const {
    if (!_playing || !clip) return false;
    return loop || Time::timeAsDouble() - _startedAt < clip->length();
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

}  // namespace engine
