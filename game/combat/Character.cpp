#include "game/combat/Character.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/physics/Physics2D.h"
#include "engine/tween/Tween.h"
#include "game/combat/CharacterRotator.h"
#include "game/combat/SinglePartController.h"
#include "game/player/OwnershipManagers.h"
#include "game/projectiles/DamageFactory.h"
#include "game/projectiles/Markers.h"
#include "game/projectiles/Projectile.h"
#include "game/projectiles/ProjectileFx.h"

namespace qm {

namespace {
std::vector<Character*>& Registry() {
    static std::vector<Character*> all;
    return all;
}
}  // namespace

Character::Character() { Registry().push_back(this); }
Character::Character(const Character& other) : IFighter(other), factory_(other.factory_) {
    Registry().push_back(this);
}
Character::~Character() {
    auto& all = Registry();
    if (auto it = std::find(all.begin(), all.end(), this); it != all.end()) {
        *it = all.back();
        all.pop_back();
    }
}
const std::vector<Character*>& Character::All() { return Registry(); }

Character::FactorySlot::FactorySlot() = default;
Character::FactorySlot::FactorySlot(const FactorySlot&) {}
Character::FactorySlot::~FactorySlot() = default;

DamageFactory& Character::eDamageFactory() {
    if (!factory_.factory) factory_.factory = std::make_unique<DamageFactory>();
    return *factory_.factory;
}

void Character::Start() { Init(); }

void Character::FixedUpdate() { ChangeTime(); }

GameObject* Character::Hit(GameObject* target, Projectile& projectile) {
    if (isDead) return nullptr;

    if (projectile.DmgType != DamageType::BLACKHOLE) {
        // The straight line of the projectile's motion, from one unit ahead of it back to
        // everything behind: a shield or helmet on it takes the blow instead of the body.
        // Without a recorded velocity there is no line to look along.
        Vec2 dir = projectile.Velocity2D.Normalized();
        if (dir.SqrLength() > 0) {
            Vec2 origin = projectile.transform().position().xy() + dir;
            for (const RaycastHit2D& h : Physics2D::RaycastAll(origin, -dir)) {
                GameObject* obj = h.collider->gameObject();
                if (!obj) continue;
                // A defence is the damageable on the struck object itself.
                IDamagable* defence = nullptr;
                for (auto& c : obj->components())
                    if (auto* d = ComponentCast<IDamagable>(c.get());
                        d && d->defenceKind() != DefenceKind::None) {
                        defence = d;
                        break;
                    }
                if (!defence) continue;
                if (defence->defenceKind() == DefenceKind::Shield) {
                    defence->Hit(obj, projectile);
                    return obj;
                }
                if (projectile.DmgType != DamageType::ELECTRICITY &&
                    obj->tag != projectile.gameObject()->tag) {
                    defence->Hit(obj, projectile);
                    return obj;
                }
            }
        }

        if (target && target->GetComponent<HeadMarker>()) {
            if (!isFrozen) ProjectileFx::PlaySound("CharacterHeadshot");
            // A one-shot burst: removed once it has played, or a long battle piles them up.
            if (GameObject* fx = ProjectilesManager::headshotPrefab())
                Destroy(Instantiate(*fx, target->transform().position() + Vec3{0, 1, 0}, 0),
                        ProjectileFx::kHitEffectLife);
            // The doubled value stays on the projectile for any later hit it makes.
            projectile.Damage *= 2;
        }
    }

    if (TotalImmunity) return target;

    if (!isFrozen) ProjectileFx::PlaySound("CharacterHit");
    if (IDamageReaction* reaction = eDamageFactory().GetReaction(projectile))
        reaction->Damage(target, projectile, this);
    return target;
}

void Character::Die() {
    if (isDead) return;
    KillAllTweens();
    ProjectileFx::PlaySound(isFrozen ? "CharacterFrozenDie" : "CharacterDie");
    DieEvent();
    isDead = true;
    if (Animator* a = GetAnimator()) a->SetEnabled(false);
    for (Rigidbody2D* body : RagdollParts()) {
        body->SetBodyType(RigidbodyType2D::Dynamic);
        body->SetGravityScale(body->gravityScale() * Random::Range(0.8f, 1.2f));
        GameObject* part = body->gameObject();
        // A projectile held by the figure is not a limb of the corpse.
        if (!part->GetComponent<SinglePartController>() && !part->GetComponent<Projectile>())
            part->AddComponent<SinglePartController>();
    }
}

void Character::KillAllTweens() {
    Tweens::Pause(gameObject());
    for (IPartForceReactor* r : gameObject()->GetComponentsInChildren<IPartForceReactor>()) r->Death();
}

// ---- SinglePartController

SinglePartController::SinglePartController() = default;
SinglePartController::SinglePartController(const SinglePartController& o) : Component(o) {}
SinglePartController::~SinglePartController() = default;

DamageFactory& SinglePartController::damageFactory() {
    if (!factory_) factory_ = std::make_unique<DamageFactory>();
    return *factory_;
}

GameObject* SinglePartController::Hit(GameObject* target, Projectile& projectile) {
    if (IDamageReaction* reaction = damageFactory().GetReaction(projectile))
        reaction->Damage(target, projectile, nullptr);
    return target;
}

}  // namespace qm
