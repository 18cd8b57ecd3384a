/*
 * Counts plays without making sound, and holds the pointer that decides which backend Audio uses.
 * Audio::backend returns the installed backend, or the silent one when none is set; both it and
 * SetBackend call silent() first, so the process reset is registered by then.
 */
#include "engine/audio/SilentAudioBackend.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/ProcessState.h"

namespace engine {
namespace {
IAudioBackend*& Installed() {
    static IAudioBackend* installed = nullptr;
    return installed;
}
}  // namespace

int SilentAudioBackend::Play(const AudioClip&, float, bool, const AudioSource* source) {
    ++_total;
    // A play without a source adds only to the total.
    if (source) {
        ++_bySource[source->GetInstanceID()];
        auto it = _byName.find(source->name());
        if (it == _byName.end()) it = _byName.emplace(source->name(), 0).first;
        ++it->second;
    }
    // Ids count up from 0 and are not reused until Reset.
    return _nextChannel++;
}

int SilentAudioBackend::PlayCount(const AudioSource* source) const {
    if (!source) return 0;
    auto it = _bySource.find(source->GetInstanceID());
    return it == _bySource.end() ? 0 : it->second;
}

int SilentAudioBackend::PlayCount(std::string_view objectName) const {
    auto it = _byName.find(objectName);
    return it == _byName.end() ? 0 : it->second;
}

void SilentAudioBackend::Reset() {
    _bySource.clear();
    _byName.clear();
    _total = 0;
    _stops = 0;
    _nextChannel = 0;
}

SilentAudioBackend& Audio::silent() {
    static SilentAudioBackend* silent = [] {
        static SilentAudioBackend s;
        // The reset clears the counts and forgets the installed backend without deleting it, since
        // the caller owns it.
        ProcessState::Register("Audio", [] {
            s.Reset();
            Installed() = nullptr;
        });
        return &s;
    }();
    return *silent;
}

IAudioBackend& Audio::backend() {
    SilentAudioBackend& fallback = silent();
    return Installed() ? *Installed() : fallback;
}

void Audio::SetBackend(IAudioBackend* backend) {
    silent();  // registers the reset before anything is installed
    Installed() = backend;
}

}  // namespace engine
