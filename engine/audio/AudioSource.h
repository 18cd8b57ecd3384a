#pragma once
// A sound on an object. Play starts the clip from the beginning (again, if it was playing); isPlaying is
// true for the clip's length in game time, or until Stop for a looping source. Disabling the source or its
// object stops it.
#include <map>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"

namespace engine {

class AudioSource : public Component {
public:
    AudioClipRef clip;
    float volume = 1.0f;  // 0..1, times the clip's own volume
    // Sounds here are answers to something the player did, so nothing plays unless asked.
    bool playOnAwake = false;  // play each time the source becomes enabled
    bool loop = false;

    void Play();
    void Stop();
    bool isPlaying() const;
    // Plays per object name in this process, whatever the backend (the run report prints it).
    static const std::map<std::string, int>& PlaysByName();

    void OnEnable() override;
    void OnDisable() override;

    template <class R>
    static void Reflect(R& r) {
        r.Field("clip", &AudioSource::clip);
        r.Field("volume", &AudioSource::volume);
        r.Field("playOnAwake", &AudioSource::playOnAwake);
        r.Field("loop", &AudioSource::loop);
    }

private:
    bool _playing = false;
    bool _warned = false;
    double _startedAt = 0.0;
    int _channel = -1;
};

}  // namespace engine
