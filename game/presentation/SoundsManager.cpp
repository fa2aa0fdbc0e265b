/*
 * Plays named sounds on short-lived objects and keeps one music track in step with the player's
 * setting. LoadTable fills the manager's lists from JSON, and Init copies the sounds into a
 * class-wide map, so rows have to be in place before Init runs. PlaySound looks a name up there,
 * whether called directly or through a connected bus event, and schedules RemoveSound for when the
 * clip's length has passed. Music follows the settings signal: OnSettingsChanged compares the
 * setting with _currendMusic and starts or stops a track when they disagree.
 */
#include "game/presentation/SoundsManager.h"

#include <fmt/format.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/tween/Tween.h"
#include "game/core/EventManager.h"
#include "game/core/ScenesLoadManager.h"
#include "game/player/ContentPath.h"
#include "game/player/PlayerManager.h"

namespace qm {

std::map<std::string, SoundItem, std::less<>> SoundsManager::_sounds;
// Playing sounds by play key, not by sound name, so several plays of one sound can overlap.
std::map<std::string, Ref<GameObject>, std::less<>> SoundsManager::_currentSounds;
// Shared by all managers and kept across scene loads, which is why Init creates it only when it is
// empty.
Ref<GameObject> SoundsManager::SoundsHolder;
Ref<SoundsManager> SoundsManager::instance;

namespace {
// Engine time at which the current scene was loaded, for the play keys.
double g_sceneLoadedAt = 0;

// Sounds draw from a stream of their own, so what is heard never shifts the battle's random numbers.
constexpr uint32_t kSoundSeed = 0x9E3779B9u;
// Must never be zero: the shifts and XORs below would then return zero for ever.
uint32_t g_soundRandom = kSoundSeed;
uint32_t NextSoundRandom() {
    g_soundRandom ^= g_soundRandom << 13;
    g_soundRandom ^= g_soundRandom >> 17;
    g_soundRandom ^= g_soundRandom << 5;
    return g_soundRandom;
}
// lo inclusive, hi exclusive, as Random::Range.
int SoundRange(int lo, int hi) {
    // An empty range returns lo without drawing a number, which also avoids a remainder by zero.
    // SoundRange(0, 3) gives 0, 1 or 2.
    return hi <= lo ? lo : lo + static_cast<int>(NextSoundRandom() % static_cast<uint32_t>(hi - lo));
}
// A repeat of the same sound is never quite the same: up to 5 % up or down.
constexpr float kPitchJitter = 0.05f;
float PitchJitter() { return 1.0f + kPitchJitter * (static_cast<float>(SoundRange(-1000, 1001)) / 1000.0f); }
// Music fades in and out instead of starting or stopping on a step.
constexpr float kMusicFadeSeconds = 0.8f;

constexpr std::size_t kMaxSounds = 1024;
constexpr std::size_t kMaxClipsPerSound = 32;
constexpr std::size_t kMaxEventsPerSound = 32;
constexpr std::size_t kMaxMusicTracks = 64;

// A list of non-empty texts; `paths` lists must name files inside the content folder.
std::vector<std::string> Strings(JsonFields& f, const char* key, std::size_t max, bool paths) {
    std::vector<std::string> out;
    std::size_t n = 0;
    const nlohmann::ordered_json* list = f.List(key, max, n);
    // A missing list yields an empty result. A faulty element is reported under its position in
    // the file and skipped, while the rest are kept.
    for (std::size_t i = 0; list && i < n; ++i) {
        const auto& v = (*list)[i];
        if (!v.is_string() || v.get<std::string>().empty()) {
            f.Error(fmt::format("{}[{}] must be a non-empty text", key, i));
        } else if (paths && !PathStaysInside(v.get<std::string>())) {
            f.Error(fmt::format("{}[{}] \"{}\" leaves the content folder", key, i, v.get<std::string>()));
        } else {
            out.push_back(v.get<std::string>());
        }
    }
    return out;
}
}  // namespace

std::filesystem::path SoundsManager::DefaultTablePath() { return ContentDir() / "sounds" / "sounds.json"; }

SoundTable ReadSoundTable(std::string_view text, std::string_view where, std::vector<std::string>& problems) {
    SoundTable table;
    std::string error;
    std::optional<nlohmann::ordered_json> parsed = ParseContentJson(text, error);
    if (!parsed || !parsed->is_object()) {
        problems.push_back(fmt::format("{}: {}", where, parsed ? "not a JSON object" : error));
        return table;
    }
    // Set before any field is read: faulty fields add problems but do not make the table
    // unreadable.
    table.readable = true;
    JsonFields f(*parsed, std::string(where), problems);
    std::size_t n = 0;
    const nlohmann::ordered_json* sounds = f.List("Sounds", kMaxSounds, n, true);
    for (std::size_t i = 0; sounds && i < n; ++i) {
        const auto& row = (*sounds)[i];
        std::string rwhere = fmt::format("{}: Sounds[{}]", where, i);
        if (row.is_object() && row.contains("Name") && row["Name"].is_string())
            rwhere += fmt::format(" \"{}\"", row["Name"].get<std::string>());
        // Built before the object check so that the error below already carries the row's prefix.
        JsonFields sf(row, rwhere, problems);
        if (!row.is_object()) {
            sf.Error("an entry must be an object");
            continue;
        }
        SoundItem item;
        if (!sf.Str("Name", item.Name, true, true)) continue;
        if (sf.Str("Audio", item.Audio) && !item.Audio.empty() && !PathStaysInside(item.Audio)) {
            sf.Error(fmt::format("\"Audio\" \"{}\" leaves the content folder", item.Audio));
            // Only the clip is dropped; the entry stays and can still play from RandomAudios.
            item.Audio.clear();
        }
        item.RandomAudios = Strings(sf, "RandomAudios", kMaxClipsPerSound, true);
        item.ConnectedEvents = Strings(sf, "ConnectedEvents", kMaxEventsPerSound, false);
        sf.Float("Volume", item.Volume, 0, 4);
        sf.Float("Pitch", item.Pitch, 0.05, 4);
        sf.Leftovers();
        table.Sounds.push_back(std::move(item));
    }
    table.MusicList = Strings(f, "MusicList", kMaxMusicTracks, true);
    f.Float("MusicVolume", table.MusicVolume, 0, 4);
    f.Leftovers();
    return table;
}

bool SoundsManager::LoadTable(const std::filesystem::path& file) {
    std::vector<std::string> problems;
    std::ifstream f(file, std::ios::binary);
    if (!f) {
        Log::Error("Sound table '{}' cannot be read", file.string());
        return false;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    // Every scene's manager holder reads the same table: parse it once per distinct text.
    struct Parsed {
        std::string where, text;
        SoundTable table;
        std::vector<std::string> problems;
    };
    // Shared by all managers and holds just the last table parsed. The file itself is still read
    // on each call, so an edited text is noticed and parsed again.
    static Parsed last;
    std::string text = std::move(ss).str();
    if (last.where != file.string() || last.text != text || last.text.empty()) {
        last.table = ReadSoundTable(text, file.string(), problems);
        last.problems = std::move(problems);
        last.where = file.string();
        last.text = std::move(text);
    }
    // Problems are stored with the table, so they are logged on a load served from the cache too.
    for (const auto& p : last.problems) Log::Error("Sound table {}", p);
    const SoundTable& table = last.table;
    // Returns before the lists are touched, so an unreadable table leaves the manager's earlier
    // rows and volume in place.
    if (!table.readable) return false;
    // Rows are added behind those already there, while MusicVolume is replaced. As Init keeps the
    // first entry of a name, a row set by the scene beforehand wins over one from the file.
    Sounds.insert(Sounds.end(), table.Sounds.begin(), table.Sounds.end());
    MusicList.insert(MusicList.end(), table.MusicList.begin(), table.MusicList.end());
    MusicVolume = table.MusicVolume;
    return true;
}

void SoundsManager::Init() {
    instance = this;
    Engine& engine = Engine::Current();
    AudioSystem& audio = engine.System<AudioSystem>();
    for (size_t i = 0; i < Sounds.size(); ++i) {
        const SoundItem& item = Sounds[i];
        if (!item.Audio.empty()) audio.Preload(item.Audio);
        for (const auto& clip : item.RandomAudios) audio.Preload(clip);
        // A second entry of one name would be unreachable; the first one stands.
        if (!_sounds.emplace(item.Name, item).second) {
            Log::Warn("Sound '{}' is listed twice; the first entry is used", item.Name);
            continue;
        }
        for (const auto& ev : item.ConnectedEvents) {
            // Copied because item refers into Sounds, while the listener runs long after this
            // loop.
            std::string name = item.Name;
            // The row index is part of the key, so two sounds of this manager tied to one event
            // have different keys.
            EventManager::StartListening(ev, ListenerKey::Tagged(this, i),
                                         EventManager::NoParam([this, name] { PlaySoundByEvent(name); }),
                                         this);
        }
    }
    for (const auto& track : MusicList) audio.Preload(track);

    if (!SoundsHolder) {
        GameObject* holder = engine.CreateObject(std::string(kHolderName));
        DontDestroyOnLoad(holder);
        SoundsHolder = holder;
    }
    // Set by hand for the scene already running; the connection below covers later loads.
    g_sceneLoadedAt = engine.time();
    sceneLoadedConnection_ =
        engine.sceneLoaded.Connect([&engine](Scene&) { g_sceneLoadedAt = engine.time(); });

    settingsConnection_ = PlayerManager::onSettingsChanged.Connect([this] { OnSettingsChanged(); });
    // Applies the stored setting at once, so music can start without waiting for the player to
    // change something.
    OnSettingsChanged();
}

void SoundsManager::OnDestroy() {
    PlayerManager::onSettingsChanged.Disconnect(settingsConnection_);
    if (sceneChangeConnection_) ScenesLoadManager::onSceneChanged.Disconnect(sceneChangeConnection_);
    sceneChangeConnection_ = 0;
    // The engine may already be gone when the manager is destroyed, hence the lookup that can
    // return null.
    if (Engine* e = Engine::CurrentOrNull()) e->sceneLoaded.Disconnect(sceneLoadedConnection_);
    // Another manager's Init may have taken the place since; its reference must not be cleared.
    if (instance.get() == this) instance = nullptr;
}

void SoundsManager::PlaySound(std::string_view name, float pitch) {
    if (name.empty() || !PlayerManager::Sounds()) return;
    auto it = _sounds.find(name);
    // An unknown name is ignored without a log entry.
    if (it == _sounds.end()) return;
    const SoundItem& item = it->second;
    if (!SoundsHolder) return;  // not initialised

    // Any alternatives replace Audio altogether. A single one is taken directly, without using up
    // a random number.
    const std::string* clip = &item.Audio;
    if (item.RandomAudios.size() == 1)
        clip = &item.RandomAudios[0];
    else if (item.RandomAudios.size() > 1)
        clip = &item.RandomAudios[SoundRange(0, static_cast<int>(item.RandomAudios.size()))];

    Engine& engine = Engine::Current();
    // Name, seconds since the scene loaded and a number from -5000 to 4999 together keep
    // overlapping plays apart.
    std::string key = fmt::format("{}{}{}", item.Name, static_cast<float>(engine.time() - g_sceneLoadedAt),
                                  SoundRange(-5000, 5000));
    // An entry whose object is already gone does not block the play; it is overwritten below.
    if (auto found = _currentSounds.find(key); found != _currentSounds.end() && found->second) {
        // The same key twice in one instant: this play is dropped, leaving nothing behind.
        return;
    }
    GameObject* go = SoundsHolder->CreateChild(item.Name);
    _currentSounds[key] = go;

    auto* source = go->AddComponent<AudioSource>();
    source->playOnAwake = false;
    source->clip = *clip;
    source->volume = item.Volume;
    // With a requested pitch of 1 and an item pitch of 1.2, the result lies between 1.14 and 1.26.
    source->pitch = pitch * item.Pitch * PitchJitter();
    // Real time: a paused or slowed game does not hold sounds back.
    float length = engine.System<AudioSystem>().Length(*clip);
    // The callback holds a copy of the key and calls a static method, so it does not depend on the
    // manager that started the sound.
    DOVirtualDelay(
        length, [key] { RemoveSound(key); }, true);
    source->Play();
}

void SoundsManager::PlaySoundByEvent(const std::string& soundName) { PlaySound(soundName, 1); }

void SoundsManager::RemoveSound(const std::string& key) {
    auto it = _currentSounds.find(key);
    // The key may already be gone, for instance after ResetStatics; the late timer then does
    // nothing.
    if (it == _currentSounds.end()) return;
    // The object may have been destroyed elsewhere; the entry is erased all the same.
    if (GameObject* go = it->second.get()) Destroy(go);
    _currentSounds.erase(it);
}

void SoundsManager::PlayMusic() {
    if (MusicList.empty()) {
        Log::Error("There is no music in list!");
        return;
    }
    if (!SoundsHolder) return;
    const std::string& track = MusicList[SoundRange(0, static_cast<int>(MusicList.size()))];
    GameObject* go = SoundsHolder->CreateChild(std::string(kMusicObjectName));
    auto* source = go->AddComponent<AudioSource>();
    source->playOnAwake = false;
    source->music = true;
    source->loop = true;
    source->volume = MusicVolume;
    source->clip = track;
    source->fadeIn = kMusicFadeSeconds;
    source->Play();
    // Marks music as running. PlayMusic does not test this itself, so callers must check it first
    // or a second track would start.
    _currendMusic = go;
}

void SoundsManager::OnSettingsChanged() {
    const bool musicOn = PlayerManager::Music();
    // Runs on any settings change, so it acts only when the setting and the running music
    // disagree; other changes pass through.
    if (musicOn && !_currendMusic) {
        Scene* active = Engine::Current().activeScene();
        if (active && active->name() == "InitScene") {
            // Music starts when the player leaves the start-up scene; one wait is enough.
            if (sceneChangeConnection_) return;
            sceneChangeConnection_ = ScenesLoadManager::onSceneChanged.Connect([this] {
                // Disconnects on the first scene change, and the zeroed id lets a later call wait
                // again.
                ScenesLoadManager::onSceneChanged.Disconnect(sceneChangeConnection_);
                sceneChangeConnection_ = 0;
                // Switched off (or already started) while waiting: nothing to start.
                if (PlayerManager::Music() && !_currendMusic) PlayMusic();
            });
        } else {
            PlayMusic();
        }
    } else if (!musicOn && _currendMusic) {
        // Fading out first: the source then finds the track no longer its own and leaves it to end.
        Engine::Current().System<AudioSystem>().StopMusic(kMusicFadeSeconds);
        if (auto* src = _currendMusic->GetComponent<AudioSource>()) src->Stop();
        Destroy(_currendMusic.get());
        // Cleared so that switching music on again counts as not playing and picks a new track.
        _currendMusic = nullptr;
    }
}

// Drops the references without destroying the objects behind them. Restarting the random stream
// makes the same series of plays draw the same numbers again.
void SoundsManager::ResetStatics() {
    _sounds.clear();
    _currentSounds.clear();
    SoundsHolder = nullptr;
    instance = nullptr;
    g_soundRandom = kSoundSeed;
}

}  // namespace qm
