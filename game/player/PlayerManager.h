#pragma once
// Owns the player record and the three player settings. Equipment changes reach the
// record only through the bus events handled here.
#include <cstdint>
#include <string_view>

#include "engine/core/Signal.h"
#include "game/core/Manager.h"
#include "game/player/PlayerItems.h"

namespace qm {

class EventParam;
struct Catalogues;

class PlayerManager : public Manager {
public:
    QM_COMPONENT(PlayerManager)
    static constexpr std::string_view kTrajectoryKey = "SettingsTrajectory";
    static constexpr std::string_view kSoundsKey = "SettingsSounds";
    static constexpr std::string_view kMusicKey = "SettingsMusic";
    /// Engine store key where a stored "PlayerItems" that cannot be read is kept.
    static constexpr std::string_view kUnreadableItemsKey = "PlayerItems.unreadable";
    /// The ball of a battle with no ball equipped.
    static constexpr std::string_view kFallbackBall = "frbl";

    /// The live player record, set by Init.
    static qm::PlayerItems Items;
    /// The record of a fresh installation. Left empty, Init reads
    /// content/catalogues/default_player.json.
    qm::PlayerItems PlayerItems;
    /// Catalogues a stored record is checked against; null means the authored ones.
    const Catalogues* Database = nullptr;
    /// How completely `Database` was read; items of a catalogue not read in full are kept.
    CataloguesRead DatabaseRead;

    static Signal<> onSettingsChanged;
    static int32_t trajectoryType;
    static int32_t _sounds;
    static int32_t _music;

    /// 0 no aiming aid, 1 predicted points, 2 straight line.
    static int32_t TrajectoryType();
    static void SetTrajectoryType(int32_t value);
    static bool Sounds();
    static void SetSounds(bool on);
    static bool Music();
    static void SetMusic(bool on);

    void Init() override;
    void OnEnable() override;
    void OnDisable() override;

    /// Clears the record and the setting caches, as at process start.
    static void ResetForTests();

private:
    void OnStaffEquipped(const EventParam& p);
    void OnStaffUnequipped(const EventParam& p);
    void OnBallEquipped(const EventParam& p);
    void OnBallUnequipped(const EventParam& p);
    void OnSelectCurrentBall(const EventParam& p);
    void OnSelectCurrentStaff(const EventParam& p);
    void OnEquipArmor(const EventParam& p);
    void OnEquipHelmet(const EventParam& p);
    void OnEquipSkillToSlot(const EventParam& p);
    void OnUnequipSkillFromSlot(const EventParam& p);
    void OnUnequipSkillByID(const EventParam& p);
    void OnSettingsChangeTrajectory(const EventParam& p);
};

}  // namespace qm
