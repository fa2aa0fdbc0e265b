/*
 * Lets an object own one main sound, either a mixer voice or the shared music track, and keeps the
 * id it was given so it can stop or adjust that sound later. An id of 0 means nothing was started.
 * The music track can be taken over by another source, so its id is compared with the current one
 * before it is touched.
 */
#include "engine/audio/AudioSource.h"

namespace qm {

namespace {
AudioSystem* Sys() {
    Engine* e = Engine::CurrentOrNull();
    return e ? &e->System<AudioSystem>() : nullptr;
}
}  // namespace

// The ids of the running voice and music are left at 0, so the copy does not stop or change what
// the original plays.
AudioSource::AudioSource(const AudioSource& o)
    : Component(o),
      clip(o.clip),
      volume(o.volume),
      pitch(o.pitch),
      loop(o.loop),
      playOnAwake(o.playOnAwake),
      mute(o.mute),
      music(o.music),
      fadeIn(o.fadeIn) {}

AudioSource::~AudioSource() {
    // Removed without OnDestroy (the engine going away): stop our voice if the system is still there.
    if (!voice_ && !music_) return;
    if (Engine* e = Engine::CurrentOrNull())
        if (auto* s = e->FindSystem<AudioSystem>()) {
            if (voice_) s->Stop(voice_);
            if (music_ && s->CurrentMusicId() == music_) s->StopMusic();
        }
}

void AudioSource::Play() {
    AudioSystem* s = Sys();
    if (!s || clip.empty()) return;
    // Forgets the previous sound first, since only one id of each kind is kept. An empty clip
    // returns earlier and leaves the current sound running.
    Stop();
    if (music) {
        music_ = s->PlayMusic(clip, EffectiveVolume(), loop, fadeIn);
        return;
    }
    voice_ = s->Play(clip, EffectiveVolume(), pitch, loop);
}

void AudioSource::Stop() {
    AudioSystem* s = Sys();
    if (!s) return;
    if (voice_) s->Stop(voice_);
    voice_ = 0;
    // Only our own track: another source may have started one since.
    if (music_ && s->CurrentMusicId() == music_) s->StopMusic();
    music_ = 0;
}

bool AudioSource::isPlaying() const {
    AudioSystem* s = Sys();
    if (!s) return false;
    if (music) return music_ && s->CurrentMusicId() == music_;
    return s->IsPlaying(voice_);
}

// The new voice's id is dropped, so later volume and mute changes do not reach it either. Muted,
// it still runs, at volume 0.
void AudioSource::PlayOneShot(const std::string& other, float volumeScale) {
    if (AudioSystem* s = Sys()) s->Play(other, mute ? 0.0f : volume * volumeScale, pitch, false);
}

void AudioSource::SetVolume(float v) {
    volume = v;
    AudioSystem* s = Sys();
    if (!s) return;
    if (voice_) s->SetVolume(voice_, EffectiveVolume());
    if (music_ && s->CurrentMusicId() == music_) s->SetMusicVolume(EffectiveVolume());
}

void AudioSource::SetMute(bool m) {
    mute = m;
    SetVolume(volume);
}

// A clip of 3 seconds at pitch 2 gives 1.5. A pitch of zero or less gives 0 and avoids the
// division.
float AudioSource::length() const {
    AudioSystem* s = Sys();
    return s && pitch > 0 ? s->Length(clip) / pitch : 0.0f;
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}
void AudioSource::OnDisable() { Stop(); }
void AudioSource::OnDestroy() { Stop(); }

}  // namespace qm
