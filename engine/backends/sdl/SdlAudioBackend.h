#pragma once
// Sound through SDL2_mixer: each synthesised clip becomes a mixer chunk once, each Play takes a free
// channel. Every play is also counted by the silent backend, so run reports read the same windowed.
#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioBackend.h"

struct Mix_Chunk;

namespace engine {

class SdlAudioBackend final : public IAudioBackend {
public:
    // Null (with *error set) when there is no audio device; the game then stays silent.
    static std::unique_ptr<SdlAudioBackend> Open(std::string* error);
    ~SdlAudioBackend() override;
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

    static constexpr int kMixChannels = 16;
    // The mixer channel a play id is on.
    static int ChannelOf(int id) { return id < 0 ? -1 : id % kMixChannels; }

    int Play(const AudioClip& clip, float volume, bool loop, const AudioSource* source) override;
    void Stop(int id) override;
    size_t chunkCount() const { return _chunks.size(); }

private:
    SdlAudioBackend() = default;
    struct Chunk {
        std::string name;
        int samples = 0;
        std::vector<unsigned char> pcm;  // in the device's format; the chunk points into it
        Mix_Chunk* chunk = nullptr;
    };
    Mix_Chunk* ChunkFor(const AudioClip& clip);

    int _frequency = 44100, _channels = 2;
    unsigned short _format = 0;
    std::unordered_map<const AudioClip*, Chunk> _chunks;
    std::array<int, kMixChannels> _plays{};
};

}  // namespace engine
