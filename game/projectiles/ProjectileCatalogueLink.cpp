/*
 * Connects catalogue rows to the Projectile on their templates and warms up impact effects for
 * balls. Install registers Link with ProjectilesManager, which calls it with a row. PoolFor
 * supplies the particle pool, creating one only when no other is set.
 */
#include "game/projectiles/ProjectileCatalogueLink.h"

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/ParticleSystem.h"
#include "game/player/OwnershipManagers.h"
#include "game/presentation/effects/ParticlesPoolManager.h"
#include "game/projectiles/Projectile.h"

namespace qm::ProjectileCatalogueLink {

namespace {
// The pool this side made, when nobody else provided one.
std::unique_ptr<ParticlesPoolManager> ownPool;
Ref<ProjectilesManager> ownPoolManager;

ParticlesPoolManager* PoolFor(ProjectilesManager& mgr) {
    // A pool set by someone else wins; our own pointer must still pass the manager check below.
    if (ProjectilesManager::particlesPool && ProjectilesManager::particlesPool != ownPool.get())
        return ProjectilesManager::particlesPool;
    // The pool is built on the manager's transform, so a different manager needs a new one.
    if (!ownPool || ownPoolManager.get() != &mgr) {
        ownPool = std::make_unique<ParticlesPoolManager>(&mgr.transform());
        ownPoolManager = &mgr;
    }
    // Replacing ownPool destroys the previous pool, so the shared pointer has to be set anew.
    ProjectilesManager::particlesPool = ownPool.get();
    return ownPool.get();
}

void Link(ProjectilesManager& mgr, ProjectileItem& item, bool isBall) {
    if (!item.Prefab) return;
    auto* p = item.Prefab->GetComponent<Projectile>();
    if (!p) {
        Log::Error("ProjectilesManager: the template of \"{}\" carries no Projectile", item.ID);
        return;
    }
    // The row comes first: Init copies from it and does nothing without one.
    p->SetDatabaseItem(item);
    p->Init();
    if (isBall && item.ImpactPrefab && item.ImpactPrefab->GetComponentInChildren<ParticleSystem>(true))
        PoolFor(mgr)->PreWarm(item.ImpactPrefab, kImpactPreWarm);
}
}  // namespace

void Install() { ProjectilesManager::LinkTemplate = &Link; }

}  // namespace qm::ProjectileCatalogueLink
