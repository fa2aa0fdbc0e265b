/*
 * Checks the audio system from end to end: how long voices last, how a missing clip is reported,
 * single-track music, AudioSource components tied to their objects, and the memory held for
 * pitched sounds. The fixture selects SDL's dummy driver and writes small WAV files to a temporary
 * content folder, and each test then builds its own Engine and takes the AudioSystem from it.
 * Tests on the null device advance playback with RunFrames on a virtual clock, so their timing is
 * exact. The last two reopen the system on the dummy driver as a real device and skip themselves
 * if that fails.
 */
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

using namespace qm;

namespace {

// A mono 16-bit WAV of the given length: a plain sine, enough for the mixer.
void WriteWav(const std::filesystem::path& p, float seconds, int rate = 22050) {
    // Half a second at the default rate gives 11025 frames, so 22050 bytes of samples; a fraction
    // of a frame is cut off.
    const uint32_t frames = static_cast<uint32_t>(seconds * rate);
    std::vector<int16_t> s(frames);
    for (uint32_t i = 0; i < frames; ++i) s[i] = static_cast<int16_t>(8000 * std::sin(i * 0.05));
    std::ofstream f(p, std::ios::binary);
    // Integers go out as raw host bytes, so the header is valid only on a little-endian machine,
    // which is the order WAV expects.
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t data = frames * 2;
    f.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte prefix: 44 header bytes less 8 is 36, plus the
    // samples.
    u32(36 + data);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(data);
    f.write(reinterpret_cast<const char*>(s.data()), data);
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be set before a test builds its Engine, because SDL looks at this variable when it
        // picks an audio driver.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The process id keeps test processes running at the same time from deleting each other's
        // files.
        dir = std::filesystem::temp_directory_path() / ("qm_audio_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "sounds");
        WriteWav(dir / "sounds" / "half.wav", 0.5f);
        WriteWav(dir / "sounds" / "tune.wav", 2.0f);
        Paths::SetBuildContentDir(dir);
        Log::CaptureForTests(true);
        // Captured lines are counted in one test, so each test starts with none left from the one
        // before.
        Log::ClearCaptured();
    }
    // The Engine is a local of the test body, so it is already destroyed when its clips are
    // removed here, even after a failed ASSERT.
    void TearDown() override {
        Log::CaptureForTests(false);
        Paths::SetBuildContentDir({});
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
};

TEST_F(AudioTest, NullDeviceTracksWhatPlaysForAsLongAsItLasts) {
    Engine engine{EngineConfig{.virtualClock = true, .virtualFrameDt = 0.01}};
    auto& audio = engine.System<AudioSystem>();
    EXPECT_TRUE(audio.isNullDevice());
    EXPECT_NEAR(audio.Length("sounds/half.wav"), 0.5f, 1e-3f);

    VoiceId plain = audio.Play("sounds/half.wav", 0.7f);
    VoiceId fast = audio.Play("sounds/half.wav", 1, 2);
    VoiceId looped = audio.Play("sounds/half.wav", 1, 1, true);
    ASSERT_NE(plain, 0u);
    EXPECT_EQ(audio.PlayingClips().size(), 3u);
    EXPECT_NEAR(audio.VoiceDuration(fast), 0.25f, 1e-3f) << "pitch 2 plays twice as fast";
    // The indexes below rely on voices being listed in the order they were started: plain, then
    // fast.
    auto voices = audio.PlayingVoices();
    EXPECT_FLOAT_EQ(voices[0].volume, 0.7f);
    EXPECT_FLOAT_EQ(voices[1].pitch, 2);

    engine.SetTimeScale(0);  // sound runs on real time
    // 30 frames of 0.01 s make 0.30 s: past the 0.25 s of the fast voice, short of the 0.5 s of
    // the plain one. The next 25 reach 0.55 s and end that too.
    engine.RunFrames(30);
    EXPECT_FALSE(audio.IsPlaying(fast));
    EXPECT_TRUE(audio.IsPlaying(plain));
    engine.RunFrames(25);
    EXPECT_FALSE(audio.IsPlaying(plain));
    EXPECT_TRUE(audio.IsPlaying(looped));
    engine.RunFrames(300);
    EXPECT_EQ(audio.PlayingClips(), std::vector<std::string>{"sounds/half.wav"});
    audio.Stop(looped);
    EXPECT_TRUE(audio.PlayingClips().empty());
}

TEST_F(AudioTest, MissingClipIsLoggedOnceAndPlaysNothing) {
    Engine engine{EngineConfig{.virtualClock = true}};
    auto& audio = engine.System<AudioSystem>();
    EXPECT_EQ(audio.Play("sounds/nope.wav"), 0u);
    EXPECT_EQ(audio.Play("sounds/nope.wav"), 0u);
    EXPECT_FALSE(audio.Preload("sounds/nope.wav"));
    EXPECT_EQ(audio.Length("sounds/nope.wav"), 0.0f);
    EXPECT_EQ(audio.PlayMusic("sounds/nope.wav"), 0u);
    EXPECT_TRUE(audio.PlayingClips().empty());
    // Five calls of four kinds asked for the clip, yet one line may name it. The quotes are part
    // of the match, so the message has to keep them.
    EXPECT_EQ(
        std::count_if(Log::Captured().begin(), Log::Captured().end(),
                      [](const std::string& l) { return l.find("'sounds/nope.wav'") != std::string::npos; }),
        1);
}

TEST_F(AudioTest, MusicStreamsOneTrackAtATime) {
    Engine engine{EngineConfig{.virtualClock = true, .virtualFrameDt = 0.1}};
    auto& audio = engine.System<AudioSystem>();
    VoiceId first = audio.PlayMusic("sounds/tune.wav", 0.5f, true);
    EXPECT_NE(first, 0u);
    EXPECT_NE(audio.PlayMusic("sounds/half.wav", 0.5f, false), 0u);
    EXPECT_EQ(audio.CurrentMusic(), "sounds/half.wav");
    EXPECT_EQ(audio.PlayingClips().size(), 1u) << "the new track replaced the old";
    // 0.6 s of virtual time outlasts the 0.5 s track. The looping track further down gets 10 s,
    // five times its length.
    engine.RunFrames(6);
    EXPECT_FALSE(audio.IsMusicPlaying()) << "a track that does not loop ends";
    audio.PlayMusic("sounds/tune.wav", 0.5f, true);
    engine.RunFrames(100);
    EXPECT_TRUE(audio.IsMusicPlaying());
    audio.StopMusic(0.5f);
    // No frame runs after StopMusic, so the music must count as stopped at once, even with 0.5
    // passed in.
    EXPECT_FALSE(audio.IsMusicPlaying());
}

TEST_F(AudioTest, SourcesPlayOnEnableAndStopWithTheirObject) {
    Engine engine{EngineConfig{.virtualClock = true, .virtualFrameDt = 0.01}};
    auto& audio = engine.System<AudioSystem>();

    auto tmpl = MakeTemplate("Ambience");
    auto* src = tmpl->AddComponent<AudioSource>();
    src->clip = "sounds/half.wav";
    src->loop = true;
    src->volume = 0.4f;
    GameObject* go = Instantiate(*tmpl);
    auto* live = go->GetComponent<AudioSource>();
    EXPECT_TRUE(live->isPlaying()) << "plays when it wakes";
    EXPECT_TRUE(audio.PlayingClips().size() == 1u) << "the template itself never plays";

    live->SetMute(true);
    // Muting has to keep the voice alive at volume 0; if it stopped the voice, the list would be
    // empty and this index invalid.
    EXPECT_FLOAT_EQ(audio.PlayingVoices()[0].volume, 0);
    go->SetActive(false);
    EXPECT_TRUE(audio.PlayingClips().empty());
    go->SetActive(true);
    EXPECT_TRUE(live->isPlaying());
    Destroy(go);
    // The voice is checked only after a frame has run, since Destroy need not act at the call. The
    // clip loops, so it can't have ended by itself.
    engine.RunFrames(1);
    EXPECT_TRUE(audio.PlayingClips().empty());

    auto* musicObj = engine.CreateObject("GameMusic");
    auto* m = musicObj->AddComponent<AudioSource>();
    // The component is added to a live object before its fields are filled in, so playback waits
    // for the explicit Play below.
    m->playOnAwake = false;
    m->music = true;
    m->loop = true;
    m->clip = "sounds/tune.wav";
    m->Play();
    EXPECT_TRUE(m->isPlaying());
    ASSERT_EQ(audio.PlayingVoices().size(), 1u);
    EXPECT_TRUE(audio.PlayingVoices()[0].music);
    // A newer track from another source is not stopped by the old source going away.
    auto* other = engine.CreateObject("OtherMusic")->AddComponent<AudioSource>();
    other->playOnAwake = false;
    other->music = true;
    other->clip = "sounds/tune.wav";
    other->Play();
    // The first source loops, so only the newer track can have ended it.
    EXPECT_FALSE(m->isPlaying());
    Destroy(musicObj);
    engine.RunFrames(1);
    EXPECT_TRUE(other->isPlaying());
    Destroy(other->gameObject());
    // Barely 0.02 s of the 2 s track has passed, so silence here comes from destroying its owner,
    // not from reaching the end.
    engine.RunFrames(1);
    EXPECT_FALSE(audio.IsMusicPlaying());
}

TEST_F(AudioTest, ARealDeviceResamplesForPitch) {
    // SDL's dummy driver still mixes, so the real path runs without sound hardware.
    Engine engine{EngineConfig{.virtualClock = true}};
    auto& audio = engine.System<AudioSystem>();
    // The Engine starts on the null device under the dummy driver, so the system is opened again
    // with that shortcut off.
    audio.Open({.dummyDriverIsNull = false});
    if (audio.isNullDevice()) GTEST_SKIP() << "no audio driver at all";
    VoiceId normal = audio.Play("sounds/half.wav");
    VoiceId high = audio.Play("sounds/half.wav", 1, 2);
    VoiceId low = audio.Play("sounds/half.wav", 1, 0.5f);
    EXPECT_TRUE(audio.IsPlaying(normal));
    // Duration is clip length divided by pitch: 0.5 / 2 = 0.25 s and 0.5 / 0.5 = 1.0 s. The
    // tolerance is wider than in the null device test.
    EXPECT_NEAR(audio.VoiceDuration(normal), 0.5f, 0.01f);
    EXPECT_NEAR(audio.VoiceDuration(high), 0.25f, 0.01f);
    EXPECT_NEAR(audio.VoiceDuration(low), 1.0f, 0.01f);
    audio.StopAll();
    EXPECT_FALSE(audio.IsPlaying(high));
}

TEST_F(AudioTest, PitchedCopiesLiveOnlyWhileAVoicePlaysThem) {
    Engine engine{EngineConfig{.virtualClock = true}};
    auto& audio = engine.System<AudioSystem>();
    audio.Open({.dummyDriverIsNull = false});
    if (audio.isNullDevice()) GTEST_SKIP() << "no audio driver at all";
    ASSERT_TRUE(audio.Preload("sounds/half.wav"));
    // Baseline with just the unpitched clip loaded; every later check compares against it, so the
    // preload must come first.
    const size_t clip = audio.HeldSampleBytes();
    ASSERT_GT(clip, 0u);

    // Plays at a new pitch each time, as the game's random pitch does: nothing piles up.
    for (int i = 1; i <= 12; ++i) {
        VoiceId v = audio.Play("sounds/half.wav", 1, 1 + i / 100.0f);
        ASSERT_NE(v, 0u);
        EXPECT_GT(audio.HeldSampleBytes(), clip) << "the copy exists while it plays";
        audio.Stop(v);
        // Checked right after Stop with no frame run, so the copy must be released by the call
        // itself.
        EXPECT_EQ(audio.HeldSampleBytes(), clip) << "pitch " << 1 + i / 100.0f;
    }

    // Two voices at one pitch share a copy, which goes with the last of them.
    VoiceId a = audio.Play("sounds/half.wav", 1, 0.8f);
    // Taken while one voice holds the copy; a second voice at the same pitch must not raise it,
    // nor may stopping the first lower it.
    const size_t one = audio.HeldSampleBytes();
    VoiceId b = audio.Play("sounds/half.wav", 1, 0.8f);
    EXPECT_EQ(audio.HeldSampleBytes(), one);
    audio.Stop(a);
    EXPECT_EQ(audio.HeldSampleBytes(), one);
    EXPECT_TRUE(audio.IsPlaying(b));
    audio.Stop(b);
    EXPECT_EQ(audio.HeldSampleBytes(), clip);

    // A voice that ends by itself lets its copy go too (pitch 20: about 25 ms of sound).
    VoiceId quick = audio.Play("sounds/half.wav", 1, 20);
    ASSERT_NE(quick, 0u);
    // This device plays in real time, so the loop sleeps instead of running frames, and gives up
    // after about 2 s if the voice never ends.
    for (int i = 0; i < 400 && audio.IsPlaying(quick); ++i) SDL_Delay(5);
    EXPECT_FALSE(audio.IsPlaying(quick));
    EXPECT_EQ(audio.HeldSampleBytes(), clip);
}

}  // namespace
