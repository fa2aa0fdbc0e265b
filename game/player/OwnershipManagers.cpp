/*
 * Keeps the run-time catalogues of staffs, projectiles, skills and armour, and joins them with
 * what the player's store says is owned. Init copies rows from an assigned database or, without
 * one, from AuthoredCatalogues(), then marks ownership from keys read through
 * Data_LoaderController. While a manager is enabled, purchase events update both the store and the
 * static row, so the two agree without another Init. Lookups hand out pointers into those static
 * lists, which a later Init overwrites. Staffs also reach across to the projectile list for their
 * ball, through a pointer cached in the row.
 */
#include "game/player/OwnershipManagers.h"

#include <charconv>
#include <cstdint>
#include <random>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/Renderer.h"
#include "game/core/Data_LoaderController.h"
#include "game/core/EventManager.h"
#include "game/core/GameEvents.h"
#include "game/player/CatalogueLoader.h"

namespace qm {

using DLC = Data_LoaderController;

StaffsSO StaffsManager::Staffs;
Ref<ProjectilesManager> ProjectilesManager::instance;
std::vector<ProjectileItem> ProjectilesManager::MagicBalls;
std::vector<ProjectileItem> ProjectilesManager::Arrows;
std::vector<ProjectileItem> ProjectilesManager::Spears;
ParticlesPoolManager* ProjectilesManager::particlesPool = nullptr;
// Optional hook that Init runs on the copied rows; the flag is true for magic balls and false for
// arrows and spears.
std::function<void(ProjectilesManager&, ProjectileItem&, bool)> ProjectilesManager::LinkTemplate;
SkillsSO SkillsManager::Skills;
ArmorsSO ArmorManager::Sets;
HelmetsSO ArmorManager::Helms;
// Optional hook that Init runs on a helmet row after its ownership flag is set.
std::function<void(Helmet&)> ArmorManager::ApplyHelmetHealth;

namespace {
// Linear search that returns the first match, so a duplicate ID further down is never reached. The
// pointer leads into the list itself: writes through it change the row, and replacing or growing
// the list can leave it dangling.
template <class T>
T* FirstByID(std::vector<T>& list, std::string_view id) {
    for (auto& row : list)
        if (row.ID == id) return &row;
    return nullptr;
}

// Accepts the text only if the whole of it is a decimal int: "3" gives 3, while "3x", an empty
// string or a value too large for int gives nothing.
std::optional<int> ParseInt(std::string_view s) {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}
}  // namespace

// ---- staffs ----

std::string StaffsManager::BoughtKey(std::string_view id) { return fmt::format("Staff_{}_Bought", id); }

// Ownership is the mere presence of the key; the stored value is not read. Any isBought value
// copied from the source row is overwritten here.
void StaffsManager::Init() {
    Staffs = Database ? *Database : AuthoredCatalogues().Staffs;
    for (auto& s : Staffs.StaffsList) {
        s._ball = nullptr;  // the cache would point into the authored ball list
        s.isBought = DLC::HasKey(BoughtKey(s.ID));
    }
}

void StaffsManager::OnEnable() {
    EventManager::StartListening(Events::StaffBought, this, &StaffsManager::OnStaffBought);
}
void StaffsManager::OnDisable() {
    EventManager::StopListening(Events::StaffBought, this, &StaffsManager::OnStaffBought);
}

// The store is written before the row is looked up, so the purchase is recorded even when the
// catalogue has no such staff.
void StaffsManager::OnStaffBought(const EventParam& p) {
    const std::string& id = p.Str();
    DLC::SetInt(BoughtKey(id), 1);
    if (StaffItem* s = GetStaffByID(id))
        s->isBought = true;
    else
        Log::Error("StaffsManager: bought staff \"{}\" is not in the catalogue", id);
}

// Unlike FirstByID, the search goes on after a match in order to report a duplicate. With two rows
// of the same ID it logs once, stops, and still returns the first; an unknown ID gives null.
StaffItem* StaffsManager::GetStaffByID(std::string_view id) {
    StaffItem* found = nullptr;
    for (auto& s : Staffs.StaffsList) {
        if (s.ID != id) continue;
        if (found) {
            Log::Error("StaffsManager: two staffs have the ID \"{}\"", id);
            break;
        }
        found = &s;
    }
    return found;
}

// Lists published staffs in catalogue order, whether bought or not. The pointers lead into Staffs,
// so they must not be kept across Init or ResetForTests.
std::vector<StaffItem*> StaffsManager::GetAllStaffs() {
    std::vector<StaffItem*> out;
    for (auto& s : Staffs.StaffsList)
        if (s.isPublished) out.push_back(&s);
    return out;
}

void StaffsManager::ResetForTests() { Staffs = {}; }

// Looked up on first use and then cached. A failed lookup leaves the cache null, so the next call
// searches again, which lets a staff be asked before the balls are loaded.
ProjectileItem* StaffItem::Ball() {
    if (!_ball) _ball = ProjectilesManager::GetMagicBallByID(BallID);
    return _ball;
}

// Takes the sprite name from the template's renderer first, then falls back to the row's sprite.
// The first non-empty name is kept, so a template attached after that no longer changes the
// result.
const std::string& StaffItem::Image() {
    if (_image.empty() && Prefab)
        if (auto* r = Prefab->GetComponentInChildren<SpriteRenderer>(true); r && r->sprite.data())
            _image = r->sprite.name();
    // No template yet (tools, tests): the row's own sprite is what the builders draw.
    if (_image.empty()) _image = Sprite;
    return _image;
}

// ---- balls, arrows, spears ----

std::string ProjectilesManager::BoughtKey(std::string_view id) { return fmt::format("Ball_{}_Bought", id); }

// Replaces the three lists, so ball, arrow and spear pointers obtained earlier must be fetched
// again afterwards.
void ProjectilesManager::Init() {
    Catalogues& authored = AuthoredCatalogues();
    MagicBalls = (MagicBallsDatabase ? *MagicBallsDatabase : authored.Balls).FireballsList;
    Arrows = (ArrowsDatabase ? *ArrowsDatabase : authored.Arrows).ArrowsList;
    Spears = (SpearsDatabase ? *SpearsDatabase : authored.Spears).SpearsList;
    // Staff rows cache a ball pointer; it must point into the new list.
    for (auto& s : StaffsManager::Staffs.StaffsList) s._ball = nullptr;
    for (auto& b : MagicBalls) {
        b.isBought = DLC::HasKey(BoughtKey(b.ID));
        // Runs after isBought is set, so the hook sees the stored ownership.
        if (LinkTemplate) LinkTemplate(*this, b, true);
    }
    for (auto* list : {&Arrows, &Spears})
        for (auto& p : *list)
            if (LinkTemplate) LinkTemplate(*this, p, false);
    if (Arrows.empty()) Log::Error("ProjectilesManager: the arrow catalogue is empty");
    if (Spears.empty()) Log::Error("ProjectilesManager: the spear catalogue is empty");
    // Set last, once the lists are filled and the hook has run on their rows.
    instance = this;
}

void ProjectilesManager::OnEnable() {
    EventManager::StartListening(Events::BallBought, this, &ProjectilesManager::OnBallBought);
}
void ProjectilesManager::OnDisable() {
    EventManager::StopListening(Events::BallBought, this, &ProjectilesManager::OnBallBought);
}

void ProjectilesManager::OnBallBought(const EventParam& p) {
    const std::string& id = p.Str();
    DLC::SetInt(BoughtKey(id), 1);
    if (ProjectileItem* b = GetMagicBallByID(id))
        b->isBought = true;
    else
        Log::Error("ProjectilesManager: bought ball \"{}\" is not in the catalogue", id);
}

ProjectileItem* ProjectilesManager::GetMagicBallByID(std::string_view id) {
    return FirstByID(MagicBalls, id);
}

// Draws from the whole ball list, bought or not; null when the list is empty, since there is no
// index to draw.
ProjectileItem* ProjectilesManager::GetRandomMagicBall() {
    if (MagicBalls.empty()) return nullptr;
    if (Engine* e = Engine::CurrentOrNull()) return &MagicBalls[Random::Index(e->rng(), MagicBalls.size())];
    // Used when no engine is running. It is default-seeded and keeps its state between calls, so a
    // run without an engine repeats the same sequence of draws.
    static std::mt19937 fallback;
    return &MagicBalls[Random::Index(fallback, MagicBalls.size())];
}

// The first row of the list serves as the arrow, and likewise for the spear below; null when the
// list is empty.
ProjectileItem* ProjectilesManager::GetArrow() { return Arrows.empty() ? nullptr : &Arrows.front(); }
ProjectileItem* ProjectilesManager::GetSpear() { return Spears.empty() ? nullptr : &Spears.front(); }

// Clears the hook and the pool pointer along with the lists, so nothing set by one test carries
// over into the next Init.
void ProjectilesManager::ResetForTests() {
    instance = nullptr;
    MagicBalls.clear();
    Arrows.clear();
    Spears.clear();
    particlesPool = nullptr;
    LinkTemplate = nullptr;
}

// ---- skills ----

std::string SkillsManager::LevelKey(std::string_view id) { return fmt::format("Skill_{}", id); }

// One key holds both facts: its presence means the skill is bought, its value is the level. A
// stored 0 is therefore an owned skill at level 0, while a missing key leaves the row as the
// catalogue has it.
void SkillsManager::Init() {
    Skills = Database ? *Database : AuthoredCatalogues().Skills;
    for (auto& k : Skills.SkillsList) {
        std::string key = LevelKey(k.ID);
        if (!DLC::HasKey(key)) continue;
        k.Level = DLC::GetInt(key);
        // A stored -2 is logged with its original value and then read as 0; the skill still counts
        // as bought. The store itself is not rewritten here.
        if (k.Level < 0) {
            Log::Error("SkillsManager: stored level {} of skill \"{}\" is below 0; read as 0", k.Level, k.ID);
            k.Level = 0;
        }
        k.isBought = true;
    }
}

void SkillsManager::OnEnable() {
    EventManager::StartListening(Events::BuySkill, this, &SkillsManager::OnBuySkill);
    EventManager::StartListening(Events::UpgradeSkill, this, &SkillsManager::OnUpgradeSkill);
}
void SkillsManager::OnDisable() {
    EventManager::StopListening(Events::BuySkill, this, &SkillsManager::OnBuySkill);
    EventManager::StopListening(Events::UpgradeSkill, this, &SkillsManager::OnUpgradeSkill);
}

void SkillsManager::OnBuySkill(const EventParam& p) {
    const std::string& id = p.Str();
    // Writing level 0 creates the key, and that alone makes the skill owned at the next Init.
    DLC::SetInt(LevelKey(id), 0);
    if (SkillInfo* k = GetSkillByID(id))
        k->isBought = true;
    else
        Log::Error("SkillsManager: bought skill \"{}\" is not in the catalogue", id);
    // Sent after the store and the row are updated, so listeners that read either one see the
    // purchase.
    EventManager::SendEvent(Events::RefreshSkills);
}

// An unknown ID returns before anything is stored, because the new level is computed from the row.
// For a row at level 2, the row and the store both become 3 before the refresh event goes out.
void SkillsManager::OnUpgradeSkill(const EventParam& p) {
    const std::string& id = p.Str();
    SkillInfo* k = GetSkillByID(id);
    if (!k) {
        Log::Error("SkillsManager: upgraded skill \"{}\" is not in the catalogue", id);
        return;
    }
    // A level stored at the top of the range stays there: a wrap would make it negative.
    if (k->Level < INT32_MAX)
        k->Level += 1;
    else
        Log::Error("SkillsManager: skill \"{}\" is at the highest level that can be stored", id);
    DLC::SetInt(LevelKey(id), k->Level);
    EventManager::SendEvent(Events::RefreshSkills);
}

SkillInfo* SkillsManager::GetSkillByID(std::string_view id) { return FirstByID(Skills.SkillsList, id); }

void SkillsManager::ResetForTests() { Skills = {}; }

// ---- armour and helmets ----

std::string ArmorManager::HelmetKey(std::string_view id) { return fmt::format("Helmet_{}_Bought", id); }
std::string ArmorManager::PartKey(std::string_view setID, std::string_view part) {
    return fmt::format("Armor_{}_{}_Bought", setID, part);
}

// The part numbers in the keys are "1" for body, "2" for arms and "3" for legs. They must match
// the numbers OnArmorPartBought handles, or a bought part would not be found again after a
// restart.
void ArmorManager::Init() {
    Catalogues& authored = AuthoredCatalogues();
    Sets = ArmorSets ? *ArmorSets : authored.Armors;
    Helms = Helmets ? *Helmets : authored.Helmets;
    for (auto& h : Helms.HelmetsList) {
        h.isBought = DLC::HasKey(HelmetKey(h.ID));
        if (ApplyHelmetHealth) ApplyHelmetHealth(h);
    }
    for (auto& a : Sets.ArmorSetsList) {
        a.isBodyBought = DLC::HasKey(PartKey(a.ID, "1"));
        a.isArmsBought = DLC::HasKey(PartKey(a.ID, "2"));
        a.isLegsBought = DLC::HasKey(PartKey(a.ID, "3"));
    }
}

void ArmorManager::OnEnable() {
    EventManager::StartListening(Events::ArmorPartBought, this, &ArmorManager::OnArmorPartBought);
    EventManager::StartListening(Events::HelmetBought, this, &ArmorManager::OnHelmetBought);
}
void ArmorManager::OnDisable() {
    EventManager::StopListening(Events::ArmorPartBought, this, &ArmorManager::OnArmorPartBought);
    EventManager::StopListening(Events::HelmetBought, this, &ArmorManager::OnHelmetBought);
}

// The payload is the set ID and the part number joined by '&'. "Iron&2" splits into "Iron" and
// "2", sets isArmsBought on that set and stores the key "Armor_Iron_2_Bought".
void ArmorManager::OnArmorPartBought(const EventParam& p) {
    const std::string& payload = p.Str();
    auto amp = payload.find('&');
    if (amp == std::string::npos) {
        Log::Error("ArmorManager: \"ArmorPartBought\" payload \"{}\" has no part number", payload);
        return;
    }
    std::string setID = payload.substr(0, amp);
    std::string part = payload.substr(amp + 1);
    // The ID "none" stands for no catalogue set: the row lookup and its error are skipped, but the
    // key is still stored below.
    if (setID != "none") {
        ArmorSet* set = GetSetByID(setID);
        // An empty optional compares unequal to 3, 2 and 1, so a part that is not a number sets no
        // flag.
        std::optional<int> t = ParseInt(part);
        if (!set)
            Log::Error("ArmorManager: bought armour set \"{}\" is not in the catalogue", setID);
        else if (t == 3)
            set->isLegsBought = true;
        else if (t == 2)
            set->isArmsBought = true;
        else if (t == 1)
            set->isBodyBought = true;
    }
    DLC::SetInt(PartKey(setID, part), 1);
}

void ArmorManager::OnHelmetBought(const EventParam& p) {
    const std::string& id = p.Str();
    if (Helmet* h = GetHelmetByID(id))
        h->isBought = true;
    else
        Log::Error("ArmorManager: bought helmet \"{}\" is not in the catalogue", id);
    // Stored even when the helmet is not in the catalogue, so the purchase shows up once a later
    // Init finds a row with that ID.
    DLC::SetInt(HelmetKey(id), 1);
}

ArmorSet* ArmorManager::GetSetByID(std::string_view id) { return FirstByID(Sets.ArmorSetsList, id); }
Helmet* ArmorManager::GetHelmetByID(std::string_view id) { return FirstByID(Helms.HelmetsList, id); }

// Drops the helmet hook too, so the next Init runs without it unless it is assigned again.
void ArmorManager::ResetForTests() {
    Sets = {};
    Helms = {};
    ApplyHelmetHealth = nullptr;
}

}  // namespace qm
