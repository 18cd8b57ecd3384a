#include "engine/backends/sdl/SdlAudioBackend.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <cstring>
#if defined(__linux__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif

#include "engine/audio/AudioClip.h"
#include "engine/audio/SilentAudioBackend.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

#if defined(__linux__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// SDL's ALSA driver lets the library print its own lines to standard error (eight of them where there is
// no sound card) before SDL gives up and says why; we say that once ourselves. The library is the one SDL
// uses, so its handler is set before SDL opens a device; where there is no ALSA there is nothing to quiet.
void QuietAlsa() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (alsa == nullptr) alsa = dlopen("libasound.so.2", RTLD_LAZY);
    if (alsa == nullptr) return;
    auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (setHandler != nullptr) setHandler(&IgnoreAlsaMessage);
    // Kept loaded: closing it could drop the handler with the library.
}
#else
void QuietAlsa() {}
#endif

}  // namespace

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::Open(std::string* error) {
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) *error = std::string("no audio device (") + SDL_GetError() + ")";
        return nullptr;
    }
    if (Mix_OpenAudio(AudioClip::kSampleRate, AUDIO_S16SYS, 2, 1024) != 0) {
        if (error) *error = std::string("no audio device (") + Mix_GetError() + ")";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    auto backend = std::unique_ptr<SdlAudioBackend>(new SdlAudioBackend());
    Mix_QuerySpec(&backend->_frequency, &backend->_format, &backend->_channels);
    Mix_AllocateChannels(kMixChannels);
    return backend;
}

SdlAudioBackend::~SdlAudioBackend() {
    Mix_HaltChannel(-1);
    for (auto& [clip, c] : _chunks) Mix_FreeChunk(c.chunk);
    _chunks.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlAudioBackend::ChunkFor(const AudioClip& clip) {
    auto it = _chunks.find(&clip);
    // A clip freed and another made at the same address must not inherit its sound.
    if (it != _chunks.end() && it->second.name == clip.name() && it->second.samples == clip.sampleCount())
        return it->second.chunk;
    if (it != _chunks.end()) {
        Mix_FreeChunk(it->second.chunk);
        _chunks.erase(it);
    }
    const std::vector<float>& samples = clip.Samples();
    if (samples.empty()) return nullptr;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_F32SYS, 1, AudioClip::kSampleRate, _format,
                          static_cast<Uint8>(_channels), _frequency) < 0) {
        Log::Warning(std::string("Cannot convert sound \"") + clip.name() + "\": " + SDL_GetError());
        return nullptr;
    }
    Chunk c;
    c.name = clip.name();
    c.samples = clip.sampleCount();
    const size_t bytes = samples.size() * sizeof(float);
    c.pcm.resize(bytes * static_cast<size_t>(cvt.len_mult > 0 ? cvt.len_mult : 1));
    std::memcpy(c.pcm.data(), samples.data(), bytes);
    cvt.buf = c.pcm.data();
    cvt.len = static_cast<int>(bytes);
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
        Log::Warning(std::string("Cannot convert sound \"") + clip.name() + "\": " + SDL_GetError());
        return nullptr;
    }
    c.pcm.resize(static_cast<size_t>(cvt.needed ? cvt.len_cvt : cvt.len));
    c.chunk = Mix_QuickLoad_RAW(c.pcm.data(), static_cast<Uint32>(c.pcm.size()));
    if (!c.chunk) return nullptr;
    return _chunks.emplace(&clip, std::move(c)).first->second.chunk;
}

int SdlAudioBackend::Play(const AudioClip& clip, float volume, bool loop, const AudioSource* source) {
    Audio::silent().Play(clip, volume, loop, source);
    Mix_Chunk* chunk = ChunkFor(clip);
    if (!chunk) return -1;
    int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    // Every channel busy: a short sound is dropped rather than cutting another.
    if (channel < 0 || channel >= kMixChannels) return -1;
    Mix_Volume(channel, static_cast<int>(volume * MIX_MAX_VOLUME + 0.5f));
    // The id names this play, not just the channel: a late Stop must not cut whatever plays there next.
    int play = ++_plays[static_cast<size_t>(channel)] & 0xFFFFF;
    return play * kMixChannels + channel;
}

void SdlAudioBackend::Stop(int id) {
    Audio::silent().Stop(id);
    if (id < 0) return;
    size_t channel = static_cast<size_t>(id % kMixChannels);
    if ((_plays[channel] & 0xFFFFF) == id / kMixChannels) Mix_HaltChannel(static_cast<int>(channel));
}

}  // namespace engine
