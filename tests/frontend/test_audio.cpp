// The mixer backend on SDL's dummy audio device: clips become chunks once, plays take channels at their
// volume, a late Stop cannot cut another sound, and every play is still counted.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/audio/AudioClip.h"
#include "engine/audio/SilentAudioBackend.h"
#include "engine/backends/sdl/SdlAudioBackend.h"

using namespace engine;

TEST(MixerBackend, PlaysClipsOnFreeChannelsAndCountsThem) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    auto backend = SdlAudioBackend::Open(&error);
    ASSERT_TRUE(backend) << error;
    Audio::silent().Reset();

    AudioClipDesc beep;
    beep.duration = 0.5f;
    AudioClip clip("Beep", beep);
    int first = backend->Play(clip, 0.5f, false, nullptr);
    int second = backend->Play(clip, 1.0f, true, nullptr);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_EQ(backend->chunkCount(), 1u) << "one chunk per clip, however often it plays";
    const int firstChannel = SdlAudioBackend::ChannelOf(first),
              secondChannel = SdlAudioBackend::ChannelOf(second);
    EXPECT_NE(firstChannel, secondChannel) << "a second sound takes a free channel";
    EXPECT_EQ(Mix_Volume(firstChannel, -1), MIX_MAX_VOLUME / 2);
    EXPECT_EQ(Mix_Volume(secondChannel, -1), MIX_MAX_VOLUME);
    EXPECT_EQ(Audio::silent().TotalPlays(), 2) << "windowed runs report their sounds like headless ones";

    backend->Stop(second);
    EXPECT_FALSE(Mix_Playing(secondChannel));
    // The channel is reused; the old id must not stop what plays there now.
    int third = backend->Play(clip, 1.0f, true, nullptr);
    ASSERT_EQ(SdlAudioBackend::ChannelOf(third), secondChannel);
    backend->Stop(second);
    EXPECT_TRUE(Mix_Playing(secondChannel));

    // A silent clip (zero length) plays nothing and breaks nothing.
    AudioClipDesc empty;
    empty.duration = 0.0f;
    AudioClip nothing("Nothing", empty);
    EXPECT_EQ(backend->Play(nothing, 1.0f, false, nullptr), -1);
    backend.reset();
    unsetenv("SDL_AUDIODRIVER");
}

TEST(MixerBackend, NoAudioDeviceIsReportedNotFatal) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    std::string error;
    auto backend = SdlAudioBackend::Open(&error);
    EXPECT_FALSE(backend);
    EXPECT_NE(error.find("no audio device"), std::string::npos) << error;
    unsetenv("SDL_AUDIODRIVER");
}
