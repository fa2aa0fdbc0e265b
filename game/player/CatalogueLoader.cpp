/*
 * Reads the catalogue files into records and gathers faults as lines of text instead of stopping
 * at the first. LoadCatalogues opens each file, walks its rows and reads their fields through Row,
 * which checks types and ranges and reports unknown fields. CheckCatalogues loads the same way and
 * then tests what a single row cannot show: duplicate IDs, links between catalogues, the default
 * player, shop texts, sprites and sounds. AuthoredCatalogues keeps one loaded copy for the game,
 * which lives until ReloadAuthoredCatalogues drops it.
 */
#include "game/player/CatalogueLoader.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "engine/core/Log.h"
#include "game/player/BuffTable.h"
#include "game/player/ContentPath.h"

namespace qm {

using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

// IDs that must exist in the ball and skill catalogues whatever else is authored; CheckCatalogues
// reports each one that is missing.
constexpr std::string_view kRequiredBalls[] = {"frbl", "exbl", "bhbl", "PoisonBall"};
constexpr std::string_view kRequiredSkills[] = {"heal", "vmpr", "time"};
constexpr std::string_view kLocales[] = {"en", "de", "fr", "es", "ru"};
// Shop texts that belong to no catalogue row. ShopKeys adds them with no arguments, so their
// translations must not contain {0}.
constexpr std::string_view kFixedShopKeys[] = {"Uses:",       "Damage:", "s breastplate",
                                               "s shoulders", "s legs",  "Watch"};
// The projectile classes a row may name in "Kind", one list per file, so an arrow row cannot name
// a ball class.
constexpr std::string_view kBallKinds[] = {"SimpleBall", "FireBall", "LightningBall", "BlackHoleBall"};
constexpr std::string_view kArrowKinds[] = {"ArrowSimple"};
constexpr std::string_view kSpearKinds[] = {"SpearSimple"};
constexpr std::string_view kSkillEffects[] = {"PlayerMageController",
                                              "TimeManager",
                                              "AllEnemyHit",
                                              "DummyController",
                                              "FairyProtector",
                                              "ForceShieldAbsorber",
                                              "ForceShieldReflector",
                                              "HealthShieldAbsorber",
                                              "HealthShieldReflector",
                                              "MegaBlackHole",
                                              "MeteorRain"};
// Largest price an author may set; far beyond any sensible goal, it catches a stray digit.
constexpr double kMaxPrice = 1'000'000;

// Compares each element with a string_view, so it serves the constant arrays and spans above as
// well as a vector of strings.
template <class C>
bool Contains(const C& c, std::string_view v) {
    for (auto& x : c)
        if (x == v) return true;
    return false;
}

// Reads the bytes unchanged. An empty file still sets ok and returns an empty text, which the JSON
// parse then refuses, so "cannot be read" is kept for files that do not open.
std::string ReadFile(const fs::path& p, bool& ok) {
    std::ifstream in(p, std::ios::binary);
    ok = static_cast<bool>(in);
    if (!ok) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reads the members of one row, remembering which it has seen so leftovers (typos) can
// be reported, and listing every fault under the row's name.
class Row {
public:
    // Keeps references to the JSON object and the error list, so both must outlive the Row.
    Row(const json& j, std::string where, std::vector<std::string>& errors)
        : j_(j), where_(std::move(where)), errors_(errors) {}

    // Only records the fault. Reading goes on, so one run can list several faults of the same row.
    void Error(std::string_view what) { errors_.push_back(fmt::format("{}: {}", where_, what)); }

    // Marks the name as seen even when it is absent or later found to be of the wrong type, so a
    // field gets one fault and is not reported again as unknown. The pointer leads into the JSON
    // tree and lasts as long as that does; null means absent.
    const json* Member(std::string_view name, bool required) {
        seen_.insert(std::string(name));
        auto it = j_.find(std::string(name));
        if (it == j_.end()) {
            if (required) Error(fmt::format("missing field \"{}\"", name));
            return nullptr;
        }
        return &*it;
    }

    // On a missing field or wrong type, out keeps its old value. An empty text is reported when
    // nonEmpty is set but still stored, which is why callers test the ID for emptiness before
    // keeping an entry.
    void Str(std::string_view name, std::string& out, bool required = true, bool nonEmpty = false) {
        auto* m = Member(name, required);
        if (!m) return;
        if (!m->is_string()) return Error(fmt::format("field \"{}\" must be a text", name));
        out = m->get<std::string>();
        if (nonEmpty && out.empty()) Error(fmt::format("field \"{}\" must not be empty", name));
    }

    // Returns true only when out was written. False covers both an absent optional field and a
    // fault, and the caller's default then stands. Both limits are inclusive.
    bool Num(std::string_view name, double& out, double lo, double hi, bool whole, bool required) {
        auto* m = Member(name, required);
        if (!m) return false;
        if (!m->is_number()) {
            Error(fmt::format("field \"{}\" must be a number", name));
            return false;
        }
        double v = m->get<double>();
        // Tested before the range because a NaN compares false with both limits and would slip
        // through. With whole set, 2.0 passes and 2.5 does not.
        if (!std::isfinite(v) || (whole && v != std::floor(v))) {
            Error(fmt::format("field \"{}\" must be a whole number, not {}", name, v));
            return false;
        }
        if (v < lo || v > hi) {
            Error(fmt::format("field \"{}\" is {}, outside {}..{}", name, v, lo, hi));
            return false;
        }
        out = v;
        return true;
    }
    // The cast is well defined only while lo and hi fit in 32 bits, so keep the limits passed here
    // inside that range.
    void Int(std::string_view name, int32_t& out, double lo, double hi, bool required = true) {
        double v = 0;
        if (Num(name, v, lo, hi, true, required)) out = static_cast<int32_t>(v);
    }
    // The range is checked on the double, before the value is narrowed to float.
    void Float(std::string_view name, float& out, double lo, double hi, bool required = true) {
        double v = 0;
        if (Num(name, v, lo, hi, false, required)) out = static_cast<float>(v);
    }
    void Bool(std::string_view name, bool& out, bool required = true) {
        auto* m = Member(name, required);
        if (!m) return;
        if (!m->is_boolean()) return Error(fmt::format("field \"{}\" must be true or false", name));
        out = m->get<bool>();
    }
    // Run-time fields may appear in a row but must hold their constructed value.
    void RunTimeFlag(std::string_view name) {
        // Leaving the field out or writing false is accepted. A true is refused, and so are values
        // of another type such as 0.
        auto* m = Member(name, false);
        if (m && !(m->is_boolean() && !m->get<bool>()))
            Error(fmt::format("run-time field \"{}\" must be left out or false", name));
    }

    // Call this last: a field is known only once it has been asked for, so one read after this
    // call would be reported as unknown.
    void Leftovers() {
        for (auto it = j_.begin(); it != j_.end(); ++it)
            if (!seen_.count(it.key())) Error(fmt::format("unknown field \"{}\"", it.key()));
    }

private:
    const json& j_;
    std::string where_;
    std::vector<std::string>& errors_;
    std::set<std::string> seen_;
};

// Builds the label that starts the row's error lines, for example catalogues/balls.json:
// FireballsList[0] "frbl". Without a usable ID the index alone identifies the row, and a row that
// is not an object can be labelled too.
std::string RowName(std::string_view file, std::string_view list, size_t i, const json& row) {
    std::string id;
    if (row.is_object()) {
        auto it = row.find("ID");
        if (it != row.end() && it->is_string()) id = it->get<std::string>();
    }
    return id.empty() ? fmt::format("{}: {}[{}]", file, list, i)
                      : fmt::format("{}: {}[{}] \"{}\"", file, list, i, id);
}

// Identifiers travel in payloads joined with "&", the store separates entries with "|",
// and "none" means an empty armour place.
void CheckID(Row& r, const std::string& id) {
    // The separators are looked for anywhere in the ID, while "none" must match as a whole. An
    // offending ID is only reported; the entry itself is still kept.
    if (id.find('&') != std::string::npos) r.Error("ID must not contain \"&\"");
    if (id.find('|') != std::string::npos) r.Error("ID must not contain \"|\"");
    if (id == "none") r.Error("ID \"none\" is reserved for an empty place");
}

// Reads a required list of buffs. A bad buff is reported and skipped while the others are kept, so
// the result may be shorter than the authored list.
std::vector<BuffSpec> ReadBuffs(Row& r, std::string_view field, const std::string& where,
                                std::vector<std::string>& errors) {
    std::vector<BuffSpec> out;
    auto* m = r.Member(field, true);
    if (!m) return out;
    if (!m->is_array()) {
        r.Error(fmt::format("field \"{}\" must be a list", field));
        return out;
    }
    for (size_t i = 0; i < m->size(); ++i) {
        const json& b = (*m)[i];
        std::string bwhere = fmt::format("{} {}[{}]", where, field, i);
        if (!b.is_object()) {
            errors.push_back(bwhere + ": a buff must be an object");
            continue;
        }
        BuffSpec spec;
        auto cls = b.find("Class");
        if (cls == b.end() || !cls->is_string()) {
            errors.push_back(bwhere + ": missing field \"Class\"");
            continue;
        }
        spec.Class = cls->get<std::string>();
        // The class has to be known before the other fields are read, since its table decides
        // which names and ranges are allowed.
        const BuffClassSpec* cs = FindBuffClass(spec.Class);
        if (!cs) {
            errors.push_back(fmt::format("{}: unknown buff class \"{}\"", bwhere, spec.Class));
            continue;
        }
        Row br(b, fmt::format("{} ({})", bwhere, spec.Class), errors);
        // The class was read above; asking again marks it as seen, or Leftovers would call it
        // unknown.
        br.Member("Class", true);
        for (auto& f : cs->fields) {
            double v = f.defaultValue;
            // Only fields the row sets are stored. A HealthStealChanceAndValueBuff row with just
            // "ChancePercent": 20 yields the single pair ChancePercent 20, and ValueAmount is left
            // to the fallback of BuffSpec::Get.
            if (br.Num(f.name, v, f.min, f.max, f.isInt, false))
                spec.Values.emplace_back(std::string(f.name), v);
        }
        br.Leftovers();
        out.push_back(std::move(spec));
    }
    return out;
}

// Parses a file into the caller's root and points rows at the named list inside it, so root must
// stay alive and unchanged while rows is used. On false a fault has been added and rows is not
// set.
bool OpenList(const fs::path& dir, std::string_view file, std::string_view list, json& root,
              const json*& rows, std::vector<std::string>& errors) {
    bool ok = false;
    std::string text = ReadFile(dir / file, ok);
    std::string where = fmt::format("catalogues/{}", file);
    if (!ok) {
        errors.push_back(where + ": cannot be read");
        return false;
    }
    // With exceptions turned off, a syntax error gives a discarded value, which the next test
    // turns into a fault line.
    root = json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        errors.push_back(where + ": not a JSON object");
        return false;
    }
    // An empty list name means the file is one record rather than a list; root is filled and rows
    // is left alone.
    if (list.empty()) return true;
    auto it = root.find(std::string(list));
    if (it == root.end() || !it->is_array()) {
        errors.push_back(fmt::format("{}: missing list \"{}\"", where, list));
        return false;
    }
    rows = &*it;
    return true;
}

// The number of rows in the file's list, or -1 when the file or list cannot be read.
template <class Fn>
long EachRow(const fs::path& dir, std::string_view file, std::string_view list,
             std::vector<std::string>& errors, Fn&& fn) {
    // The JSON tree dies when this function returns, so the callback must copy what it wants to
    // keep.
    json root;
    const json* rows = nullptr;
    if (!OpenList(dir, file, list, root, rows, errors)) return -1;
    std::string where = fmt::format("catalogues/{}", file);
    // The list must be the only member at the top of the file; a misspelt or extra member is
    // reported here.
    for (auto it = root.begin(); it != root.end(); ++it)
        if (it.key() != list) errors.push_back(fmt::format("{}: unknown member \"{}\"", where, it.key()));
    for (size_t i = 0; i < rows->size(); ++i) {
        const json& row = (*rows)[i];
        std::string name = RowName(where, list, i, row);
        // Skipped for reading but still counted in the result, so a list with such a row does not
        // pass ReadInFull.
        if (!row.is_object()) {
            errors.push_back(name + ": an entry must be an object");
            continue;
        }
        // The Row is made fresh for each entry, and Leftovers runs after the callback, when its
        // set of seen names is complete.
        Row r(row, name, errors);
        fn(r, row, name);
        r.Leftovers();
    }
    return static_cast<long>(rows->size());
}

template <class V>
bool ReadInFull(long rowsInFile, const V& kept) {
    // The first test also guards the cast, since -1 would turn into a huge size. With 5 rows in
    // the file and 4 kept the answer is false. An empty list is not read in full either, but a row
    // that was kept despite a bad field still counts.
    return rowsInFile > 0 && kept.size() == static_cast<size_t>(rowsInFile);
}

// Shared by balls, arrows and spears. The ball flag makes texts such as the icon and the charged
// and inert sounds non-empty, where arrows and spears must have the fields but may leave them
// blank.
ProjectileItem ReadProjectile(Row& r, std::span<const std::string_view> kinds, bool ball) {
    ProjectileItem p;
    r.Str("Name", p.Name, true, ball);
    r.Str("Icon", p.Icon, true, ball);
    r.Str("ID", p.ID, true, true);
    CheckID(r, p.ID);
    r.Str("Description", p.Description, true, ball);
    r.Int("Price", p.Price, 0, kMaxPrice);
    r.RunTimeFlag("isBought");
    r.Str("FireSound", p.FireSound);
    r.Str("ImpactSound", p.ImpactSound);
    r.Str("ChargedSound", p.ChargedSound, true, ball);
    r.Str("InertFireSound", p.InertFireSound, true, ball);
    r.Str("InertImpactSound", p.InertImpactSound, true, ball);
    r.Float("Damage", p.Damage, 0, 100000);
    // The kind may be a whole number or a name. A number goes through text, so one function checks
    // both forms: 3 becomes "3" and then FIRE, while -1 finds no kind and is reported. Other JSON
    // types leave t empty and end in the same fault.
    if (auto* m = r.Member("DmgType", true)) {
        std::optional<DamageType> t;
        if (m->is_number_integer())
            t = DamageTypeFromName(std::to_string(m->get<int64_t>()));
        else if (m->is_string())
            t = DamageTypeFromName(m->get<std::string>());
        if (t)
            p.DmgType = *t;
        else
            r.Error(fmt::format("field \"DmgType\" must be a damage kind 0..{}", kDamageTypeCount - 1));
    }
    // The lower limit keeps the speed above zero.
    r.Float("Speed", p.Speed, 0.01, 1000);
    // Optional: without it the record's default of 5 stands.
    r.Float("Force", p.Force, 0, 1000, false);
    r.Str("Kind", p.Kind, true, true);
    // An empty kind was already reported by Str, so it is not reported a second time here.
    if (!p.Kind.empty() && !Contains(kinds, p.Kind))
        r.Error(fmt::format("\"Kind\" \"{}\" is not one of {}", p.Kind, fmt::join(kinds, ", ")));
    // Asked for only on balls, so a "ChargeTime" on an arrow or spear ends up as an unknown field.
    if (ball) r.Float("ChargeTime", p.ChargeTime, 0, 60);
    if (auto* m = r.Member("KindValues", false)) {
        if (!m->is_object())
            r.Error("field \"KindValues\" must be an object");
        else
            for (auto it = m->begin(); it != m->end(); ++it) {
                // The type is tested first because reading a double from something that is not a
                // number would throw.
                if (!it->is_number() || it->get<double>() < 0)
                    r.Error(fmt::format("kind value \"{}\" must be a number of at least 0", it.key()));
                else
                    p.KindValues.emplace_back(it.key(), it->get<double>());
            }
    }
    if (auto* m = r.Member("Sprites", true)) {
        if (!m->is_object())
            r.Error("field \"Sprites\" must be an object");
        else
            for (auto it = m->begin(); it != m->end(); ++it) {
                if (!it->is_string() || it->get<std::string>().empty())
                    r.Error(fmt::format("sprite \"{}\" must be a sprite name", it.key()));
                else
                    p.Sprites.emplace_back(it.key(), it->get<std::string>());
            }
        // Runs after the loop because it searches the sprites collected there. A role whose value
        // was rejected above is therefore also listed as missing.
        if (ball)
            for (std::string_view role : {"Charged", "Inert", "Tail"})
                if (p.SpriteOf(role).empty()) r.Error(fmt::format("missing sprite \"{}\"", role));
    }
    // A ball must name its glow colour; for arrows and spears the field may be left out.
    r.Str("Color", p.Color, ball);
    r.Str("ImpactEffect", p.ImpactEffect, true, true);
    return p;
}

// Reads one optional piece of an armour set. Absence is legal and leaves has as it was.
void ReadPiece(Row& r, std::string_view field, bool& has, ArmorPieceSpec& piece, const std::string& where,
               std::vector<std::string>& errors) {
    auto* m = r.Member(field, false);
    if (!m) return;
    std::string pwhere = fmt::format("{} {}", where, field);
    if (!m->is_object()) {
        errors.push_back(pwhere + ": a piece must be an object");
        return;
    }
    // Set before the contents are checked, so a piece with faults still counts as present and does
    // not also trigger the message that the set has no piece.
    has = true;
    Row pr(*m, pwhere, errors);
    if (auto* s = pr.Member("Sprites", true)) {
        // An empty list is refused: a set that lacks the piece leaves out the whole object
        // instead.
        if (!s->is_array() || s->empty())
            pr.Error("field \"Sprites\" must be a list of sprite names");
        else
            for (auto& e : *s) {
                if (e.is_string() && !e.get<std::string>().empty())
                    piece.Sprites.push_back(e.get<std::string>());
                else
                    pr.Error("field \"Sprites\" must hold sprite names only");
            }
    }
    piece.Buffs = ReadBuffs(pr, "Buffs", pwhere, errors);
    pr.Leftovers();
}

template <class T>
void CheckUnique(const std::vector<T>& rows, std::string_view file, std::string_view list,
                 std::vector<std::string>& errors) {
    // Maps each ID to the index where it first appeared. A failed emplace leaves that index alone,
    // so an ID at 1, 4 and 6 gives two faults, for 4 and for 6, both pointing back to 1.
    std::map<std::string, size_t> first;
    for (size_t i = 0; i < rows.size(); ++i) {
        auto [it, fresh] = first.emplace(rows[i].ID, i);
        if (!fresh)
            errors.push_back(fmt::format("catalogues/{}: {}[{}] \"{}\": duplicate ID, also {}[{}]", file,
                                         list, i, rows[i].ID, list, it->second));
    }
}

}  // namespace

// These four hand out views of the constant arrays above, so callers may keep them and copy
// nothing.
std::span<const std::string_view> RequiredBallIDs() { return kRequiredBalls; }
std::span<const std::string_view> RequiredSkillIDs() { return kRequiredSkills; }
std::span<const std::string_view> RequiredLocales() { return kLocales; }
std::span<const std::string_view> FixedShopKeys() { return kFixedShopKeys; }

// Returns whatever could be read together with the faults found; a broken file costs its own list
// and not the others. The marks in out.read tell whether a list arrived complete, which the length
// of a list alone cannot show.
CatalogueLoad LoadCatalogues(const fs::path& contentDir) {
    CatalogueLoad out;
    auto& e = out.errors;
    const fs::path dir = contentDir / "catalogues";
    Catalogues& c = out.data;

    long rows =
        EachRow(dir, "staffs.json", "StaffsList", e, [&](Row& r, const json&, const std::string& where) {
            StaffItem s;
            r.Str("Name", s.Name, true, true);
            r.Str("ID", s.ID, true, true);
            CheckID(r, s.ID);
            r.Str("BallID", s.BallID, true, true);
            r.Str("Description", s.Description);
            r.Int("Price", s.Price, 0, kMaxPrice);
            r.RunTimeFlag("isBought");
            r.Bool("isPublished", s.isPublished);
            r.Str("Sprite", s.Sprite, true, true);
            s.Buffs = ReadBuffs(r, "Buffs", where, e);
            // The entry is kept as long as it has an ID, even when other fields were faulty; those
            // hold their defaults. The same rule is used for projectiles, armour sets and helmets.
            if (!s.ID.empty()) c.Staffs.StaffsList.push_back(std::move(s));
        });
    out.read.Staffs = ReadInFull(rows, c.Staffs.StaffsList);

    // Reads one projectile file with its own list of allowed kinds and returns the row count for
    // ReadInFull.
    auto projectiles = [&](std::string_view file, std::string_view list,
                           std::span<const std::string_view> kinds, bool ball,
                           std::vector<ProjectileItem>& into) {
        return EachRow(dir, file, list, e, [&](Row& r, const json&, const std::string&) {
            ProjectileItem p = ReadProjectile(r, kinds, ball);
            if (!p.ID.empty()) into.push_back(std::move(p));
        });
    };
    rows = projectiles("balls.json", "FireballsList", kBallKinds, true, c.Balls.FireballsList);
    out.read.Balls = ReadInFull(rows, c.Balls.FireballsList);
    // Arrow and spear faults are collected like the others, but their row counts are not used to
    // set a read mark.
    projectiles("arrows.json", "ArrowsList", kArrowKinds, false, c.Arrows.ArrowsList);
    projectiles("spears.json", "SpearsList", kSpearKinds, false, c.Spears.SpearsList);

    rows = EachRow(dir, "skills.json", "SkillsList", e, [&](Row& r, const json&, const std::string& where) {
        SkillInfo k;
        r.Str("Name", k.Name, true, true);
        r.Str("ID", k.ID, true, true);
        CheckID(r, k.ID);
        // Optional starting level. The limit of 1000 is only coarse; the comparison with the real
        // number of levels comes after the list has been read.
        r.Int("Level", k.Level, 0, 1000, false);
        if (auto* m = r.Member("Levels", true)) {
            if (!m->is_array()) r.Error("field \"Levels\" must be a list");
            // The type is part of the loop condition, so a "Levels" of the wrong type gives its
            // one fault and no passes.
            for (size_t i = 0; m->is_array() && i < m->size(); ++i) {
                const json& lj = (*m)[i];
                std::string lwhere = fmt::format("{} Levels[{}]", where, i);
                if (!lj.is_object()) {
                    e.push_back(lwhere + ": a level must be an object");
                    // A skipped level moves the later ones down by one: if entry 0 is bad, entry 1
                    // becomes level 0.
                    continue;
                }
                Row lr(lj, lwhere, e);
                SkillLevel l;
                lr.Str("ModificatorName", l.ModificatorName, true, true);
                lr.Str("ID", l.ID, true, true);
                lr.Float("HealthOrDuration", l.HealthOrDuration, 0, 100000);
                lr.Float("CooldownTime", l.CooldownTime, 0, 3600);
                lr.Float("Price", l.Price, 0, kMaxPrice);
                lr.Leftovers();
                // Kept even when some of its fields were faulty, so its place in the list is not
                // lost.
                k.Levels.push_back(std::move(l));
            }
        }
        // Emptiness is tested first because size() - 1 is unsigned and would wrap around on an
        // empty list. With 3 levels the last index is 2, so a "Level" of 3 is reported.
        if (k.Levels.empty())
            r.Error("a skill needs at least one level");
        else if (k.Level >= static_cast<int32_t>(k.Levels.size()))
            r.Error(
                fmt::format("field \"Level\" is {}, past the last level {}", k.Level, k.Levels.size() - 1));
        r.Str("Description", k.Description, true, true);
        r.Str("Icon", k.Icon, true, true);
        r.RunTimeFlag("isBought");
        r.Str("Effect", k.Effect, true, true);
        if (!k.Effect.empty() && !Contains(kSkillEffects, k.Effect))
            r.Error(fmt::format("\"Effect\" \"{}\" is not a skill effect class", k.Effect));
        if (auto* m = r.Member("EffectValues", false)) {
            if (!m->is_object())
                r.Error("field \"EffectValues\" must be an object");
            else
                for (auto it = m->begin(); it != m->end(); ++it) {
                    // Values are stored as text whatever their JSON type, so the number 2.5
                    // becomes "2.5" and whoever uses the value has to parse it.
                    if (it->is_string())
                        k.EffectValues.emplace_back(it.key(), it->get<std::string>());
                    else if (it->is_number())
                        k.EffectValues.emplace_back(it.key(), fmt::format("{}", it->get<double>()));
                    else
                        r.Error(fmt::format("effect value \"{}\" must be a number or a text", it.key()));
                }
        }
        // Besides the ID, a skill needs a level to be kept, so GetParams has a real level to
        // return for loaded skills.
        if (!k.ID.empty() && !k.Levels.empty()) c.Skills.SkillsList.push_back(std::move(k));
    });
    out.read.Skills = ReadInFull(rows, c.Skills.SkillsList);

    rows = EachRow(dir, "armor_sets.json", "ArmorSetsList", e,
                   [&](Row& r, const json&, const std::string& where) {
                       ArmorSet a;
                       r.Str("Name", a.Name, true, true);
                       r.Str("ID", a.ID, true, true);
                       CheckID(r, a.ID);
                       r.RunTimeFlag("isBodyBought");
                       // Each price is required even when the set lacks that piece, since prices
                       // are read independently of the pieces below.
                       r.Int("BodyPrice", a.BodyPrice, 0, kMaxPrice);
                       r.RunTimeFlag("isLegsBought");
                       r.Int("LegsPrice", a.LegsPrice, 0, kMaxPrice);
                       r.RunTimeFlag("isArmsBought");
                       r.Int("ArmsPrice", a.ArmsPrice, 0, kMaxPrice);
                       ReadPiece(r, "Body", a.hasBody, a.Body, where, e);
                       ReadPiece(r, "Arms", a.hasArms, a.Arms, where, e);
                       ReadPiece(r, "Legs", a.hasLegs, a.Legs, where, e);
                       if (!a.hasBody && !a.hasArms && !a.hasLegs)
                           r.Error("a set needs at least one of \"Body\", \"Arms\", \"Legs\"");
                       if (!a.ID.empty()) c.Armors.ArmorSetsList.push_back(std::move(a));
                   });
    out.read.Armors = ReadInFull(rows, c.Armors.ArmorSetsList);

    rows = EachRow(dir, "helmets.json", "HelmetsList", e, [&](Row& r, const json&, const std::string& where) {
        Helmet h;
        r.Str("Name", h.Name, true, true);
        r.Str("ID", h.ID, true, true);
        CheckID(r, h.ID);
        // The lower limit rules out a helmet with zero health.
        r.Float("HelmetHealth", h.HelmetHealth, 0.01, 100000);
        r.Int("Price", h.Price, 0, kMaxPrice);
        r.RunTimeFlag("isBought");
        r.Str("Sprite", h.Sprite, true, true);
        h.Buffs = ReadBuffs(r, "Buffs", where, e);
        if (!h.ID.empty()) c.Helmets.HelmetsList.push_back(std::move(h));
    });
    out.read.Helmets = ReadInFull(rows, c.Helmets.HelmetsList);

    {
        // This file holds a single record, so the root object itself is read as a Row.
        json root;
        const json* unused = nullptr;
        if (OpenList(dir, "buffs.json", "", root, unused, e)) {
            Row r(root, "catalogues/buffs.json", e);
            // A missing or bad value leaves the default of 50 in place.
            r.Float("MinRegenerationTimePercent", c.Buffs.MinRegenerationTimePercent, 0, 100);
            if (auto* m = r.Member("Info", true)) {
                if (!m->is_array()) r.Error("field \"Info\" must be a list");
                for (size_t i = 0; m->is_array() && i < m->size(); ++i) {
                    std::string iwhere = fmt::format("catalogues/buffs.json: Info[{}]", i);
                    if (!(*m)[i].is_object()) {
                        e.push_back(iwhere + ": an entry must be an object");
                        continue;
                    }
                    Row ir((*m)[i], iwhere, e);
                    BuffInfo b;
                    ir.Int("ID", b.ID, 1, 1000);
                    ir.Str("Description", b.Description, true, true);
                    ir.Leftovers();
                    // Kept even when its ID was refused; the ID then stays 0, which matches no
                    // buff class because ids start at 1.
                    c.Buffs.Info.push_back(std::move(b));
                }
            }
            r.Leftovers();
        }
    }
    return out;
}

namespace {

// The default record is checked here as plain JSON so the check does not depend on the
// player record's own reader.
void CheckDefaultPlayer(const fs::path& dir, const Catalogues& c, std::vector<std::string>& e) {
    // Compares the starting record with the loaded catalogues. An entry that failed to load is
    // therefore unknown here too, and one bad row can lead to a second fault line.
    json root;
    const json* unused = nullptr;
    if (!OpenList(dir, "default_player.json", "", root, unused, e)) return;
    const std::string where = "catalogues/default_player.json";
    auto staffKnown = [&](const std::string& id) {
        for (auto& s : c.Staffs.StaffsList)
            if (s.ID == id) return true;
        return false;
    };
    // Returns the texts of a list and reports elements of other types. A list that is too long is
    // reported but returned whole, so its extra entries are still looked up.
    auto strings = [&](std::string_view field, size_t maxCount) {
        std::vector<std::string> out;
        auto it = root.find(std::string(field));
        if (it == root.end() || !it->is_array()) {
            e.push_back(fmt::format("{}: missing list \"{}\"", where, field));
            return out;
        }
        for (auto& v : *it) {
            if (v.is_string())
                out.push_back(v.get<std::string>());
            else
                e.push_back(fmt::format("{}: \"{}\" must hold texts only", where, field));
        }
        if (out.size() > maxCount)
            e.push_back(fmt::format("{}: \"{}\" holds more than {}", where, field, maxCount));
        return out;
    };
    std::string staffID;
    // A missing or wrongly typed "StaffID" leaves the text empty, and the lookup below reports it
    // as an unknown staff.
    if (auto it = root.find("StaffID"); it != root.end() && it->is_string()) staffID = it->get<std::string>();
    if (!staffKnown(staffID))
        e.push_back(fmt::format("{}: \"StaffID\" \"{}\" is not in the staff catalogue", where, staffID));
    auto staffs = strings("_staffsList", 3);
    if (staffs.empty()) e.push_back(where + ": \"_staffsList\" must hold the starting staff");
    for (auto& s : staffs)
        if (!staffKnown(s))
            e.push_back(fmt::format("{}: staff \"{}\" is not in the staff catalogue", where, s));
    // Skipped for an empty list, which the check above has already reported.
    if (!staffs.empty() && !Contains(staffs, staffID))
        e.push_back(where + ": \"StaffID\" must be one of \"_staffsList\"");
    for (auto& b : strings("BallsList", 3)) {
        bool found = false;
        for (auto& p : c.Balls.FireballsList) found = found || p.ID == b;
        if (!found) e.push_back(fmt::format("{}: ball \"{}\" is not in the ball catalogue", where, b));
    }
    auto skills = strings("_skillsEquipped", 4);
    // The reader above only limits the list from above; this catches one that is too short, such
    // as 3 slots.
    if (skills.size() != 4) e.push_back(where + ": \"_skillsEquipped\" must hold 4 slots");
    for (auto& k : skills) {
        // An empty text is an empty slot and counts as found.
        bool found = k.empty();
        for (auto& s : c.Skills.SkillsList) found = found || s.ID == k;
        if (!found) e.push_back(fmt::format("{}: skill \"{}\" is not in the skill catalogue", where, k));
    }
    auto armor = root.find("ArmorWeared");
    if (armor == root.end() || !armor->is_object()) {
        e.push_back(where + ": missing object \"ArmorWeared\"");
        // Leaving early is fine only because the armour places are the last thing checked; put new
        // checks above this block.
        return;
    }
    for (std::string_view f : {"HeadSetID", "BodySetID", "ArmsSetID", "LegsSetID"}) {
        auto it = armor->find(std::string(f));
        if (it == armor->end() || !it->is_string()) {
            e.push_back(fmt::format("{}: missing \"ArmorWeared.{}\"", where, f));
            continue;
        }
        std::string id = it->get<std::string>();
        // The reserved word for an empty place, which CheckID refuses as the ID of an entry.
        if (id == "none") continue;
        bool found = false;
        // The head place takes a helmet ID; the other three take the ID of an armour set.
        if (f == "HeadSetID")
            for (auto& h : c.Helmets.HelmetsList) found = found || h.ID == id;
        else
            for (auto& a : c.Armors.ArmorSetsList) found = found || a.ID == id;
        if (!found)
            e.push_back(fmt::format("{}: \"ArmorWeared.{}\" \"{}\" is not in the catalogue", where, f, id));
    }
}

// Every key the shop looks up, with whether its text must take arguments {0} (and {1}).
std::vector<std::pair<std::string, int>> ShopKeys(const Catalogues& c) {
    // May hold the same key more than once, for example when two entries share a name;
    // CheckStrings handles each key once per language.
    std::vector<std::pair<std::string, int>> keys;
    auto add = [&](const std::string& k, int args = 0) {
        // An empty key has no text to look for, so it is left out here.
        if (!k.empty()) keys.emplace_back(k, args);
    };
    for (auto& s : c.Staffs.StaffsList) add(s.Name), add(s.Description);
    for (auto& b : c.Balls.FireballsList) add(b.Name), add(b.Description);
    for (auto& k : c.Skills.SkillsList) {
        add(k.Name), add(k.Description);
        // Each level's modifier name is a shop text of its own.
        for (auto& l : k.Levels) add(l.ModificatorName);
    }
    for (auto& a : c.Armors.ArmorSetsList) add(a.Name);
    for (auto& h : c.Helmets.HelmetsList) add(h.Name);
    for (auto& i : c.Buffs.Info) {
        // The steal buffs show a chance and an amount, the others one value.
        int args = (i.ID == 9 || i.ID == 14) ? 2 : 1;
        add(i.Description, args);
    }
    for (auto k : kFixedShopKeys) add(std::string(k));
    return keys;
}

// A text must format with the arguments the game passes; a stray brace would fail at run time.
bool Formats(const std::string& text, int args, std::string& why) {
    try {
        // A trial run with two sample arguments, whatever args says. A lone brace or a {2} throws
        // here and is turned into a reason instead of failing in the game.
        std::string a = fmt::vformat(text, fmt::make_format_args("7", "s"));
        (void)a;
    } catch (const std::exception& ex) {
        why = ex.what();
        return false;
    }
    // The doubled braces build the literal marker, so i = 1 searches for {1}. The search is exact:
    // "Restores {} health" passes the trial run above but is still reported as not showing {0}.
    for (int i = 0; i < args; ++i)
        if (text.find(fmt::format("{{{}}}", i)) == std::string::npos) {
            why = fmt::format("does not show {{{}}}", i);
            return false;
        }
    // The opposite case: the trial run accepts {0} because it supplies a value, but the game would
    // pass none for this key.
    if (args == 0 && text.find("{0}") != std::string::npos) {
        why = "shows {0} but no value is passed";
        return false;
    }
    return true;
}

void CheckStrings(const fs::path& contentDir, const Catalogues& c, std::vector<std::string>& e) {
    auto keys = ShopKeys(c);
    std::set<std::string> wanted;
    // The same keys as a set, for the reverse check at the end of each language.
    for (auto& [k, n] : keys) wanted.insert(k);
    for (auto loc : kLocales) {
        std::string where = fmt::format("strings/{}/Shop.json", loc);
        bool ok = false;
        std::string text = ReadFile(contentDir / "strings" / std::string(loc) / "Shop.json", ok);
        if (!ok) {
            e.push_back(where + ": cannot be read");
            // A language that cannot be read is reported once, and the remaining languages are
            // still checked.
            continue;
        }
        json t = json::parse(text, nullptr, false);
        if (t.is_discarded() || !t.is_object()) {
            e.push_back(where + ": not a JSON object");
            continue;
        }
        // Holds the keys already handled in this language, whether or not they had a fault. A
        // repeated key is judged by the argument count of its first appearance.
        std::set<std::string> reported;
        for (auto& [k, args] : keys) {
            if (!reported.insert(k).second) continue;
            auto it = t.find(k);
            if (it == t.end() || !it->is_string() || it->get<std::string>().empty()) {
                e.push_back(fmt::format("{}: no text for \"{}\"", where, k));
                continue;
            }
            std::string why;
            if (!Formats(it->get<std::string>(), args, why))
                e.push_back(fmt::format("{}: text of \"{}\" {}", where, k, why));
        }
        // The reverse direction: a text whose key the shop does not ask for is reported, which
        // also brings a misspelt key to light.
        for (auto it = t.begin(); it != t.end(); ++it)
            if (!wanted.count(it.key()))
                e.push_back(fmt::format("{}: \"{}\" is used by nothing", where, it.key()));
    }
}

// Sprite names are paths under art/ without ".svg"; checked only where the art is shipped. An
// install or the web page ships art/ with its data files but without the SVG sources (the atlas
// holds the pictures): there is nothing to check against.
void CheckSprites(const fs::path& contentDir, const Catalogues& c, std::vector<std::string>& e) {
    const fs::path art = contentDir / "art";
    // The file system calls below report through ec instead of throwing, so a folder that cannot
    // be read does not end the whole check.
    std::error_code ec;
    if (!fs::is_directory(art, ec)) return;
    bool sources = false;
    // Looks through the subfolders only until the first SVG file turns up; one is enough to show
    // that the sources are present.
    for (auto it = fs::recursive_directory_iterator(art, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->path().extension() == ".svg") {
            sources = true;
            break;
        }
    if (!sources) return;
    std::set<std::string> reported;
    auto need = [&](std::string_view file, const std::string& id, const std::string& sprite) {
        // The set holds missing sprites only, so art used by several entries is reported once,
        // under the first that needs it. An empty name was dealt with when the row was read.
        if (sprite.empty() || reported.count(sprite)) return;
        if (!fs::exists(art / (sprite + ".svg"), ec)) {
            reported.insert(sprite);
            e.push_back(fmt::format("catalogues/{}: \"{}\": no art for sprite \"{}\"", file, id, sprite));
        }
    };
    for (auto& s : c.Staffs.StaffsList) need("staffs.json", s.ID, s.Sprite);
    auto projectiles = [&](std::string_view file, const std::vector<ProjectileItem>& list) {
        for (auto& p : list) {
            need(file, p.ID, p.Icon);
            for (auto& [role, sprite] : p.Sprites) need(file, p.ID, sprite);
        }
    };
    projectiles("balls.json", c.Balls.FireballsList);
    projectiles("arrows.json", c.Arrows.ArrowsList);
    projectiles("spears.json", c.Spears.SpearsList);
    for (auto& k : c.Skills.SkillsList) need("skills.json", k.ID, k.Icon);
    // A piece the set lacks has an empty sprite list, so the has flags need not be asked.
    for (auto& a : c.Armors.ArmorSetsList)
        for (const ArmorPieceSpec* piece : {&a.Body, &a.Arms, &a.Legs})
            for (auto& sprite : piece->Sprites) need("armor_sets.json", a.ID, sprite);
    for (auto& h : c.Helmets.HelmetsList) need("helmets.json", h.ID, h.Sprite);
}

// Sound fields name entries of sounds/sounds.json; checked only where that table is shipped.
void CheckSounds(const fs::path& contentDir, const Catalogues& c, std::vector<std::string>& e) {
    bool ok = false;
    std::string text = ReadFile(contentDir / "sounds" / "sounds.json", ok);
    // A sound table that is absent or not of the expected shape ends the check without a fault
    // line.
    if (!ok) return;
    json table = json::parse(text, nullptr, false);
    if (table.is_discarded() || !table.is_object() || !table.contains("Sounds") ||
        !table["Sounds"].is_array())
        return;
    std::set<std::string> names;
    for (auto& s : table["Sounds"])
        if (s.is_object() && s.contains("Name") && s["Name"].is_string())
            names.insert(s["Name"].get<std::string>());
    // Empty sound names are passed over, since arrows and spears may leave theirs blank. Unlike
    // sprites, a missing sound is reported for each field that uses it.
    auto check = [&](std::string_view file, const std::vector<ProjectileItem>& list) {
        for (auto& p : list)
            for (const std::string* sound :
                 {&p.FireSound, &p.ImpactSound, &p.ChargedSound, &p.InertFireSound, &p.InertImpactSound})
                if (!sound->empty() && !names.count(*sound))
                    e.push_back(
                        fmt::format("catalogues/{}: \"{}\": sound \"{}\" is not in sounds/sounds.json", file,
                                    p.ID, *sound));
    };
    check("balls.json", c.Balls.FireballsList);
    check("arrows.json", c.Arrows.ArrowsList);
    check("spears.json", c.Spears.SpearsList);
}

}  // namespace

// Reads the files afresh rather than using the cached copy, so it sees the present state of the
// folder and leaves the game's data alone. An empty result means that none of the checks found a
// fault.
std::vector<std::string> CheckCatalogues(const fs::path& contentDir) {
    CatalogueLoad load = LoadCatalogues(contentDir);
    auto& e = load.errors;
    const Catalogues& c = load.data;

    CheckUnique(c.Staffs.StaffsList, "staffs.json", "StaffsList", e);
    CheckUnique(c.Balls.FireballsList, "balls.json", "FireballsList", e);
    CheckUnique(c.Arrows.ArrowsList, "arrows.json", "ArrowsList", e);
    CheckUnique(c.Spears.SpearsList, "spears.json", "SpearsList", e);
    CheckUnique(c.Skills.SkillsList, "skills.json", "SkillsList", e);
    CheckUnique(c.Armors.ArmorSetsList, "armor_sets.json", "ArmorSetsList", e);
    CheckUnique(c.Helmets.HelmetsList, "helmets.json", "HelmetsList", e);

    // Used for the ball of a staff, the required balls and the ball of a meteor skill.
    auto hasBall = [&](std::string_view id) {
        for (auto& b : c.Balls.FireballsList)
            if (b.ID == id) return true;
        return false;
    };
    bool anyPublished = false;
    for (size_t i = 0; i < c.Staffs.StaffsList.size(); ++i) {
        auto& s = c.Staffs.StaffsList[i];
        // Becomes true at the first published staff and stays so; an empty staff list therefore
        // also ends in the fault below.
        anyPublished = anyPublished || s.isPublished;
        if (!s.BallID.empty() && !hasBall(s.BallID))
            e.push_back(
                fmt::format("catalogues/staffs.json: StaffsList[{}] \"{}\": ball \"{}\" is not in balls.json",
                            i, s.ID, s.BallID));
    }
    if (!anyPublished)
        e.push_back("catalogues/staffs.json: no published staff (a staff slot cannot be refilled)");
    for (auto id : kRequiredBalls)
        if (!hasBall(id)) e.push_back(fmt::format("catalogues/balls.json: missing the ball \"{}\"", id));
    if (c.Arrows.ArrowsList.empty()) e.push_back("catalogues/arrows.json: needs at least one arrow");
    if (c.Spears.SpearsList.empty()) e.push_back("catalogues/spears.json: needs at least one spear");
    for (auto id : kRequiredSkills) {
        bool found = false;
        for (auto& k : c.Skills.SkillsList) found = found || k.ID == id;
        if (!found) e.push_back(fmt::format("catalogues/skills.json: missing the skill \"{}\"", id));
    }
    for (size_t i = 0; i < c.Skills.SkillsList.size(); ++i) {
        auto& k = c.Skills.SkillsList[i];
        // This effect needs a ball to throw. When the value is left out, EffectValue returns its
        // empty fallback, which matches no ball and is reported.
        if (k.Effect == "MeteorRain" && !hasBall(k.EffectValue("MagicBallID")))
            e.push_back(fmt::format(
                "catalogues/skills.json: SkillsList[{}] \"{}\": \"MagicBallID\" \"{}\" is not a ball", i,
                k.ID, k.EffectValue("MagicBallID")));
    }

    // Every buff class needs exactly one description entry.
    for (auto& cls : BuffClasses()) {
        int n = 0;
        // Adds 1 for each match, so 0 means the description is missing and 2 that it was given
        // twice; both are reported.
        for (auto& i : c.Buffs.Info) n += i.ID == cls.id;
        if (n != 1)
            e.push_back(
                fmt::format("catalogues/buffs.json: buff {} ({}) has {} entries in \"Info\", needs one",
                            cls.id, cls.className, n));
    }
    // Comparing with the number of classes works because their ids run from 1 without gaps: with
    // 15 classes, entry 16 names none.
    for (auto& i : c.Buffs.Info)
        if (i.ID > static_cast<int>(BuffClasses().size()))
            e.push_back(fmt::format("catalogues/buffs.json: \"Info\" entry {} names no buff class", i.ID));

    // Takes the catalogue folder itself, while the three checks after it take the content folder
    // and add their own subfolders.
    CheckDefaultPlayer(contentDir / "catalogues", c, e);
    CheckStrings(contentDir, c, e);
    CheckSprites(contentDir, c, e);
    CheckSounds(contentDir, c, e);
    // e is a reference into load, so a plain return would copy the list; the move hands it over
    // just before load is destroyed.
    return std::move(e);
}

namespace {
// Created on first use, which makes it independent of the order in which other statics start up. A
// null pointer means nothing has been loaded yet.
std::unique_ptr<Catalogues>& Cached() {
    static std::unique_ptr<Catalogues> c;
    return c;
}
CataloguesRead& CachedRead() {
    static CataloguesRead r;
    return r;
}
}  // namespace

// Loads on the first call and then returns the same object, so changes callers make, such as
// bought marks, are seen by later callers. The reference holds until ReloadAuthoredCatalogues.
Catalogues& AuthoredCatalogues() {
    auto& c = Cached();
    if (!c) {
        fs::path dir = ContentDir();
        if (dir.empty()) Log::Error("Catalogues: no content folder found (set QM_CONTENT_DIR)");
        CatalogueLoad load = LoadCatalogues(dir);
        // Faults are logged but do not stop the game. The result is cached even when incomplete,
        // so the files are not read again and the lines are not repeated on each call.
        for (auto& line : load.errors) Log::Error("Catalogues: {}", line);
        c = std::make_unique<Catalogues>(std::move(load.data));
        CachedRead() = load.read;
    }
    return *c;
}

const CataloguesRead& AuthoredCataloguesRead() {
    // Called for its side effect: the marks are filled in only by a load, so one must have
    // happened before they are returned.
    AuthoredCatalogues();
    return CachedRead();
}

// Destroys the cached catalogues, so references and entry pointers taken from them become invalid,
// and run-time marks set on them are lost. The files are read again on the next call that needs
// them.
void ReloadAuthoredCatalogues() { Cached().reset(); }

}  // namespace qm
