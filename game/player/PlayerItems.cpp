/*
 * Edits the inventory record in memory and writes it out whole: the equipment methods change a
 * slot list, send an event, then go through Save and ToJson. On the way back, FromJson or FromFile
 * fills a record and Mend then fits it to the catalogues, so Mend belongs between reading a record
 * and using it. Coins take a separate path, with a cached count and a key of their own. The
 * selected ball is worked out lazily, by comparing StaffID with the staff the last selection was
 * made for.
 */
#include "game/player/PlayerItems.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/core/JsonRecord.h"
#include "engine/core/Log.h"
#include "game/core/Data_LoaderController.h"
#include "game/core/EventManager.h"
#include "game/core/GameEvents.h"
#include "game/player/OwnershipManagers.h"

namespace qm {

QM_JSON_RECORD(ArmorItem, HeadSetID, BodySetID, ArmsSetID, LegsSetID)
QM_JSON_RECORD(PlayerItems, StaffID, _staffsList, ArmorWeared, _skillsEquipped, BallsList)

std::string* ArmorItem::Slot(int type) {
    // The numbers must stay in step with ArmorSetType, because Mend uses one index both for this
    // lookup and for the catalogue piece.
    switch (type) {
        case 0:
            return &HeadSetID;
        case 1:
            return &BodySetID;
        case 2:
            return &ArmsSetID;
        case 3:
            return &LegsSetID;
        default:
            return nullptr;
    }
}
// Casting const away does no harm here: the other overload only takes an address, and the result
// becomes a pointer to const again on return.
const std::string* ArmorItem::Slot(int type) const { return const_cast<ArmorItem*>(this)->Slot(type); }

namespace {
// The slot rule of staffs and balls: a full row gives up its third place.
void PutInSlots(std::vector<std::string>& list, const std::string& id, size_t slots) {
    // With three slots, adding "d" to a, b, c gives a, b, d, while adding it to a, b gives a, b, d
    // by appending. `slots` must be at least 1, or the index below it would wrap.
    if (list.size() >= slots)
        list[slots - 1] = id;
    else
        list.push_back(id);
}
}  // namespace

int32_t PlayerItems::Money() {
    // A negative _money means "not read yet". Whatever is cached here or in SetMoney is 0 or more,
    // so the store is asked once and a bad stored count is logged once.
    if (_money < 0) {
        const int32_t stored = Data_LoaderController::GetInt(kMoneyKey);
        if (stored < 0) Log::Error("PlayerItems: stored \"Money\" is {}; read as 0", stored);
        _money = std::max(stored, 0);
    }
    return _money;
}

// With 100 coins, a delta of -250 sums to -150 and stores 0. Cutting delta to 2^32 either way
// never changes the result, since that span is wider than the whole range of coins and the sum
// saturates all the same.
void PlayerItems::AddMoney(int64_t delta) {
    // Both terms fit in 33 bits after the clamp, so the sum cannot overflow.
    constexpr int64_t kSpan = int64_t{1} << 32;
    const int64_t sum = static_cast<int64_t>(Money()) + std::clamp(delta, -kSpan, kSpan);
    SetMoney(static_cast<int32_t>(std::clamp<int64_t>(sum, 0, INT32_MAX)));
}

void PlayerItems::SetMoney(int32_t value) {
    if (value < 0) {
        Log::Error("PlayerItems: refused a coin count of {}; stored 0", value);
        value = 0;
    }
    // Cache and store are both updated before the signal, so a listener that calls Money() sees
    // the new count. The signal is raised even when the count stays the same.
    _money = value;
    Data_LoaderController::SetInt(kMoneyKey, value);
    onMoneyChanged();
}

const std::string& PlayerItems::CurrentBallID() {
    // _currentStaffID names the staff that _currentBallID was chosen for. A new record has it
    // empty, so the first read with a staff set looks up that staff's ball; later reads return the
    // cached ball until StaffID changes.
    if (_currentStaffID != StaffID) {
        if (StaffItem* staff = StaffsManager::GetStaffByID(StaffID)) {
            _currentBallID = staff->BallID;
        } else {
            // Only a save from an older catalogue gets here (Mend normally catches it):
            // keep the game shooting with the battle screen's fallback ball.
            Log::Error("PlayerItems: current staff \"{}\" is not in the catalogue; using ball \"frbl\"",
                       StaffID);
            _currentBallID = "frbl";
        }
        // Set after a failed lookup too, so the error is logged once per change of staff and not
        // at every read.
        _currentStaffID = StaffID;
    }
    return _currentBallID;
}

// Accepts any ID as it is; PlayerManager checks that the ball is equipped before calling.
void PlayerItems::SetCurrentBallID(std::string id) {
    // Tie the selection to the staff held now; otherwise a selection made before the
    // first read would be replaced by the staff's own ball at that read.
    _currentStaffID = StaffID;
    _currentBallID = std::move(id);
}

void PlayerItems::AddBall(const std::string& ballID) {
    PutInSlots(BallsList, ballID, kBallSlots);
    EventManager::SendEvent(Events::PlayerBallsChanged);
    Save();
}

void PlayerItems::RemoveBall(const std::string& ballID) {
    // Takes out the first match only. An ID that is not in the list changes nothing, but the event
    // and the save still follow.
    if (auto it = std::find(BallsList.begin(), BallsList.end(), ballID); it != BallsList.end())
        BallsList.erase(it);
    EventManager::SendEvent(Events::PlayerBallsChanged);
    Save();
}

void PlayerItems::AddStaff(const std::string& id) {
    // An equipped staff also becomes the current one, so the next CurrentBallID call switches to
    // its ball.
    StaffID = id;
    PutInSlots(_staffsList, id, kStaffSlots);
    EventManager::SendEvent(Events::PlayerStaffsChanged);
    Save();
}

void PlayerItems::RemoveStaff(const std::string& id) {
    if (auto it = std::find(_staffsList.begin(), _staffsList.end(), id); it != _staffsList.end())
        _staffsList.erase(it);
    // Must be tested before back() is used, which is undefined on an empty list. The refill goes
    // through AddStaff, which sets StaffID as well.
    if (_staffsList.empty()) {
        // The mage always holds a staff: refill the slots with the first one on sale.
        auto published = StaffsManager::GetAllStaffs();
        if (!published.empty())
            AddStaff(published.front()->ID);
        else
            Log::Error("PlayerItems: no published staff to refill the emptied staff slots");
    } else {
        // The last remaining staff becomes current, whichever one was removed: with a, b, c in the
        // slots, removing "c" selects "b" and removing "a" selects "c".
        StaffID = _staffsList.back();
    }
    EventManager::SendEvent(Events::PlayerStaffsChanged);
    Save();
}

void PlayerItems::AddSkill(int slot, const std::string& id) {
    // The bound is cast to int so that the comparison is signed; past this check the slot converts
    // to size_t without wrapping.
    if (slot < 0 || slot >= static_cast<int>(kSkillSlots)) {
        Log::Error("PlayerItems: skill slot {} does not exist; \"{}\" not equipped", slot, id);
        return;
    }
    // A record filled from JSON may hold fewer entries than there are slots. Resizing pads it with
    // empty strings, which mean empty slots, and makes the index below valid.
    _skillsEquipped.resize(kSkillSlots);
    _skillsEquipped[static_cast<size_t>(slot)] = id;
    EventManager::SendEvent(Events::RefreshSkills);
    Save();
}

void PlayerItems::RemoveSkill(int slot) {
    if (slot < 0 || slot >= static_cast<int>(kSkillSlots)) {
        Log::Error("PlayerItems: skill slot {} does not exist", slot);
        return;
    }
    _skillsEquipped.resize(kSkillSlots);
    // Cleared and not erased, because the position is the slot number: erasing slot 1 would move
    // the skill of slot 2 into it.
    _skillsEquipped[static_cast<size_t>(slot)].clear();
    EventManager::SendEvent(Events::RefreshSkills);
    Save();
}

void PlayerItems::RemoveSkillID(const std::string& id) {
    // Goes through all the slots without stopping at the first match, so a skill held twice leaves
    // both.
    for (auto& s : _skillsEquipped)
        if (s == id) s.clear();
    EventManager::SendEvent(Events::RefreshSkills);
    Save();
}

void PlayerItems::Save() { Data_LoaderController::SetString(kStoreKey, ToJson()); }

// The qualification is needed: inside the class the plain name finds this member, which hides the
// free function.
std::string PlayerItems::ToJson() const { return ::qm::ToJson(*this); }

bool PlayerItems::FromJson(std::string_view text, PlayerItems& out) {
    return ::qm::FromJson(text, out, kStoreKey);
}

bool PlayerItems::FromFile(const std::string& path, PlayerItems& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Error("PlayerItems: cannot read \"{}\"", path);
        return false;
    }
    // An empty file ends as an empty text, which is not a JSON object, so FromJson returns false
    // and `out` keeps its values.
    std::ostringstream s;
    s << in.rdbuf();
    return FromJson(s.str(), out);
}

bool PlayerItems::StorableID(std::string_view id) { return id.find_first_of("|&") == std::string_view::npos; }

std::vector<std::string> PlayerItems::Mend(const Catalogues& c,
                                           const std::vector<std::string>& fallbackStaffs,
                                           const CataloguesRead& read) {
    std::vector<std::string> fixes;
    // Keeps the order of the list. Unknown items are dropped before slots are counted, so they
    // take no place: with three slots and "x" unknown, a, x, b, c, d becomes a, b, c, and only "d"
    // is reported as not fitting.
    auto keepKnown = [&](std::vector<std::string>& list, size_t slots, const char* what, auto&& known) {
        std::vector<std::string> kept;
        for (auto& id : list) {
            if (!known(id))
                fixes.push_back(fmt::format("{} \"{}\" is not in the catalogue; removed", what, id));
            else if (kept.size() >= slots)
                fixes.push_back(fmt::format("{} \"{}\" does not fit the {} slots; removed", what, id, slots));
            else
                kept.push_back(id);
        }
        list = std::move(kept);
    };
    auto has = [](const auto& list, const std::string& id) {
        return std::any_of(list.begin(), list.end(), [&](const auto& row) { return row.ID == id; });
    };
    // An item a partly read catalogue does not name may well exist: it stays.
    auto staffKnown = [&](const std::string& id) { return !read.Staffs || has(c.Staffs.StaffsList, id); };
    auto ballKnown = [&](const std::string& id) { return !read.Balls || has(c.Balls.FireballsList, id); };

    keepKnown(_staffsList, kStaffSlots, "staff", staffKnown);
    if (_staffsList.empty()) {
        for (auto& id : fallbackStaffs)
            if (staffKnown(id) && _staffsList.size() < kStaffSlots) _staffsList.push_back(id);
        // The emptiness test inside the loop limits this to one staff, and only when no fallback
        // staff was taken.
        for (auto& s : c.Staffs.StaffsList)
            if (_staffsList.empty() && s.isPublished) _staffsList.push_back(s.ID);
        if (!_staffsList.empty())
            fixes.push_back(fmt::format("staff slots were empty; \"{}\" given", _staffsList.front()));
    }
    // Comes after the slots are filled, so that back() is a staff that has already been mended.
    if (!staffKnown(StaffID) && !_staffsList.empty()) {
        fixes.push_back(fmt::format("current staff \"{}\" is not in the catalogue; \"{}\" taken", StaffID,
                                    _staffsList.back()));
        StaffID = _staffsList.back();
    }
    keepKnown(BallsList, kBallSlots, "ball", ballKnown);

    if (_skillsEquipped.size() != kSkillSlots) {
        fixes.push_back(
            fmt::format("{} skill slots instead of {}; fitted", _skillsEquipped.size(), kSkillSlots));
        _skillsEquipped.resize(kSkillSlots);
    }
    // Skills do not go through keepKnown, which closes gaps; an unknown skill is blanked in place
    // so the others keep their slot numbers.
    for (auto& s : _skillsEquipped)
        if (!s.empty() && read.Skills && !has(c.Skills.SkillsList, s)) {
            fixes.push_back(fmt::format("skill \"{}\" is not in the catalogue; slot emptied", s));
            s.clear();
        }

    for (int t = 0; t < 4; ++t) {
        std::string& id = *ArmorWeared.Slot(t);
        // An empty text and "none" both mean nothing worn; this settles on "none" without adding a
        // line to the result.
        if (id.empty()) {
            id = "none";
            continue;
        }
        if (id == "none") continue;
        bool ok = false;
        // Place 0 is looked up among the helmets, the other three among the armour sets.
        if (t == static_cast<int>(ArmorSetType::HEAD)) {
            ok = !read.Helmets || has(c.Helmets.HelmetsList, id);
        } else if (!read.Armors) {
            ok = true;
        } else {
            // Knowing the set is not enough: it must have a piece for this place. A set without
            // arm armour is taken off the arms but may stay on the body.
            for (auto& set : c.Armors.ArmorSetsList)
                if (set.ID == id) ok = set.Piece(static_cast<ArmorSetType>(t)) != nullptr;
        }
        if (!ok) {
            static constexpr const char* kPlace[] = {"helmet", "body armour", "arm armour", "leg armour"};
            fixes.push_back(fmt::format("{} \"{}\" is not in the catalogue; taken off", kPlace[t], id));
            id = "none";
        }
    }
    return fixes;
}

}  // namespace qm
