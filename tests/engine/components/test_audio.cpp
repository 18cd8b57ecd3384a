// Audio sources, the silent backend's counts, and clips synthesised from their descriptions.
#include <gtest/gtest.h>

#include <cmath>

#include "ComponentsTest.h"
#include "engine/assets/SceneLoader.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/SilentAudioBackend.h"
#include "engine/core/Log.h"

using namespace engine;
using componenttest::kFrame;

namespace {

class AudioTest : public componenttest::ComponentsTest {
protected:
    // Each call makes a new object, even for a name already used, so a test can have several
    // sources that the by-name count adds together.
    AudioSource* Source(const char* name, const char* clipPath = "audio/Buy.json") {
        Scene::SetActive(&scene);
        auto* s = scene.CreateGameObject(name)->AddComponent<AudioSource>();
        std::string error;
        s->clip.clip = AudioClip::Load(clipPath, &error);
        EXPECT_TRUE(s->clip) << error;
        return s;
    }
    void Seconds(double s) {
        // Rounds instead of truncating: 0.2 / (1/60) may come out just below 12, and a plain cast
        // would then run 11 frames.
        for (int i = 0, n = static_cast<int>(std::lround(s / kFrame)); i < n; ++i) scene.Step(kFrame);
    }
    Scene scene;
};

// Writes down what a source asks of its backend. Every play gets the same channel, 7, so a 7 in
// the stop list shows that the source handed back the number it was given.
class RecordingBackend : public IAudioBackend {
public:
    int Play(const AudioClip& clip, float volume, bool loop, const AudioSource*) override {
        // std::to_string prints a float with six decimals, so a volume of 0.5 is recorded as
        // "0.500000".
        plays.push_back(clip.name() + " " + std::to_string(volume) + (loop ? " loop" : ""));
        return 7;
    }
    void Stop(int channel) override { stopped.push_back(channel); }
    std::vector<std::string> plays;
    std::vector<int> stopped;
};

}  // namespace

TEST_F(AudioTest, PlayCountsAndPlayingForTheClipsLength) {
    AudioSource* buy = Source("BuySound");
    AudioSource* other = Source("BuySound");  // a second unit's sound of the same name
    SilentAudioBackend& silent = Audio::silent();
    // A step without Play: a source does not start by itself unless it is told to play on awake.
    scene.Step(kFrame);
    EXPECT_FALSE(buy->isPlaying());
    EXPECT_EQ(silent.PlayCount(buy), 0);

    buy->Play();
    EXPECT_EQ(silent.PlayCount(buy), 1);
    EXPECT_TRUE(buy->isPlaying());
    Seconds(0.2);
    EXPECT_TRUE(buy->isPlaying()) << "0.2 s into a 0.25 s clip";
    // 18 frames in all, 0.3 s, which is past the clip's 0.25 s, so the source stops counting as
    // playing without a Stop call.
    Seconds(0.1);
    EXPECT_FALSE(buy->isPlaying());

    buy->Play();
    other->Play();
    // Counts by pointer tell the two sources apart, 2 and 1; the count by name joins them to 3.
    EXPECT_EQ(silent.PlayCount(buy), 2);
    EXPECT_EQ(silent.PlayCount(other), 1);
    EXPECT_EQ(silent.PlayCount("BuySound"), 3);
    EXPECT_EQ(silent.PlayCount("StealSound"), 0);
    EXPECT_EQ(silent.TotalPlays(), 3);

    // No frame has run since the last Play, so the clip cannot have ended by itself.
    buy->gameObject()->SetActive(false);
    EXPECT_FALSE(buy->isPlaying()) << "deactivating stops it";
    // The same reference is read after the reset, so the backend must be cleared in place and not
    // replaced by a new one.
    ProcessState::ResetAll();
    EXPECT_EQ(silent.TotalPlays(), 0) << "a fresh process starts with no plays";
}

TEST_F(AudioTest, InactiveOrClipLessSourcesDoNotPlayAndSayWhyOnce) {
    LogCapture log;
    AudioSource* hidden = Source("ErrorBlock");
    // Each source has exactly one reason not to play: this one has a clip but is inactive, the
    // other is active but has no clip.
    hidden->gameObject()->SetActive(false);
    AudioSource* empty = scene.CreateGameObject("Block")->AddComponent<AudioSource>();
    for (int i = 0; i < 5; ++i) {
        hidden->Play();
        empty->Play();
    }
    EXPECT_EQ(Audio::silent().TotalPlays(), 0);
    // Five calls on each source, one warning each; the text names the object and the reason.
    EXPECT_EQ(log.Count(LogLevel::Warning, "\"ErrorBlock\" cannot play: it or its object is not active"), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning, "\"Block\" cannot play: it has no clip"), 1);
}

TEST_F(AudioTest, LoopPlayOnAwakeAndBackendCalls) {
    RecordingBackend rec;
    // The backend is held by pointer and is a local here, so it has to be taken out again before
    // the test returns.
    Audio::SetBackend(&rec);
    AudioSource* music = Source("Music");
    music->loop = true;
    music->volume = 0.5f;
    music->Play();
    // Eight times the length of the 0.25 s clip. The loop is left to the backend: the list below
    // holds one entry per Play call and none for the repeats.
    Seconds(2.0);
    EXPECT_TRUE(music->isPlaying()) << "a loop plays on past its clip";
    music->Play();  // restarts: the old channel is stopped first
    music->Stop();
    EXPECT_FALSE(music->isPlaying());
    EXPECT_EQ(rec.plays, (std::vector<std::string>{"Buy 0.500000 loop", "Buy 0.500000 loop"}));
    // The first stop comes from the restart, the second from Stop itself.
    EXPECT_EQ(rec.stopped, (std::vector<int>{7, 7}));

    // Null brings back the silent backend. The recorder goes out of scope before the fixture's
    // scene does, so no source may still reach it by then.
    Audio::SetBackend(nullptr);
    std::string error;
    auto loaded = SceneLoader::LoadText(R"({"objects": [{"name": "Jingle", "components": [
        {"type": "AudioSource", "playOnAwake": true,
         "clip": {"waveform": "triangle", "frequency": 880, "duration": 0.1}}]}]})",
                                        "jingle.json", &error);
    ASSERT_TRUE(loaded) << error;
    GameObject* jingle = loaded->Find("Jingle");
    // No step has run yet: loading the scene has already started the sound.
    EXPECT_EQ(Audio::silent().PlayCount("Jingle"), 1);
    jingle->SetActive(false);
    jingle->SetActive(true);
    EXPECT_EQ(Audio::silent().PlayCount("Jingle"), 2) << "plays each time it is enabled";
    EXPECT_EQ(rec.plays.size(), 2u) << "the removed backend heard nothing more";
}

TEST_F(AudioTest, ClipSynthesis) {
    std::string error;
    auto clip = AudioClip::Load("audio/Buy.json", &error);
    ASSERT_TRUE(clip) << error;
    // The same path gives the same clip object while the first one is held, so the samples need
    // rendering only once for all its users.
    EXPECT_EQ(AudioClip::Load("audio/Buy.json", &error), clip) << "loaded once";
    const auto& s = clip->Samples();
    ASSERT_EQ(s.size(), 11025u);  // 0.25 s at 44100 Hz
    // Compares addresses, not values: a second call must return the stored buffer.
    EXPECT_EQ(clip->Samples().data(), s.data()) << "rendered once";

    // A square wave: every sample is ± the envelope; it starts silent, peaks at the volume, ends silent.
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    EXPECT_FLOAT_EQ(s[0], 0.0f);
    EXPECT_NEAR(peak, 0.6f, 1e-3f);
    // Sample 4410 is 0.1 s in. The wave itself is +1 or -1, so the absolute value is the envelope:
    // volume 0.6 times sustain 0.7, or 0.42.
    EXPECT_NEAR(std::fabs(s[441 * 10]), 0.6f * 0.7f, 1e-3f) << "0.1 s in: sustain level";
    EXPECT_LT(std::fabs(s.back()), 0.01f);

    // The pitch rises from 660 to 990 Hz: count sign changes in the first and last 50 ms.
    auto crossings = [&](size_t from) {
        // Counts changes of sign over 2205 samples, 0.05 s. The start must leave that many samples
        // before the end of the clip.
        int n = 0;
        for (size_t i = from + 1; i < from + 2205; ++i) n += (s[i] > 0) != (s[i - 1] > 0);
        return n;
    };
    // Crossings / 0.05 s / 2 per cycle gives Hz. A rise from 660 to 990 over 0.25 s gains 66 Hz in
    // 50 ms, so the first window averages 660 + 33 = 693 and the last 990 - 33 = 957. One crossing
    // more or less shifts the result by 10 Hz, hence the margin of 25.
    EXPECT_NEAR(crossings(0) / 0.05 / 2, 693, 25);
    EXPECT_NEAR(crossings(s.size() - 2206) / 0.05 / 2, 957, 25);

    AudioClipDesc noise;
    noise.waveform = Waveform::Noise;
    // Two clips with different names but the same description: the noise may depend neither on the
    // name nor on what was rendered before.
    AudioClip a("a", noise), b("b", noise);
    EXPECT_EQ(a.Samples(), b.Samples()) << "noise is the same every run";
}

TEST_F(AudioTest, BadClipsNameFileAndField) {
    struct Case {
        const char* clip;
        const char* message;
    };
    // The clip is given either as a quoted path or inline. Values on the edge count too: a
    // duration of 0 is refused, and a release of 0.2 s does not fit into a clip of 0.1 s.
    const Case cases[] = {
        {R"("audio/Loud.json")",
         "sounds.json: /objects/0/components/0/clip: audio/Loud.json: /volume: expected 0 to 1"},
        {R"({"waveform": "buzz"})",
         "sounds.json: /objects/0/components/0/clip/waveform: unknown value \"buzz\""},
        {R"({"duration": 0})", "/clip/duration: expected seconds above 0"},
        {R"({"duration": 0.1, "release": 0.2})", "/clip/release: expected 0 to duration seconds"},
        {R"({"pitch": 3})", "/clip/pitch: unknown field of audio clip"},
        {R"(true)", "/clip: expected an audio clip"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.clip);
        std::string error;
        // Only the clip differs between the cases, so the error must come from its value.
        std::string text =
            std::string(R"({"objects": [{"name": "S", "components": [{"type": "AudioSource", "clip": )") +
            c.clip + "}]}]}";
        EXPECT_FALSE(SceneLoader::LoadText(text, "sounds.json", &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}
