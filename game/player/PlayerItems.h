#pragma once
// The player's inventory record: the staffs, balls and skills in the slots, the worn
// armour and the coins. One live instance, PlayerManager::Items. Every equipment change
// sends its event and then stores the whole record as JSON under "PlayerItems"; the
// coins live apart, under the integer key "Money".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Signal.h"
#include "game/player/CatalogueItems.h"
#include "game/player/CatalogueLoader.h"

namespace qm {

/// What the mage wears, one identifier per place ("none" when empty), indexed by ArmorSetType.
struct ArmorItem {
    std::string HeadSetID = "none";
    std::string BodySetID = "none";
    std::string ArmsSetID = "none";
    std::string LegsSetID = "none";

    /// The field of a wearable place; null for a number outside 0..3.
    std::string* Slot(int type);
    const std::string* Slot(int type) const;
};

class PlayerItems {
public:
    static constexpr std::string_view kStoreKey = "PlayerItems";
    static constexpr std::string_view kMoneyKey = "Money";
    static constexpr size_t kStaffSlots = 3;
    static constexpr size_t kBallSlots = 3;
    static constexpr size_t kSkillSlots = 4;

    PlayerItems() = default;

    /// Raised after every change of Money.
    Signal<> onMoneyChanged;

    // Stored, in this order.
    std::string StaffID;
    std::vector<std::string> _staffsList;
    ArmorItem ArmorWeared;
    std::vector<std::string> _skillsEquipped = std::vector<std::string>(kSkillSlots);
    std::vector<std::string> BallsList;
    // Not stored.
    std::string _currentBallID;
    std::string _currentStaffID;
    int32_t _money = -1;

    /// Coins, read from "Money" on first use (0 when absent). A stored negative count
    /// reads as 0: coins never go below nothing.
    int32_t Money();
    /// Stores the coins (a negative value as 0) and raises onMoneyChanged. Callers check
    /// affordability before they subtract.
    void SetMoney(int32_t value);
    /// Adds (or with a negative delta takes) coins, saturating at 0 and at the largest
    /// 32-bit count instead of wrapping.
    void AddMoney(int64_t delta);

    const std::vector<std::string>& StaffsList() const { return _staffsList; }
    const std::vector<std::string>& SkillsEquipped() const { return _skillsEquipped; }

    /// The ball selected for launching; after a change of staff, that staff's own ball.
    const std::string& CurrentBallID();
    /// Selects a ball until the current staff changes (not stored).
    void SetCurrentBallID(std::string id);

    void AddBall(const std::string& ballID);
    void RemoveBall(const std::string& ballID);
    void AddStaff(const std::string& id);
    void RemoveStaff(const std::string& id);
    void AddSkill(int slot, const std::string& id);
    void RemoveSkill(int slot);
    void RemoveSkillID(const std::string& id);
    void Save();

    /// The stored form: compact JSON, members in declaration order.
    std::string ToJson() const;
    /// Reads the stored form over a constructed record. False (record untouched) when the
    /// text is not a JSON object; single members of the wrong type keep their values.
    static bool FromJson(std::string_view text, PlayerItems& out);
    /// Reads a record file (the default record of a fresh installation).
    static bool FromFile(const std::string& path, PlayerItems& out);

    /// Fits a record read from an older or damaged save to the catalogues: unknown items
    /// leave their slots, lists are cut to their slot counts, an empty staff list gets
    /// `fallbackStaffs` (else the first published staff). Items of a catalogue that was
    /// not read in full (`read`) are kept: they may exist. Returns one line per change,
    /// naming the item.
    std::vector<std::string> Mend(const Catalogues& catalogues,
                                  const std::vector<std::string>& fallbackStaffs,
                                  const CataloguesRead& read = {});

    /// True when `id` can be stored in the record's save format (no "|" or "&").
    static bool StorableID(std::string_view id);
};

}  // namespace qm
