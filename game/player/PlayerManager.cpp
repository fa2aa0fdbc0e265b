/*
 * Owns the live inventory record and turns equipment events into changes on it. Init builds that
 * record from the defaults and the stored text, mending both against the catalogues; OnEnable then
 * connects the handlers, which check a payload, call the matching method of Items and leave most
 * of the saving and announcing to it. Handlers that put a payload's text into the record first
 * check that it can be stored. The trajectory, sound and music settings stay outside the record,
 * each under its own key with a cached value.
 */
#include "game/player/PlayerManager.h"

#include <algorithm>
#include <charconv>

#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/core/Data_LoaderController.h"
#include "game/core/EventManager.h"
#include "game/core/GameEvents.h"
#include "game/player/CatalogueLoader.h"
#include "game/player/ContentPath.h"

namespace qm {

using DLC = Data_LoaderController;

qm::PlayerItems PlayerManager::Items;
Signal<> PlayerManager::onSettingsChanged;
// In these three caches -1 stands for "not read yet"; ReadSetting fills them on first use.
int32_t PlayerManager::trajectoryType = -1;
int32_t PlayerManager::_sounds = -1;
int32_t PlayerManager::_music = -1;

namespace {

// Payload numbers arrive boxed, but a text with the number is accepted as well.
std::optional<int> NumberOf(const EventParam& p) {
    if (auto i = p.AsInt()) return i;
    const std::string& s = p.Str();
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be the number: "2" and "-1" pass, while "", " 2", "2a" and a value too
    // large for int give no number.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// The same rule for a piece of text, used for the part of a payload behind "&".
std::optional<int> NumberOf(std::string_view s) {
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

int32_t ReadSetting(int32_t& cache, std::string_view key, int32_t fallback) {
    // The fallback is used only when the key is absent, and it is cached but not written, so the
    // store keeps no entry until the setting is changed.
    if (cache < 0) cache = DLC::HasKey(key) ? DLC::GetInt(key) : fallback;
    return cache;
}

void WriteSetting(int32_t& cache, std::string_view key, int32_t value) {
    // Cache and store come before the signal, so a listener that reads the setting back gets the
    // new value.
    cache = value;
    DLC::SetInt(key, value);
    PlayerManager::onSettingsChanged();
}

// The record every fresh installation starts from when the scene sets none: the file,
// or else the first staff on sale with its own ball.
qm::PlayerItems DefaultRecord(const Catalogues& c) {
    qm::PlayerItems d;
    std::filesystem::path file = ContentDir() / "catalogues" / "default_player.json";
    // A failed read leaves `d` as constructed, so the loop below starts from a clean record. If no
    // staff is published either, the record returned has no staff.
    if (qm::PlayerItems::FromFile(file.string(), d)) return d;
    for (auto& s : c.Staffs.StaffsList) {
        if (!s.isPublished) continue;
        d.StaffID = s.ID;
        d._staffsList = {s.ID};
        d.BallsList = {s.BallID};
        break;
    }
    return d;
}

// Copies an unreadable "PlayerItems" text into the engine's store, beside
// "SaveData.unreadable", never replacing an earlier copy of a different text. Returns
// the key, or empty when it could not be stored.
std::string KeepUnreadableRecord(const std::string& text) {
    PreferenceStore& store = PreferenceStore::Current();
    std::string key(PlayerManager::kUnreadableItemsKey);
    // Stops at the first key that is free or already holds this very text. With a different text
    // under the plain key, this one goes to ".2", then ".3" and so on; the same damaged text met
    // at every start is not copied again.
    for (int n = 2; store.HasKey(key) && store.GetString(key) != text; ++n)
        key = std::string(PlayerManager::kUnreadableItemsKey) + "." + std::to_string(n);
    // When the key exists here, the loop has found an identical copy, so nothing is written and
    // the key is returned.
    if (!store.HasKey(key) && !store.SetString(key, text)) return {};
    return key;
}

// Identifiers enter the record, which is stored in a format where "|" and "&" separate
// entries: one such identifier would make every later save of the record fail.
bool Storable(std::string_view event, std::string_view id) {
    // Handlers call this before they touch Items, so a refused identifier leaves the record as it
    // was.
    if (qm::PlayerItems::StorableID(id)) return true;
    Log::Error("PlayerManager: \"{}\" refused \"{}\": an identifier must not contain '|' or '&'", event, id);
    return false;
}

}  // namespace

int32_t PlayerManager::TrajectoryType() { return ReadSetting(trajectoryType, kTrajectoryKey, 0); }
void PlayerManager::SetTrajectoryType(int32_t value) { WriteSetting(trajectoryType, kTrajectoryKey, value); }
// Sound, like music below, is on until a choice is stored; any stored number other than 0 counts
// as on.
bool PlayerManager::Sounds() { return ReadSetting(_sounds, kSoundsKey, 1) != 0; }
void PlayerManager::SetSounds(bool on) { WriteSetting(_sounds, kSoundsKey, on ? 1 : 0); }
bool PlayerManager::Music() { return ReadSetting(_music, kMusicKey, 1) != 0; }
void PlayerManager::SetMusic(bool on) { WriteSetting(_music, kMusicKey, on ? 1 : 0); }

void PlayerManager::Init() {
    const Catalogues& c = Database ? *Database : AuthoredCatalogues();
    // The read flags must come from the same source as the catalogues. Mend uses them to tell an
    // item that is gone from one that was merely not read.
    const CataloguesRead read = Database ? DatabaseRead : AuthoredCataloguesRead();
    // A record set by the scene is taken as soon as it names a current staff or a staff in the
    // slots; only when both are empty is the default built.
    if (PlayerItems.StaffID.empty() && PlayerItems._staffsList.empty()) PlayerItems = DefaultRecord(c);
    // The default is mended first because its staff list serves below as the fallback for the
    // stored record.
    for (auto& fix : PlayerItems.Mend(c, {}, read)) Log::Error("PlayerManager: default record: {}", fix);

    // The qm:: is required: inside this class plain PlayerItems names the member with the default
    // record, not the type. The default stands unless a readable stored record replaces it.
    qm::PlayerItems record = PlayerItems;
    if (DLC::HasKey(qm::PlayerItems::kStoreKey)) {
        // Read into a separate record, so members missing from the text get their constructed
        // values and not those of the default record.
        qm::PlayerItems stored;
        const std::string text = DLC::GetString(qm::PlayerItems::kStoreKey);
        if (qm::PlayerItems::FromJson(text, stored)) {
            // A save from an older catalogue may name items that are gone: keep the rest.
            for (auto& fix : stored.Mend(c, PlayerItems._staffsList, read))
                Log::Error("PlayerManager: stored \"PlayerItems\": {}", fix);
            record = std::move(stored);
        } else {
            // The next change stores the default record over it: keep the text first.
            const std::string aside = KeepUnreadableRecord(text);
            Log::Error(
                "PlayerManager: stored \"PlayerItems\" cannot be read; {}; starting from the default record",
                aside.empty() ? std::string("it could not be copied aside")
                              : fmt::format("copied it to \"{}\"", aside));
        }
    }
    // Whoever already listens for coin changes keeps listening.
    Signal<> listeners = std::move(Items.onMoneyChanged);
    // This assignment replaces the whole of Items, its signal included, which is why the listeners
    // are moved out before it and put back after. Nothing is saved here: a mended or default
    // record reaches the store with the next change.
    Items = std::move(record);
    Items.onMoneyChanged = std::move(listeners);
    // The member receives a copy; the handlers below change Items alone.
    PlayerItems = Items;
}

void PlayerManager::OnEnable() {
    // Each line here needs its counterpart in OnDisable with the same event, object and method. A
    // new event has to be added in both places.
    EventManager::StartListening(Events::StaffEquipped, this, &PlayerManager::OnStaffEquipped);
    EventManager::StartListening(Events::StaffUnequipped, this, &PlayerManager::OnStaffUnequipped);
    EventManager::StartListening(Events::BallEquipped, this, &PlayerManager::OnBallEquipped);
    EventManager::StartListening(Events::BallUnequipped, this, &PlayerManager::OnBallUnequipped);
    EventManager::StartListening(Events::SelectCurrentBall, this, &PlayerManager::OnSelectCurrentBall);
    EventManager::StartListening(Events::SelectCurrentStaff, this, &PlayerManager::OnSelectCurrentStaff);
    EventManager::StartListening(Events::EquipArmor, this, &PlayerManager::OnEquipArmor);
    EventManager::StartListening(Events::EquipHelmet, this, &PlayerManager::OnEquipHelmet);
    EventManager::StartListening(Events::EquipSkillToSlot, this, &PlayerManager::OnEquipSkillToSlot);
    EventManager::StartListening(Events::UnequipSkillFromSlot, this, &PlayerManager::OnUnequipSkillFromSlot);
    EventManager::StartListening(Events::UnequipSkillByID, this, &PlayerManager::OnUnequipSkillByID);
    EventManager::StartListening(Events::SettingsChangeTrajectory, this,
                                 &PlayerManager::OnSettingsChangeTrajectory);
}

void PlayerManager::OnDisable() {
    EventManager::StopListening(Events::StaffEquipped, this, &PlayerManager::OnStaffEquipped);
    EventManager::StopListening(Events::StaffUnequipped, this, &PlayerManager::OnStaffUnequipped);
    EventManager::StopListening(Events::BallEquipped, this, &PlayerManager::OnBallEquipped);
    EventManager::StopListening(Events::BallUnequipped, this, &PlayerManager::OnBallUnequipped);
    EventManager::StopListening(Events::SelectCurrentBall, this, &PlayerManager::OnSelectCurrentBall);
    EventManager::StopListening(Events::SelectCurrentStaff, this, &PlayerManager::OnSelectCurrentStaff);
    EventManager::StopListening(Events::EquipArmor, this, &PlayerManager::OnEquipArmor);
    EventManager::StopListening(Events::EquipHelmet, this, &PlayerManager::OnEquipHelmet);
    EventManager::StopListening(Events::EquipSkillToSlot, this, &PlayerManager::OnEquipSkillToSlot);
    EventManager::StopListening(Events::UnequipSkillFromSlot, this, &PlayerManager::OnUnequipSkillFromSlot);
    EventManager::StopListening(Events::UnequipSkillByID, this, &PlayerManager::OnUnequipSkillByID);
    EventManager::StopListening(Events::SettingsChangeTrajectory, this,
                                &PlayerManager::OnSettingsChangeTrajectory);
}

void PlayerManager::OnStaffEquipped(const EventParam& p) {
    if (!Storable(Events::StaffEquipped, p.Str())) return;
    Items.AddStaff(p.Str());
    Items.Save();
}

void PlayerManager::OnStaffUnequipped(const EventParam& p) {
    // No Storable check is needed for a removal: the payload is only compared with the entries and
    // never enters the record.
    Items.RemoveStaff(p.Str());
    Items.Save();
}

void PlayerManager::OnBallEquipped(const EventParam& p) {
    if (Storable(Events::BallEquipped, p.Str())) Items.AddBall(p.Str());
}
void PlayerManager::OnBallUnequipped(const EventParam& p) { Items.RemoveBall(p.Str()); }

void PlayerManager::OnSelectCurrentBall(const EventParam& p) {
    const std::string& id = p.Str();
    if (!Storable(Events::SelectCurrentBall, id)) return;
    // The battle's fallback ball is accepted while no ball is equipped.
    bool fallback = Items.BallsList.empty() && id == kFallbackBall;
    // A ball that is not equipped is ignored without a log line or an event. The fallback ball
    // passes only while BallsList is empty; once a ball is equipped it must be in the list like
    // the others.
    if (!fallback && std::find(Items.BallsList.begin(), Items.BallsList.end(), id) == Items.BallsList.end())
        return;
    // Set before the event is sent, so a listener that calls CurrentBallID() gets the new ball.
    Items.SetCurrentBallID(id);
    EventManager::SendEvent(Events::PlayerCurrentBallChanged, id);
    Items.Save();
}

void PlayerManager::OnSelectCurrentStaff(const EventParam& p) {
    const std::string& id = p.Str();
    // Only a staff already in the slots can be selected, so no new text enters the record and
    // Storable is not asked.
    if (std::find(Items._staffsList.begin(), Items._staffsList.end(), id) == Items._staffsList.end()) return;
    // CurrentBallID notices the changed StaffID at its next read and takes the new staff's ball.
    // Selecting the staff already held keeps the ball chosen by hand.
    Items.StaffID = id;
    EventManager::SendEvent(Events::PlayerStaffsChanged);
    Items.Save();
}

void PlayerManager::OnEquipArmor(const EventParam& p) {
    const std::string& payload = p.Str();
    // The payload is the set, "&" and the place number: "iron&2" puts "iron" on the arms. The
    // split is at the first "&", so in "a&b&2" the rest is "b&2", which is no number, and the
    // armour stays as it is.
    auto amp = payload.find('&');
    if (amp != std::string::npos) {
        if (!Storable(Events::EquipArmor, payload.substr(0, amp))) return;
        std::optional<int> t = NumberOf(std::string_view(payload).substr(amp + 1));
        // Slot returns null for a number outside 0..3, so such a place is passed over just like a
        // missing number.
        if (std::string* slot = t ? Items.ArmorWeared.Slot(*t) : nullptr) *slot = payload.substr(0, amp);
    } else {
        Log::Error("PlayerManager: \"EquipArmor\" payload \"{}\" has no part number", payload);
    }
    Items.Save();
    EventManager::SendEvent(Events::PlayerArmorEquipped);
}

void PlayerManager::OnEquipHelmet(const EventParam& p) {
    if (!Storable(Events::EquipHelmet, p.Str())) return;
    Items.ArmorWeared.HeadSetID = p.Str();
    // Armour has no method of its own in PlayerItems, so this handler and OnEquipArmor save and
    // announce themselves, and here the save comes before the event.
    Items.Save();
    EventManager::SendEvent(Events::PlayerArmorEquipped);
}

void PlayerManager::OnEquipSkillToSlot(const EventParam& p) {
    const std::string& payload = p.Str();
    auto amp = payload.find('&');
    // Same form as for armour: "fire&1" asks for "fire" in slot 1. The conditional keeps substr
    // from being called with npos + 1, which wraps to 0 and would parse the whole payload.
    std::optional<int> slot =
        amp == std::string::npos ? std::nullopt : NumberOf(std::string_view(payload).substr(amp + 1));
    if (!slot) {
        Log::Error("PlayerManager: \"EquipSkillToSlot\" payload \"{}\" has no slot number", payload);
        return;
    }
    if (!Storable(Events::EquipSkillToSlot, payload.substr(0, amp))) return;
    // The range of the slot is left to AddSkill, which logs and refuses a number outside 0..3.
    Items.AddSkill(*slot, payload.substr(0, amp));
}

void PlayerManager::OnUnequipSkillFromSlot(const EventParam& p) {
    // Takes a boxed 2 as well as the text "2"; RemoveSkill checks the range.
    if (auto slot = NumberOf(p))
        Items.RemoveSkill(*slot);
    else
        Log::Error("PlayerManager: \"UnequipSkillFromSlot\" needs a slot number, got {}", p.Describe());
}

void PlayerManager::OnUnequipSkillByID(const EventParam& p) { Items.RemoveSkillID(p.Str()); }

void PlayerManager::OnSettingsChangeTrajectory(const EventParam& p) {
    // The number is passed on without a range check and stored under its own key, so Items and its
    // save are not involved.
    if (auto t = NumberOf(p))
        SetTrajectoryType(*t);
    else
        Log::Error("PlayerManager: \"SettingsChangeTrajectory\" needs a number, got {}", p.Describe());
}

void PlayerManager::ResetForTests() {
    // Covers the static state of this class, so a new static cache must be reset here too or its
    // value carries over into the next test. The store is not cleared: with the caches back at -1,
    // the next read asks it again.
    Items = qm::PlayerItems();
    onSettingsChanged.DisconnectAll();
    trajectoryType = _sounds = _music = -1;
}

}  // namespace qm
