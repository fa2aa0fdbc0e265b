/*
 * Looks up what an enemy keeps asking for (the player, the mage under it, its own platform and
 * animator) and handles its first death. The player marker and the difficulty are static, so all
 * enemies share them; the other look-ups are cached per enemy. A cached reference that tests empty
 * is looked up again on the next call.
 */
#include "game/combat/CharacterEnemy.h"

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "game/combat/PlayerMageController.h"
#include "game/core/EventManager.h"
#include "game/core/GameEvents.h"
#include "game/projectiles/Markers.h"

namespace qm {

float CharacterEnemy::difficulty = 0;
Ref<PlayerMarker> CharacterEnemy::target_;

PlayerMarker* CharacterEnemy::target() {
    if (!target_) {
        Engine* e = Engine::CurrentOrNull();
        target_ = e ? e->FindObjectOfType<PlayerMarker>() : nullptr;
    }
    return target_.get();
}

PlayerMageController* CharacterEnemy::targetPlayerController() {
    if (!targetPlayerController_) {
        PlayerMarker* t = target();
        targetPlayerController_ =
            t ? t->gameObject()->GetComponentInChildren<PlayerMageController>() : nullptr;
    }
    return targetPlayerController_.get();
}

GameObject* CharacterEnemy::Platform() {
    if (!platform_)
        if (auto* p = gameObject()->GetComponentInChildren<EnemyPlatform>(true)) platform_ = p->gameObject();
    return platform_.get();
}

Animator* CharacterEnemy::animator() {
    if (!animator_) animator_ = GetAnimator();
    return animator_.get();
}

void CharacterEnemy::DieEvent() {
    // Die calls this before it sets isDead, so a repeated death stops here and neither sends the
    // event twice nor schedules the removals again.
    if (isDead) return;
    EventManager::SendEvent(Events::EnemyDie, EventParam(static_cast<Component*>(this)));
    Destroy(gameObject(), 5);
    if (GameObject* platform = Platform()) Destroy(platform, 2);
}

void CharacterEnemy::IncreaseDifficulty() { difficulty += 0.01f; }

void CharacterEnemy::ResetStatics() {
    difficulty = 0;
    target_ = nullptr;
}

}  // namespace qm
