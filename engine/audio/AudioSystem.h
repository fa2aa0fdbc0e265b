#pragma once
// Sound on SDL2_mixer: preloaded effect clips played on voices, and one
// streamed music track. Without an audio device (none present, SDL_AUDIODRIVER
// =dummy, headless runs, tests) it runs as a null device that plays nothing
// but keeps the same books: what plays, for how long, at what volume and pitch.
//
// Clips are named by path: relative paths are looked up under the built
// content (Paths::BuildContentDir), then the authored content; absolute paths
// as they are. A clip that cannot be loaded is logged once and plays nothing.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"

namespace qm {

using VoiceId = uint32_t;

struct AudioOptions {
    bool nullDevice = false;  // never open a device
    /// SDL's "dummy" audio driver (set for tests and headless runs) means the null device.
    bool dummyDriverIsNull = true;
    int frequency = 44100;
    /// Every clip of the game is mono: a mono device holds half the samples of a stereo one.
    int channels = 1;
    int chunkSize = 1024;
};

/// One sound that is playing, as PlayingVoices reports it.
struct VoiceInfo {
    VoiceId id = 0;
    std::string clip;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool music = false;
    double startedAt = 0;  // real time
};

class AudioSystem : public EngineSystem {
public:
    explicit AudioSystem(Engine& engine);
    ~AudioSystem() override;

    /// Opens the device (or the null device). Called on first use with default
    /// options; call it earlier to choose. Later calls do nothing.
    void Open(AudioOptions options = {});
    bool isNullDevice();

    /// Loads a clip now so its first play does not stall; false when it cannot be loaded.
    bool Preload(std::string_view clip);
    /// Length in seconds at pitch 1; 0 for a clip that cannot be loaded.
    float Length(std::string_view clip);

    /// Plays an effect clip; 0 when nothing plays (missing clip, no free voice).
    VoiceId Play(std::string_view clip, float volume = 1, float pitch = 1, bool loop = false);
    void Stop(VoiceId voice);
    bool IsPlaying(VoiceId voice);
    void SetVolume(VoiceId voice, float volume);
    void StopAll();
    /// Seconds the voice lasts at its pitch (what the device really plays); 0 when not playing.
    float VoiceDuration(VoiceId voice);

    /// Streams a music track, replacing the current one (fading in over fadeSeconds); 0 when it cannot play.
    VoiceId PlayMusic(std::string_view clip, float volume = 1, bool loop = true, float fadeSeconds = 0);
    void StopMusic(float fadeSeconds = 0);
    void SetMusicVolume(float volume);
    bool IsMusicPlaying();
    std::string CurrentMusic();
    /// Id of the track playing now, 0 when none.
    VoiceId CurrentMusicId();

    /// Master factor on every voice and the music.
    void SetMasterVolume(float v);
    float masterVolume() const { return master_; }

    /// Bytes of decoded samples held for effects: the clips and the pitched copies that play now.
    size_t HeldSampleBytes() const;

    /// Clips playing now (effects and music), in the order they started.
    std::vector<std::string> PlayingClips();
    std::vector<VoiceInfo> PlayingVoices();

    struct Impl;

private:
    void Update();
    void Refresh();
    std::string Resolve(std::string_view clip) const;

    Engine& engine_;
    int hook_ = 0;
    bool open_ = false;
    bool null_ = true;
    float master_ = 1;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qm
