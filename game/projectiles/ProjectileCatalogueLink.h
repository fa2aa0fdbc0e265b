#pragma once
// Ties the run-time catalogue rows to their templates: when the projectiles manager
// initialises, every ball, arrow and spear template's Projectile is pointed at its row
// and initialised from it, and the balls' impact effects are pre-warmed in the pool.
namespace qm::ProjectileCatalogueLink {

/// Installs the link into ProjectilesManager (call once before the managers initialise).
void Install();

/// Clones each ball's impact effect is pre-warmed with.
inline constexpr int kImpactPreWarm = 10;

}  // namespace qm::ProjectileCatalogueLink
