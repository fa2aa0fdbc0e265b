#pragma once
// Reading and checking the authored catalogues of content/catalogues.
//
// Files and their list members:
//   staffs.json {"StaffsList"}, balls.json {"FireballsList"}, arrows.json {"ArrowsList"},
//   spears.json {"SpearsList"}, skills.json {"SkillsList"}, armor_sets.json {"ArmorSetsList"},
//   helmets.json {"HelmetsList"}, buffs.json {"MinRegenerationTimePercent", "Info"},
//   default_player.json (the inventory record of a fresh installation).
// Problems are returned as lines "<file>: <list>[<index>] \"<ID>\": <problem>"; nothing throws.
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/player/CatalogueItems.h"

namespace qm {

/// Which catalogues the player owns items from were read in full: the file opened, its
/// list was there and not empty, and no row of it had to be left out. An item missing
/// from a catalogue that was not read in full may still exist, so it is never dropped
/// from the player's record.
struct CataloguesRead {
    bool Staffs = true;
    bool Balls = true;
    bool Skills = true;
    bool Armors = true;
    bool Helmets = true;
};

struct CatalogueLoad {
    Catalogues data;
    std::vector<std::string> errors;
    CataloguesRead read;
};

/// Reads every catalogue file. Rows that cannot be used (not an object, no ID, a skill
/// without levels) are left out; other faults are listed and the row keeps its defaults.
CatalogueLoad LoadCatalogues(const std::filesystem::path& contentDir);

/// Everything LoadCatalogues reports, plus the rules that span files: unique IDs, the
/// staff balls, the identifiers other parts of the game name, the buff description
/// list, the default record, a "Shop" text for every key in every locale, and (when
/// the folder holds art/) an SVG for every sprite name, and (when it holds
/// sounds/sounds.json) a table entry for every sound name.
/// An empty result means the content is sound.
std::vector<std::string> CheckCatalogues(const std::filesystem::path& contentDir);

/// The catalogues of ContentDir(), read once per run; faults go to the log. Template
/// builders attach their templates to these rows before the ownership managers copy them.
Catalogues& AuthoredCatalogues();
/// How completely AuthoredCatalogues() could read each catalogue.
const CataloguesRead& AuthoredCataloguesRead();
/// Forgets the cached catalogues so the next call reads again (tests).
void ReloadAuthoredCatalogues();

/// The ball identifiers, skill identifiers and locales the rest of the game relies on.
std::span<const std::string_view> RequiredBallIDs();
std::span<const std::string_view> RequiredSkillIDs();
std::span<const std::string_view> RequiredLocales();
/// Phrases of the "Shop" table that the shop code looks up by fixed key.
std::span<const std::string_view> FixedShopKeys();

}  // namespace qm
