#pragma once
// A sound on an object: plays its clip through the engine's AudioSystem and
// stops when the object is disabled or destroyed.
#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Component.h"

namespace qm {

class AudioSource : public Component {
public:
    QM_COMPONENT(AudioSource)
    AudioSource() = default;
    AudioSource(const AudioSource& o);
    ~AudioSource() override;

    /// Clip path (see AudioSystem).
    std::string clip;
    float volume = 1;
    /// Playback rate: 2 = an octave up and half as long.
    float pitch = 1;
    bool loop = false;
    /// Starts playing when the component becomes enabled.
    bool playOnAwake = true;
    bool mute = false;
    /// Streams the clip as the music track instead of playing it on a voice.
    bool music = false;
    /// Music only: fade-in seconds.
    float fadeIn = 0;

    void Play();
    void Stop();
    bool isPlaying() const;
    /// Plays another clip once on its own voice, not stopped by Stop.
    void PlayOneShot(const std::string& other, float volumeScale = 1);
    /// Applies volume and mute to what plays now.
    void SetVolume(float v);
    void SetMute(bool m);
    /// Clip length in seconds at this source's pitch.
    float length() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    float EffectiveVolume() const { return mute ? 0.0f : volume; }
    VoiceId voice_ = 0;
    VoiceId music_ = 0;
};

}  // namespace qm
