#pragma once
// Plays the game's short sounds by name and its background music. Each played
// sound gets its own short-lived object under the persistent holder
// "[ALL SOUNDS]", so it finishes even across scene changes. Sounds and music
// obey the player settings.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "game/core/Manager.h"

namespace qm {

/// One entry of the sound table.
struct SoundItem {
    std::string Name;
    /// Clip used when RandomAudios is empty.
    std::string Audio;
    /// Alternatives; one is picked at random per play.
    std::vector<std::string> RandomAudios;
    /// Bus events that play this sound.
    std::vector<std::string> ConnectedEvents;
    float Volume = 1;
    /// Multiplies the pitch a caller asks for.
    float Pitch = 1;
};

/// What a sound table file holds.
struct SoundTable {
    bool readable = false;  ///< the text was a JSON object
    std::vector<SoundItem> Sounds;
    std::vector<std::string> MusicList;
    float MusicVolume = 1;
};

/// Reads a sound table. Faulty fields are reported as "<where>: Sounds[i] \"Name\": ..."
/// and keep their defaults; an entry without a usable name is left out.
SoundTable ReadSoundTable(std::string_view text, std::string_view where, std::vector<std::string>& problems);

class SoundsManager : public Manager {
public:
    QM_COMPONENT(SoundsManager)
    static constexpr std::string_view kHolderName = "[ALL SOUNDS]";
    static constexpr std::string_view kMusicObjectName = "GameMusic";

    /// The sound table and the music tracks, set by the scene (LoadTable fills them from a file).
    std::vector<SoundItem> Sounds;
    std::vector<std::string> MusicList;
    float MusicVolume = 1;

    static std::map<std::string, SoundItem, std::less<>> _sounds;
    static std::map<std::string, Ref<GameObject>, std::less<>> _currentSounds;
    static Ref<GameObject> SoundsHolder;
    static Ref<SoundsManager> instance;
    Ref<GameObject> _currendMusic;

    /// Reads content/sounds/sounds.json (or another table) into Sounds, MusicList and MusicVolume.
    /// False, with a logged reason, when the file cannot be read; what was read stays.
    bool LoadTable(const std::filesystem::path& file);
    static std::filesystem::path DefaultTablePath();

    void Init() override;
    void OnDestroy() override;

    /// Plays the named sound once; callers pass pitch 1.
    static void PlaySound(std::string_view name, float pitch = 1);
    void PlaySoundByEvent(const std::string& soundName);
    /// Stops and removes the playing sound with this key.
    static void RemoveSound(const std::string& key);
    /// Starts a random music track.
    void PlayMusic();

    /// Forgets the class-wide tables and the holder, as at process start.
    static void ResetStatics();

private:
    void OnSettingsChanged();
    int settingsConnection_ = 0;
    int sceneChangeConnection_ = 0;
    int sceneLoadedConnection_ = 0;
};

}  // namespace qm
