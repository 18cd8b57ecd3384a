#pragma once
// Where sounds go. The windowed game installs a mixer backend; everything else (tests, headless runs)
// keeps the silent backend, which plays nothing and counts what would have played.
namespace engine {

class AudioClip;
class AudioSource;
class SilentAudioBackend;

class IAudioBackend {
public:
    virtual ~IAudioBackend() = default;
    // Starts a clip at a volume 0..1; returns a channel id for Stop, or -1 when it could not start.
    // source is who asked (null for sounds not tied to a source).
    virtual int Play(const AudioClip& clip, float volume, bool loop, const AudioSource* source) = 0;
    virtual void Stop(int channel) = 0;
};

class Audio {
public:
    static IAudioBackend& backend();
    // Null restores the silent backend. The caller keeps ownership and outlives its use.
    static void SetBackend(IAudioBackend* backend);
    // The shipped silent backend (the default), for counts in tests and the run report.
    static SilentAudioBackend& silent();
};

}  // namespace engine
