/*
 * Plays clips on SDL_mixer channels and one streamed music track, and keeps its own list of what
 * is playing. Opening the device is put off until a sound is first asked for; if it fails or is
 * not wanted, the same list is kept against the engine's unscaled clock, so callers still see
 * sounds start and end. Starting a sound loads its clip, picks or makes a copy at the right pitch,
 * takes a channel and records a voice. Ended voices are cleared at the end of each frame and
 * whenever a caller asks what is playing.
 */
#include "engine/audio/AudioSystem.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace qm {

namespace {
// Play doubles the channel count when none is free, for example 32, 64, 128, 256, and stops
// growing here.
constexpr int kMaxChannels = 256;

// The mixer's scale ends at 128, so 0.5 becomes 64. Values above 1 are clamped and do not amplify.
int ToMixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

std::string Lower(std::string s) {
    // The cast to unsigned char matters: tolower is undefined for negative values other than EOF,
    // which bytes of non-ASCII paths can be.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

struct AudioSystem::Impl {
    struct Clip {
        // A clip that failed stays in the map with false here, so later requests do not go to the
        // disk again.
        bool ok = false;
        float length = 0;
        Mix_Chunk* chunk = nullptr;  // real device only
        std::string path;            // compressed clips: decoded on first play, not at preload
        // Resampled copies per pitch (hundredths), with the sample buffers they point into. A copy
        // lives while a voice plays it: nearly every play has a pitch of its own, and keeping them
        // all would hold a copy of the clip per hundredth of pitch.
        std::map<int, Mix_Chunk*> pitched;
        // These must outlive the chunks of the same key, because the mixer reads straight from
        // them.
        std::map<int, std::vector<Uint8>> buffers;
    };
    struct Voice {
        VoiceInfo info;
        // Stays -1 without a device; such a voice is timed by endsAt alone.
        int channel = -1;
        // Compared with the chunk the channel holds, to notice that the channel has moved on to
        // another sound. It also marks a pitched copy as in use.
        Mix_Chunk* chunk = nullptr;
        double endsAt = 0;  // real time; loops never end
    };
    std::map<std::string, Clip, std::less<>> clips;
    std::map<std::string, Mix_Music*, std::less<>> musics;
    std::vector<Voice> voices;
    bool musicOn = false;
    VoiceInfo music;
    double musicEndsAt = 0;
    float musicVolume = 1;
    // Raised before use, so the first id is 1 and 0 is free to mean no sound. Voices and music
    // draw from the same counter, so ids follow starting order across both.
    VoiceId nextId = 0;
    int channels = 32;
    // Overwritten with what the device really opened with; sample sizes, lengths and resampling
    // depend on them.
    int freq = 44100, chans = 2;
    Uint16 format = AUDIO_S16SYS;
    std::set<std::string, std::less<>> warned;

    size_t pitchedCopies = 0;

    // Frees each pitched copy that no listed voice points to. Callers must take a voice off the
    // list first, or its copy still counts as playing.
    void ReleaseIdlePitched() {
        if (pitchedCopies == 0) return;
        for (auto& [name, c] : clips)
            for (auto it = c.pitched.begin(); it != c.pitched.end();) {
                const bool playing = std::any_of(voices.begin(), voices.end(),
                                                 [&](const Voice& v) { return v.chunk == it->second; });
                if (playing) {
                    ++it;
                    continue;
                }
                // The chunk goes before its buffer, since it points into that memory.
                if (it->second) Mix_FreeChunk(it->second);
                c.buffers.erase(it->first);
                it = c.pitched.erase(it);
                --pitchedCopies;
            }
    }

    void WarnOnce(const std::string& key, const std::string& text) {
        if (warned.insert(key).second) Log::Error("{}", text);
    }

    // Samples of the device format, linearly resampled to play `pitch` times faster.
    Mix_Chunk* Pitched(Clip& c, float pitch) {
        // Pitch is rounded to hundredths so that near-equal pitches share a copy: 1.234 gives key
        // 123 and plays at 1.23. Key 100 is the clip itself. Play clamps pitch to at least 0.05,
        // which keeps the key at 5 or more and the rate above zero.
        int key = static_cast<int>(std::lround(pitch * 100));
        if (key == 100 || !c.chunk) return c.chunk;
        if (auto it = c.pitched.find(key); it != c.pitched.end()) return it->second;
        const int bytes = SDL_AUDIO_BITSIZE(format) / 8;
        const bool f32 = SDL_AUDIO_ISFLOAT(format) && bytes == 4;
        const bool s16 = !SDL_AUDIO_ISFLOAT(format) && SDL_AUDIO_ISSIGNED(format) && bytes == 2;
        if (!f32 && !s16) {
            WarnOnce("pitchformat",
                     "Pitch is not supported for this audio device format; playing at pitch 1");
            return c.chunk;
        }
        const size_t frameBytes = static_cast<size_t>(bytes) * chans;
        const size_t inFrames = c.chunk->alen / frameBytes;
        const double rate = key / 100.0;
        // One second at 44100 Hz and pitch 2 becomes 22050 frames. A very short clip still gets
        // one frame.
        const size_t outFrames = std::max<size_t>(1, static_cast<size_t>(inFrames / rate));
        std::vector<Uint8>& out = c.buffers[key];
        out.assign(outFrames * frameBytes, 0);
        auto sample = [&](size_t frame, int ch) -> float {
            // Interpolation reads one frame ahead, so past the end the last frame is repeated.
            frame = std::min(frame, inFrames ? inFrames - 1 : 0);
            const Uint8* p = c.chunk->abuf + frame * frameBytes + ch * bytes;
            if (f32) {
                float v;
                std::memcpy(&v, p, 4);
                return v;
            }
            Sint16 v;
            std::memcpy(&v, p, 2);
            return v;
        };
        for (size_t i = 0; i < outFrames; ++i) {
            // At rate 1.5, output frame 1 falls at source position 1.5, so it is half of frame 1
            // and half of frame 2.
            double src = i * rate;
            size_t i0 = static_cast<size_t>(src);
            float k = static_cast<float>(src - i0);
            for (int ch = 0; ch < chans; ++ch) {
                float v = sample(i0, ch) * (1 - k) + sample(i0 + 1, ch) * k;
                Uint8* dst = out.data() + i * frameBytes + ch * bytes;
                if (f32) {
                    std::memcpy(dst, &v, 4);
                } else {
                    Sint16 s = static_cast<Sint16>(std::clamp(std::lround(v), -32768L, 32767L));
                    std::memcpy(dst, &s, 2);
                }
            }
        }
        // Mix_QuickLoad_RAW wraps the samples without copying them, so the buffer must not be
        // resized while the chunk exists.
        Mix_Chunk* pc = Mix_QuickLoad_RAW(out.data(), static_cast<Uint32>(out.size()));
        c.pitched[key] = pc;
        ++pitchedCopies;
        return pc ? pc : c.chunk;
    }
};

AudioSystem::AudioSystem(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>()) {
    // The hook captures this object, so the destructor has to remove it before anything else goes.
    hook_ = engine_.AddHook(Phase::EndOfFrame, 0, [this](float) { Update(); });
}

AudioSystem::~AudioSystem() {
    engine_.RemoveHook(hook_);
    if (!open_ || null_) return;
    // Playback stops before any chunk is freed, because the mixer's audio thread may still be
    // reading it. Chunks and music are then freed while the mixer is still open.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& [k, c] : impl_->clips) {
        for (auto& [p, chunk] : c.pitched)
            if (chunk) Mix_FreeChunk(chunk);
        if (c.chunk) Mix_FreeChunk(c.chunk);
    }
    for (auto& [k, m] : impl_->musics)
        if (m) Mix_FreeMusic(m);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioSystem::Open(AudioOptions o) {
    if (open_) return;
    open_ = true;
    // Assumed until the very end of a successful opening, so each early return below leaves the
    // system in its silent, clock-driven mode. A failed opening is not tried again, as open_ is
    // already set.
    null_ = true;
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (o.nullDevice || (o.dummyDriverIsNull && driver && std::string_view(driver) == "dummy")) {
        Log::Info("Audio: null device");
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warn("Audio: no device ({}); sounds are tracked but not heard", SDL_GetError());
        return;
    }
    if (Mix_OpenAudio(o.frequency, MIX_DEFAULT_FORMAT, o.channels, o.chunkSize) != 0) {
        Log::Warn("Audio: cannot open the device ({}); sounds are tracked but not heard", Mix_GetError());
        // Not SDL_QuitSubSystem here: it waits on SDL's device-watching thread (up to a tenth of a
        // second) in the middle of start-up. The subsystem stays up, idle, until SDL_Quit.
        return;
    }
    Mix_Init(MIX_INIT_OGG);
    int freq = 0, chans = 0;
    Uint16 fmt = 0;
    // The device may not grant the requested rate, format or channel count, so the actual ones are
    // read back.
    Mix_QuerySpec(&freq, &fmt, &chans);
    impl_->freq = freq;
    impl_->chans = chans;
    impl_->format = fmt;
    impl_->channels = Mix_AllocateChannels(32);
    null_ = false;
    Log::Info("Audio: {} Hz, {} channels", freq, chans);
}

bool AudioSystem::isNullDevice() {
    Open();
    return null_;
}

// For a relative "a.wav" the order is a.wav then a.ogg in the build directory, then the same two
// in the content directory. If none exists the build path comes back anyway, which gives the
// failure message something to show. Existence checks use the error_code form so that they do not
// throw.
std::string AudioSystem::Resolve(std::string_view clip) const {
    namespace fs = std::filesystem;
    fs::path p{std::string(clip)};
    if (p.is_absolute()) return p.string();
    for (const fs::path& base : {Paths::BuildContentDir(), Paths::ContentDir()}) {
        fs::path full = base / p;
        std::error_code ec;
        if (fs::exists(full, ec)) return full.string();
        // Music and long sounds are built as Ogg Vorbis: "x.wav" is found as "x.ogg".
        if (Lower(full.extension().string()) == ".wav") {
            full.replace_extension(".ogg");
            if (fs::exists(full, ec)) return full.string();
        }
    }
    return (Paths::BuildContentDir() / p).string();
}

// Loads a clip once and remembers the outcome under the requested name. What is loaded depends on
// the mode: a header only for compressed files, full samples for WAV on a real device, and just
// the length without a device.
bool AudioSystem::Preload(std::string_view name) {
    Open();
    if (name.empty()) return false;
    auto& clips = impl_->clips;
    if (auto it = clips.find(name); it != clips.end()) return it->second.ok;
    Impl::Clip c;
    std::string path = Resolve(name);
    const bool compressed = Lower(std::filesystem::path(path).extension().string()) != ".wav";
    if (!null_ && compressed) {
        // Decoding music and long sounds at preload would hold up start-up; only the length is
        // read now (the stream decoder reads headers), the samples on first play.
        if (std::filesystem::exists(path)) {
            if (Mix_Music* m = Mix_LoadMUS(path.c_str())) {
                c.length = static_cast<float>(std::max(0.0, Mix_MusicDuration(m)));
                Mix_FreeMusic(m);
                c.path = path;
                c.ok = true;
            }
        }
    } else if (!null_) {
        c.chunk = Mix_LoadWAV(path.c_str());
        if (c.chunk) {
            const int bytes = SDL_AUDIO_BITSIZE(impl_->format) / 8;
            // Mix_LoadWAV has converted the samples to the device's format, so the device's
            // figures apply. At 44100 Hz, stereo, 2 bytes a sample, 176400 bytes make one second.
            c.length =
                static_cast<float>(c.chunk->alen) / static_cast<float>(impl_->freq * impl_->chans * bytes);
            c.ok = true;
        }
    } else {
        // No mixer to decode into: read the header for the length. WAV through SDL;
        // other formats through the music decoder, which needs no device.
        SDL_AudioSpec spec;
        Uint8* buf = nullptr;
        Uint32 len = 0;
        std::string ext = Lower(std::filesystem::path(path).extension().string());
        if (ext == ".wav" && SDL_LoadWAV(path.c_str(), &spec, &buf, &len)) {
            // No conversion took place here, so the length comes from the file's own format and
            // not the device's.
            int bytes = SDL_AUDIO_BITSIZE(spec.format) / 8;
            c.length =
                static_cast<float>(len) / static_cast<float>(spec.freq * spec.channels * std::max(1, bytes));
            c.ok = true;
            SDL_FreeWAV(buf);
        } else if (ext != ".wav" && std::filesystem::exists(path)) {
            if (Mix_Music* m = Mix_LoadMUS(path.c_str())) {
                c.length = static_cast<float>(std::max(0.0, Mix_MusicDuration(m)));
                Mix_FreeMusic(m);
            }
            // Existing is enough here. If the duration cannot be read the length stays 0, and a
            // voice that does not loop ends at the next Refresh.
            c.ok = true;
        }
    }
    if (!c.ok)
        impl_->WarnOnce("clip:" + std::string(name),
                        "Audio clip '" + std::string(name) + "' cannot be loaded (" + path + ")");
    bool ok = c.ok;
    clips.emplace(std::string(name), std::move(c));
    return ok;
}

float AudioSystem::Length(std::string_view name) {
    if (!Preload(name)) return 0;
    // The lookup cannot miss: a successful Preload has left an entry under this name.
    return impl_->clips.find(name)->second.length;
}

// Starts a voice and returns its id, or 0 if the clip cannot be used or no channel is free. The
// voice is listed only once the mixer has accepted it, so a failure leaves no entry behind.
VoiceId AudioSystem::Play(std::string_view name, float volume, float pitch, bool loop) {
    if (!Preload(name)) return 0;
    Impl::Clip& c = impl_->clips.find(name)->second;
    pitch = std::clamp(pitch, 0.05f, 20.0f);
    Impl::Voice v;
    v.info = {++impl_->nextId, std::string(name), volume, pitch, loop, false, engine_.unscaledTime()};
    // A 3 second clip at pitch 2 ends 1.5 seconds after its start. Refresh uses this only when
    // there is no channel to ask.
    v.endsAt = v.info.startedAt + c.length / pitch;
    if (!null_) {
        // The first play of a compressed clip decodes it whole, and the chunk then stays for later
        // plays. On failure the path is cleared, so the decoding is not attempted on each play.
        if (!c.chunk && !c.path.empty()) {
            c.chunk = Mix_LoadWAV(c.path.c_str());
            if (!c.chunk) {
                impl_->WarnOnce("clip:" + std::string(name),
                                "Audio clip '" + std::string(name) + "' cannot be decoded (" + c.path + ")");
                c.path.clear();
            }
        }
        if (!c.chunk) return 0;
        Mix_Chunk* chunk = impl_->Pitched(c, pitch);
        // For channels the loop count means extra repeats: 0 plays once, -1 repeats without end.
        int ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        // More channels are allocated only after a failed start, then the start is tried once
        // more.
        if (ch < 0 && impl_->channels < kMaxChannels) {
            impl_->channels = Mix_AllocateChannels(std::min(kMaxChannels, impl_->channels * 2));
            ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        }
        if (ch < 0) {
            impl_->WarnOnce("voices", "Audio: every voice is busy; a sound was dropped");
            return 0;
        }
        // The channel may have been another voice's a moment ago.
        std::erase_if(impl_->voices, [ch](const Impl::Voice& o) { return o.channel == ch; });
        // The mixer gets the product with the master volume, while the voice keeps its own, so a
        // later change of master can be worked out afresh.
        Mix_Volume(ch, ToMixVolume(volume * master_));
        v.channel = ch;
        v.chunk = chunk;
    }
    impl_->voices.push_back(std::move(v));
    return impl_->voices.back().info.id;
}

// Halts the channel, drops the voice, then frees its pitched copy if no other voice uses it; that
// order keeps the mixer off freed samples. An unknown or already ended id does nothing.
void AudioSystem::Stop(VoiceId id) {
    auto& vs = impl_->voices;
    for (auto it = vs.begin(); it != vs.end(); ++it)
        if (it->info.id == id) {
            if (!null_ && it->channel >= 0) Mix_HaltChannel(it->channel);
            vs.erase(it);
            impl_->ReleaseIdlePitched();
            return;
        }
}

bool AudioSystem::IsPlaying(VoiceId id) {
    if (id == 0) return false;
    // Without this a sound that ended since the last frame would still be found in the list.
    Refresh();
    for (auto& v : impl_->voices)
        if (v.info.id == id) return true;
    return false;
}

void AudioSystem::SetVolume(VoiceId id, float volume) {
    for (auto& v : impl_->voices)
        if (v.info.id == id) {
            v.info.volume = volume;
            if (!null_ && v.channel >= 0) Mix_Volume(v.channel, ToMixVolume(volume * master_));
        }
}

float AudioSystem::VoiceDuration(VoiceId id) {
    for (auto& v : impl_->voices) {
        if (v.info.id != id) continue;
        // Measures the chunk really playing, which may be a resampled copy, or the plain clip
        // where pitch is unsupported. Without one the planned times are used. For a looping voice
        // both give the length of one pass.
        if (v.chunk) {
            const int bytes = SDL_AUDIO_BITSIZE(impl_->format) / 8;
            return static_cast<float>(v.chunk->alen) / static_cast<float>(impl_->freq * impl_->chans * bytes);
        }
        return static_cast<float>(v.endsAt - v.info.startedAt);
    }
    return 0;
}

// Ends voices only; the music track goes on.
void AudioSystem::StopAll() {
    if (open_ && !null_) Mix_HaltChannel(-1);
    impl_->voices.clear();
    impl_->ReleaseIdlePitched();
}

// Counts decoded clips and their pitched copies. Streamed music is not included.
size_t AudioSystem::HeldSampleBytes() const {
    size_t n = 0;
    for (const auto& [name, c] : impl_->clips) {
        if (c.chunk) n += c.chunk->alen;
        for (const auto& [key, buffer] : c.buffers) n += buffer.size();
    }
    return n;
}

// Replaces the current track, streaming from a handle kept per name. The old track stops before
// the name is looked at, so an empty or unloadable name leaves silence and returns 0.
VoiceId AudioSystem::PlayMusic(std::string_view name, float volume, bool loop, float fade) {
    Open();
    StopMusic();
    if (name.empty()) return 0;
    float length = 0;
    if (null_) {
        if (!Preload(name)) return 0;
        length = impl_->clips.find(name)->second.length;
    } else {
        auto it = impl_->musics.find(name);
        if (it == impl_->musics.end()) {
            std::string path = Resolve(name);
            Mix_Music* m = Mix_LoadMUS(path.c_str());
            if (!m)
                impl_->WarnOnce("clip:" + std::string(name),
                                "Audio clip '" + std::string(name) + "' cannot be loaded (" + path + ")");
            // A null handle is stored too, so a track that failed is not loaded again.
            it = impl_->musics.emplace(std::string(name), m).first;
        }
        if (!it->second) return 0;
        length = static_cast<float>(std::max(0.0, Mix_MusicDuration(it->second)));
        Mix_VolumeMusic(ToMixVolume(volume * master_));
        // Music counts plays rather than repeats, so once is 1 here where a channel takes 0.
        int loops = loop ? -1 : 1;
        int rc = fade > 0 ? Mix_FadeInMusic(it->second, loops, static_cast<int>(fade * 1000))
                          : Mix_PlayMusic(it->second, loops);
        if (rc != 0) {
            Log::Error("Audio: cannot play music '{}' ({})", name, Mix_GetError());
            return 0;
        }
    }
    // Recorded only after the mixer has accepted the track, so a failed start leaves no music
    // reported.
    impl_->musicOn = true;
    impl_->musicVolume = volume;
    impl_->music = {++impl_->nextId, std::string(name), volume, 1, loop, true, engine_.unscaledTime()};
    impl_->musicEndsAt = impl_->music.startedAt + length;
    return impl_->music.id;
}

VoiceId AudioSystem::CurrentMusicId() {
    Refresh();
    return impl_->musicOn ? impl_->music.id : 0;
}

void AudioSystem::StopMusic(float fade) {
    if (!impl_->musicOn) return;
    // Cleared at once even when a fade is requested: queries report no music while the old track
    // is still fading out.
    impl_->musicOn = false;
    if (open_ && !null_) {
        if (fade > 0)
            Mix_FadeOutMusic(static_cast<int>(fade * 1000));
        else
            Mix_HaltMusic();
    }
}

void AudioSystem::SetMusicVolume(float v) {
    // Kept without the master volume, so SetMasterVolume can multiply it again later.
    impl_->musicVolume = v;
    impl_->music.volume = v;
    if (open_ && !null_) Mix_VolumeMusic(ToMixVolume(v * master_));
}

bool AudioSystem::IsMusicPlaying() {
    Refresh();
    return impl_->musicOn;
}

std::string AudioSystem::CurrentMusic() {
    Refresh();
    return impl_->musicOn ? impl_->music.clip : std::string();
}

void AudioSystem::SetMasterVolume(float v) {
    // Stored even before the device is open; Play and PlayMusic multiply it in when they start a
    // sound.
    master_ = std::clamp(v, 0.0f, 1.0f);
    if (!open_ || null_) return;
    for (auto& voice : impl_->voices)
        if (voice.channel >= 0) Mix_Volume(voice.channel, ToMixVolume(voice.info.volume * master_));
    Mix_VolumeMusic(ToMixVolume(impl_->musicVolume * master_));
}

// Brings the list in line with what is really playing. With a device the mixer is asked, and
// without one the clock decides and loops do not end.
void AudioSystem::Refresh() {
    const double now = engine_.unscaledTime();
    const size_t ended = std::erase_if(impl_->voices, [&](const Impl::Voice& v) {
        // A busy channel is not proof enough: it must still hold this voice's chunk.
        if (!null_ && v.channel >= 0) return !Mix_Playing(v.channel) || Mix_GetChunk(v.channel) != v.chunk;
        // The small slack keeps rounding in the sum of times from holding a voice one frame
        // longer.
        return !v.info.loop && now >= v.endsAt - 1e-9;
    });
    if (ended > 0) impl_->ReleaseIdlePitched();
    if (impl_->musicOn) {
        if (!null_)
            impl_->musicOn = Mix_PlayingMusic() != 0;
        else if (!impl_->music.loop && now >= impl_->musicEndsAt - 1e-9)
            impl_->musicOn = false;
    }
}

void AudioSystem::Update() {
    // Does nothing until a sound has been asked for, so the frame hook does not open the device.
    if (open_) Refresh();
}

std::vector<std::string> AudioSystem::PlayingClips() {
    std::vector<std::string> out;
    for (auto& v : PlayingVoices()) out.push_back(v.clip);
    return out;
}

std::vector<VoiceInfo> AudioSystem::PlayingVoices() {
    Refresh();
    std::vector<VoiceInfo> out;
    for (auto& v : impl_->voices) out.push_back(v.info);
    if (impl_->musicOn) out.push_back(impl_->music);
    // Music was appended last, so sorting by id restores starting order: voices 3 and 7 with music
    // 5 come out as 3, 5, 7.
    std::stable_sort(out.begin(), out.end(),
                     [](const VoiceInfo& a, const VoiceInfo& b) { return a.id < b.id; });
    return out;
}

}  // namespace qm
