/*
 * Runs SoundsManager inside a small engine on a virtual clock, with generated WAV files, and
 * checks which voices play, which objects stand for them and when both disappear. The fixture
 * builds the world in SetUp: clips in a temporary folder, preferences in memory, two empty scenes
 * and an event bus. Each playing test then calls Start, which fills the sound table and music list
 * before Init. The manager's static members and the player settings outlive a single test, so they
 * are reset both before and after it. Sounds are triggered directly or through events, and results
 * are read back from the audio system's voice list.
 */
#include "game/presentation/SoundsManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/core/Data_LoaderController.h"
#include "game/core/EventManager.h"
#include "game/core/ScenesLoadManager.h"
#include "game/player/PlayerManager.h"
#include "tests/support/GameStatics.h"

namespace qm {
namespace {

// Writes a mono 16-bit PCM file holding a quiet sine tone. The length sets how long a voice lasts:
// 0.2 s at 8000 Hz gives 1600 frames, so 3200 bytes of samples and a RIFF size of 3236.
void WriteWav(const std::filesystem::path& p, float seconds, int rate = 8000) {
    const uint32_t frames = static_cast<uint32_t>(seconds * rate);
    std::vector<int16_t> s(frames);
    for (uint32_t i = 0; i < frames; ++i) s[i] = static_cast<int16_t>(6000 * std::sin(i * 0.1));
    std::ofstream f(p, std::ios::binary);
    // Both helpers copy the integer's bytes as they lie in memory. WAV fields are little-endian,
    // so this is right on a little-endian host.
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make the 36.
    u32(36 + frames * 2);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    // Bytes per second, which is the rate times the 2 bytes of one mono frame.
    u32(rate * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(frames * 2);
    f.write(reinterpret_cast<const char*>(s.data()), frames * 2);
}

class SoundsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL's dummy driver needs no sound hardware, so the tests can run on a machine without
        // any.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        Log::CaptureForTests(true);
        Log::ClearCaptured();
        // The process id keeps test processes running at the same time out of each other's folder,
        // which TearDown deletes whole.
        dir = std::filesystem::temp_directory_path() / ("qm_sounds_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "sounds");
        std::filesystem::create_directories(dir / "music");
        WriteWav(dir / "sounds" / "click.wav", 0.2f);
        WriteWav(dir / "sounds" / "hit_1.wav", 0.3f);
        WriteWav(dir / "sounds" / "hit_2.wav", 0.3f);
        WriteWav(dir / "sounds" / "long.wav", 1.0f);
        WriteWav(dir / "music" / "a.wav", 2.0f);
        WriteWav(dir / "music" / "b.wav", 2.0f);
        // The table entries use relative names such as "sounds/click.wav", which are looked up
        // below this folder.
        Paths::SetBuildContentDir(dir);

        PreferenceStore::SetCurrent(PreferenceStore::OpenInMemory());
        Data_LoaderController::ResetForTests();
        Data_LoaderController::Init();
        test::ResetGameStatics();
        // The scenes are empty because only their names matter here: music holds back in InitScene
        // and starts at once in MainScene.
        engine.RegisterScene("InitScene", [](Scene&) {});
        engine.RegisterScene("MainScene", [](Scene&) {});
        engine.LoadSceneNow("MainScene");
        GameObject* bus = engine.CreateObject("EventManager");
        bus->AddComponent<EventManager>();
        // The bus has to survive the scene loads that some tests perform after this point, or
        // connected events would have nothing to travel through.
        DontDestroyOnLoad(bus);
    }
    void TearDown() override {
        test::ResetGameStatics();
        Data_LoaderController::ResetForTests();
        PreferenceStore::SetCurrent(nullptr);
        Paths::SetBuildContentDir({});
        Log::CaptureForTests(false);
        std::filesystem::remove_all(dir);
    }

    // Builds the manager on a persistent object. The table and the music list are assigned before
    // Init, because Init connects the events and may start music straight away. A test that wants
    // another scene must load it before calling this.
    SoundsManager* Start(std::vector<std::string> music = {"music/a.wav", "music/b.wav"}) {
        GameObject* holder = engine.CreateObject("Managers");
        DontDestroyOnLoad(holder);
        manager = holder->AddComponent<SoundsManager>();
        // Entries give the name, the main clip, the alternative clips and the events that trigger
        // the sound. Where alternatives exist the main clip is deliberately a different file, so
        // hearing click.wav would show that the wrong field was used.
        manager->Sounds = {
            {"ButtonClick", "sounds/click.wav", {}, {"ButtonPressed", "MenuOpened"}},
            {"CharacterHit", "sounds/click.wav", {"sounds/hit_1.wav", "sounds/hit_2.wav"}, {}},
            {"OnlyOne", "sounds/click.wav", {"sounds/hit_2.wav"}, {}},
            {"Long", "sounds/long.wav", {}, {}},
        };
        manager->MusicList = std::move(music);
        manager->Init();
        return manager;
    }
    AudioSystem& audio() { return engine.System<AudioSystem>(); }
    // Counts the voices that are not music, since a track is normally playing beside the effects.
    size_t Effects() {
        auto v = audio().PlayingVoices();
        return std::count_if(v.begin(), v.end(), [](const VoiceInfo& i) { return !i.music; });
    }
    GameObject* Holder() { return SoundsManager::SoundsHolder.get(); }

    std::filesystem::path dir;
    // A frame is exactly 0.01 s of virtual time, so frame counts in the tests convert directly: 25
    // frames are 0.25 s.
    Engine engine{EngineConfig{.virtualClock = true, .virtualFrameDt = 0.01, .seed = 7}};
    SoundsManager* manager = nullptr;
};

TEST_F(SoundsTest, EachPlayGetsItsOwnObjectUnderThePersistentHolderForTheClipsLength) {
    Start();
    ASSERT_NE(Holder(), nullptr);
    EXPECT_EQ(Holder()->name, "[ALL SOUNDS]");
    EXPECT_EQ(Holder()->scene(), &engine.persistentScene());

    SoundsManager::PlaySound("ButtonClick", 1);
    SoundsManager::PlaySound("ButtonClick", 1);
    EXPECT_EQ(SoundsManager::_currentSounds.size(), 2u) << "two plays, two keys";
    EXPECT_EQ(Effects(), 2u);
    EXPECT_NE(Holder()->transform().Find("ButtonClick"), nullptr);

    engine.SetTimeScale(0);  // removal runs on real time
    // 0.25 s is just past the 0.2 s clip. If removal used scaled time, a time scale of 0 would
    // keep both entries here for good.
    engine.RunFrames(25);
    EXPECT_TRUE(SoundsManager::_currentSounds.empty());
    EXPECT_EQ(Holder()->transform().Find("ButtonClick"), nullptr);
    EXPECT_EQ(Effects(), 0u);
}

TEST_F(SoundsTest, ASoundStartedBeforeASceneChangePlaysToItsEnd) {
    Start();
    SoundsManager::PlaySound("Long", 1);
    // The clip lasts 1 s. The scene changes at 0.1 s, the first check comes at 0.6 s while it must
    // still sound, and the second at 1.05 s when it must be over.
    engine.RunFrames(10);
    engine.LoadSceneNow("InitScene");
    engine.RunFrames(50);
    EXPECT_EQ(Effects(), 1u);
    EXPECT_EQ(SoundsManager::_currentSounds.size(), 1u);
    engine.RunFrames(45);
    EXPECT_EQ(Effects(), 0u);
    EXPECT_TRUE(SoundsManager::_currentSounds.empty());
}

TEST_F(SoundsTest, AlternativesArePickedAtRandomAndASingleOneAlways) {
    Start();
    // Plays a sound repeatedly and collects the clips heard. Each voice is read right after its
    // start and then everything is stopped, so one round can't see the voice of the round before.
    // StopAll silences the music too, which is why the filter matters mainly in the first round.
    auto clipsOf = [&](const char* name, int plays) {
        std::set<std::string> seen;
        for (int i = 0; i < plays; ++i) {
            SoundsManager::PlaySound(name, 1);
            for (auto& v : audio().PlayingVoices())
                if (!v.music) seen.insert(v.clip);
            audio().StopAll();
        }
        return seen;
    };
    // With two equally likely clips, 40 independent draws would miss one of them about once in
    // 2^39 runs. The exact comparison also proves that the main clip is not part of the draw.
    EXPECT_EQ(clipsOf("CharacterHit", 40), (std::set<std::string>{"sounds/hit_1.wav", "sounds/hit_2.wav"}));
    EXPECT_EQ(clipsOf("OnlyOne", 20), std::set<std::string>{"sounds/hit_2.wav"})
        << "a single alternative replaces Audio";
    // Without alternatives the main clip is the one played.
    EXPECT_EQ(clipsOf("ButtonClick", 3), std::set<std::string>{"sounds/click.wav"});
}

TEST_F(SoundsTest, ConnectedEventsPlayTheirSoundUnlessSoundsAreOff) {
    Start();
    // Both event names belong to the ButtonClick entry, so each of them must add one voice.
    EventManager::SendEvent("ButtonPressed");
    EventManager::SendEvent("MenuOpened", std::string("shop"));  // a payload does not matter
    EXPECT_EQ(Effects(), 2u);

    PlayerManager::SetSounds(false);
    EXPECT_EQ(Effects(), 2u) << "switching sounds off leaves playing ones alone";
    EventManager::SendEvent("ButtonPressed");
    SoundsManager::PlaySound("ButtonClick", 1);
    // No frame has run since the first two sounds, so neither can have expired; a count of 2 means
    // that both the event and the direct call were refused.
    EXPECT_EQ(SoundsManager::_currentSounds.size(), 2u);
    EXPECT_TRUE(audio().IsMusicPlaying()) << "the sounds setting does not touch music";

    PlayerManager::SetSounds(true);
    // Sounds are on again, so the unchanged count is owed to the names and not to the setting.
    SoundsManager::PlaySound("", 1);
    SoundsManager::PlaySound("NotInTheTable", 1);
    EXPECT_EQ(SoundsManager::_currentSounds.size(), 2u);
    EXPECT_FALSE(Log::CapturedContains("NotInTheTable")) << "unknown names are ignored silently";
}

TEST_F(SoundsTest, MusicFollowsTheSettingAndSwitchingBackOnPicksATrackAtOnce) {
    Start();
    ASSERT_TRUE(audio().IsMusicPlaying()) << "outside the start-up scene music starts with the manager";
    ASSERT_TRUE(manager->_currendMusic);
    EXPECT_EQ(manager->_currendMusic->name, "GameMusic");
    EXPECT_EQ(manager->_currendMusic->transform().parent(), &Holder()->transform());
    auto voices = audio().PlayingVoices();
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_TRUE(voices[0].loop);

    // The voice and the reference are gone immediately, without a frame in between. The object
    // itself leaves the holder later, hence the frames run before the child count is checked.
    PlayerManager::SetMusic(false);
    EXPECT_FALSE(audio().IsMusicPlaying());
    EXPECT_FALSE(manager->_currendMusic);
    std::set<std::string> tracks;
    // Twenty switch-ons over two tracks: if the draw is even, only about one run in 2^19 would
    // hear a single track.
    for (int i = 0; i < 20; ++i) {
        PlayerManager::SetMusic(true);
        EXPECT_TRUE(audio().IsMusicPlaying());
        tracks.insert(audio().CurrentMusic());
        PlayerManager::SetMusic(false);
        engine.RunFrames(1);
    }
    EXPECT_EQ(tracks.size(), 2u) << "each switch-on draws a track";
    engine.RunFrames(1);
    EXPECT_EQ(Holder()->transform().childCount(), 0u) << "old music objects are gone";

    PlayerManager::SetMusic(true);
    PlayerManager::SetSounds(false);
    EXPECT_TRUE(audio().IsMusicPlaying());
    // Switching on what is already on must keep the current track, so one music voice and one
    // child remain.
    PlayerManager::SetMusic(true);
    engine.RunFrames(1);
    auto now = audio().PlayingVoices();
    EXPECT_EQ(std::count_if(now.begin(), now.end(), [](const VoiceInfo& v) { return v.music; }), 1);
    EXPECT_EQ(Holder()->transform().childCount(), 1u) << "a settings change while music plays adds none";
}

TEST_F(SoundsTest, InTheStartUpSceneMusicWaitsForTheFirstSceneChange) {
    // The scene has to be current before Start, because Init decides there whether music begins or
    // waits.
    engine.LoadSceneNow("InitScene");
    Start();
    EXPECT_FALSE(audio().IsMusicPlaying());
    PlayerManager::SetSounds(false);  // another settings change while waiting: still one wait
    // The signal is raised by hand while InitScene is still loaded, so it is the signal that ends
    // the wait.
    ScenesLoadManager::onSceneChanged();
    EXPECT_TRUE(audio().IsMusicPlaying());
    EXPECT_EQ(Holder()->transform().childCount(), 1u);
    // A listener left connected, or a second one added by the settings change, would show up as an
    // extra music object.
    ScenesLoadManager::onSceneChanged();
    EXPECT_EQ(Holder()->transform().childCount(), 1u) << "the listener removed itself";
}

TEST_F(SoundsTest, AnEmptyMusicListIsReported) {
    Start({});
    EXPECT_TRUE(Log::CapturedContains("There is no music in list!"));
    EXPECT_FALSE(audio().IsMusicPlaying());
}

TEST_F(SoundsTest, TheAuthoredTableLoads) {
    // This manager is never initialised; only the loading of the shipped table is tested, against
    // names listed here.
    GameObject* holder = engine.CreateObject("M");
    auto* m = holder->AddComponent<SoundsManager>();
    ASSERT_TRUE(m->LoadTable(std::filesystem::path(QM_SOURCE_DIR) / "content" / "sounds" / "sounds.json"));
    std::set<std::string> names;
    for (auto& s : m->Sounds) names.insert(s.Name);
    for (const char* needed :
         {"ButtonClick", "ButtonPlayClick", "ButtonShopBuy", "ButtonShopEquip", "ButtonShopUnequip",
          "ButtonShopUpgrade", "CharacterHit", "CharacterHeadshot", "CharacterDie", "CharacterFrozenDie"})
        EXPECT_TRUE(names.count(needed)) << needed;
    EXPECT_FALSE(m->MusicList.empty());
    // A missing file gives false and a log entry that names it.
    EXPECT_FALSE(m->LoadTable(dir / "nope.json"));
    EXPECT_TRUE(Log::CapturedContains("nope.json"));
}

}  // namespace
}  // namespace qm
