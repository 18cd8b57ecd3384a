#pragma once
// Plays nothing and counts plays: per source, per object name and in total.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/audio/AudioBackend.h"

namespace engine {

class SilentAudioBackend : public IAudioBackend {
public:
    int Play(const AudioClip& clip, float volume, bool loop, const AudioSource* source) override;
    void Stop(int) override { ++_stops; }

    int PlayCount(const AudioSource* source) const;
    // By the name of the source's object ("BuySound"), whichever object of that name played.
    int PlayCount(std::string_view objectName) const;
    int TotalPlays() const { return _total; }
    int StopCount() const { return _stops; }
    const std::map<std::string, int, std::less<>>& PlaysByName() const { return _byName; }
    void Reset();

private:
    std::unordered_map<uint64_t, int> _bySource;  // instance ids: a destroyed source's address may be reused
    std::map<std::string, int, std::less<>> _byName;
    int _total = 0;
    int _stops = 0;
    int _nextChannel = 0;
};

}  // namespace engine
