/*
 * Turns a hit into its consequences for one fighter or one loose body part. The factory at the end
 * hands out one kept reaction per damage type, and the reactions lean on the shared rules at the
 * top for booking damage, pushing bodies and breaking ice. Freezing, burning and shocking go on
 * after Damage has returned, through timers and coroutines that keep using the reaction and the
 * fighter. Flags such as isFrozen and isShocked on the fighter are how one hit affects the
 * handling of the next, even across damage types.
 */
#include "game/projectiles/DamageReactions.h"

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/tween/SpriteTweens.h"
#include "engine/tween/Tween.h"
#include "game/core/ExtensionMethods.h"
#include "game/player/OwnershipManagers.h"
#include "game/presentation/effects/PhotoExploder.h"
#include "game/projectiles/Ball.h"
#include "game/projectiles/DamageFactory.h"
#include "game/projectiles/IFighter.h"
#include "game/projectiles/IFrozenLook.h"
#include "game/projectiles/LightningRayController.h"
#include "game/projectiles/Markers.h"
#include "game/projectiles/Projectile.h"
#include "game/projectiles/ProjectileFx.h"

namespace qm {

Ref<GameObject> DamageReaction::iceBlockSlot;

namespace {

// The figure's physics bodies, without a projectile it holds.
std::vector<Rigidbody2D*> FigureBodies(const IFighter& c) {
    std::vector<Rigidbody2D*> out;
    for (Rigidbody2D* rb : c.RagdollParts())
        if (!rb->gameObject()->GetComponent<Projectile>()) out.push_back(rb);
    return out;
}

// Returns references rather than raw pointers because the list is kept across many ticks, during
// which parts may be destroyed; Pick passes over the empty ones.
std::vector<Ref<CapsuleCollider2D>> Capsules(const IFighter& c) {
    std::vector<Ref<CapsuleCollider2D>> out;
    for (CapsuleCollider2D* cc : c.CapsuleParts()) out.emplace_back(cc);
    return out;
}

// One of the parts still there, each as likely; counted in place, as it runs every tick.
template <class T>
T* Pick(const std::vector<Ref<T>>& list) {
    int alive = 0;
    for (const auto& r : list) alive += r ? 1 : 0;
    if (alive == 0) return nullptr;
    int k = Random::Range(0, alive);
    // The && keeps k from being spent on a part that is gone. With {A, gone, C} and k = 1, A
    // lowers k to 0, the gone entry is skipped and C is returned.
    for (const auto& r : list)
        if (r && k-- == 0) return r.get();
    return nullptr;
}

// Waits on real time, so slowed game time does not stretch the delay. The callable is taken by
// value so that it lives in the coroutine through the wait.
Routine AfterRealSeconds(double seconds, std::function<void()> fn) {
    co_await WaitForSecondsRealtime(seconds);
    fn();
}

}  // namespace

// ---- shared rules

float DamageReaction::Resistance(const IFighter& c, DamageType type) { return c.GetResistance(type); }

bool DamageReaction::Book(IFighter& c, float damage, DamageType type) { return c.BookDamage(damage, type); }

Vec2 DamageReaction::UnitVelocity(const Projectile& p) { return p.Velocity2D.Normalized(); }

// A null body is ignored, so callers can pass the result of a component lookup unchecked.
void DamageReaction::Push(Rigidbody2D* body, Vec2 impulse) {
    if (body) body->AddForce(impulse, ForceMode2D::Impulse);
}

// Nothing here is resumed later, as the shock that calls this ends in death. A freeze runs its own
// sequence, which Thaw can reverse.
void DamageReaction::Immobilise(IFighter& c) {
    if (Animator* a = c.GetAnimator()) a->SetEnabled(false);
    Tweens::Pause(c.gameObject());
    c.KillAllTweens();
}

void DamageReaction::BreakFrozen(IFighter& character) {
    character.Die();
    // The fighter's own ice breaks. The shared slot names the block made last by anyone,
    // which may belong to another frozen fighter; it serves only when this one has none.
    GameObject* ice = nullptr;
    // Existing is used instead of GetReaction so that a mere lookup does not create an ice
    // reaction.
    if (auto* own = dynamic_cast<DamageReactionIce*>(character.eDamageFactory().Existing(DamageType::ICE)))
        if (own->iceSR) ice = own->iceSR->gameObject();
    if (!ice && iceBlockSlot && iceBlockSlot->transform().IsChildOf(character.transform()))
        ice = iceBlockSlot.get();
    // With no block, or one already being destroyed, the fighter only dies: there is no debris,
    // and its object is not removed here.
    if (!ice || ice->destroyPending()) return;
    // Detached in place, so that the ice breaks where it stood and does not go down with the
    // figure, which may be destroyed below.
    ice->transform().SetParent(nullptr, true);
    ProjectileFx::ShatterOptions o;
    o.explosionForce = 2;
    ProjectileFx::ShatterSprite(*ice, o);
    if (!character.RemovedByShatter()) return;
    // The figure breaks into shards with its ice when a photo exploder is at hand.
    if (GameObject* tmpl = ProjectilesManager::photoExplodeEffect())
        if (auto* exploder = Instantiate(*tmpl)->GetComponent<PhotoExploder>()) {
            exploder->ExplodePhoto(&character.transform(), true);
            return;
        }
    // Reached only when no exploder took the figure over; it then goes without shards.
    Destroy(character.gameObject());
}

// ---- physical

void DamageReactionPhysical::Damage(GameObject* target, Projectile& projectile, IFighter* character) {
    Rigidbody2D* above = target ? target->GetComponentInParent<Rigidbody2D>() : nullptr;
    if (!character) {
        // The raw velocity is scaled here, so a faster projectile pushes harder: (10, 0) gives an
        // impulse of (50, 0). The explosive reaction scales the unit vector instead and would give
        // (5, 0) at any speed.
        Push(above, projectile.Velocity2D * kPush);
        return;
    }
    if (character->isFrozen) {
        BreakFrozen(*character);
        if (projectile.DatabaseItem) Push(above, projectile.Velocity2D * kPush);
        return;
    }
    if (!Book(*character, projectile.Damage, damageType)) return;
    // Damaged counts upwards towards Health. With Health 100 and Damaged 90, a hit that books 15
    // reaches 105 and kills; a fighter that survives is not pushed.
    if (character->Damaged >= character->Health) {
        character->Die();
        Push(above, projectile.Velocity2D * kPush);
    }
}

// ---- explosive

void DamageReactionExplosive::BreakJoints(GameObject& part) {
    for (Joint2D* j : part.GetComponentsInChildren<Joint2D>(true)) {
        j->SetEnabled(false);
        GameObject* limb = j->gameObject();
        // Every jointed part is detached by itself, so a chain of nested parts comes apart piece
        // by piece instead of flying off as one limb.
        limb->transform().SetParent(nullptr, true);
        Destroy(limb, kLimbLife);
    }
}

void DamageReactionExplosive::Damage(GameObject* target, Projectile& projectile, IFighter* character) {
    Rigidbody2D* own = target ? target->GetComponent<Rigidbody2D>() : nullptr;
    const Vec2 unit = UnitVelocity(projectile);
    if (!character) {
        Push(own, unit * kPush);
        if (target) BreakJoints(*target);
        return;
    }
    if (character->isFrozen) {
        BreakFrozen(*character);
        Push(own, unit * kPush);
        return;
    }
    if (!Book(*character, projectile.Damage, damageType)) return;
    if (character->Damaged < character->Health) return;
    character->Die();
    // If the struck part is among these bodies, it gets this impulse of 5 and, from a projectile
    // with a catalogue item, another 50 below, so it leaves faster than the rest.
    for (Rigidbody2D* rb : FigureBodies(*character)) Push(rb, unit * kPush);
    if (projectile.DatabaseItem) Push(own, unit * kStrikePush);
    if (target) BreakJoints(*target);
}

// ---- ice

void DamageReactionIce::Damage(GameObject* /*target*/, Projectile& /*projectile*/, IFighter* character) {
    if (!character) return;
    float r = Resistance(*character, damageType);
    if (r >= 1) return;
    // A second ice hit shatters the fighter instead of prolonging the freeze.
    if (character->isFrozen) {
        BreakFrozen(*character);
        return;
    }
    // Resistance shortens the freeze, and the projectile's Damage is not booked at all. With r =
    // 0.25 the ice lasts 2 x 0.75 = 1.5 seconds.
    Freeze(*character, Duration * (1 - r));
}

namespace {
// The look is an interface that various components may implement, so each component is cast to
// find it. Inactive children are included, so that a part shown later matches the rest.
void ShowFrozen(IFighter& c, bool frozen) {
    for (Component* comp : c.gameObject()->GetComponentsInChildren<Component>(true))
        if (auto* look = dynamic_cast<IFrozenLook*>(comp)) look->SetFrozenLook(frozen);
}
}  // namespace

void DamageReactionIce::Freeze(IFighter& c, float seconds) {
    if (Animator* a = c.GetAnimator()) a->SetEnabled(false);
    ShowFrozen(c, true);
    Tweens::Pause(c.gameObject());
    c.isFrozen = true;
    c.KillAllTweens();
    if (GameObject* tmpl = ProjectilesManager::freezePrefab()) {
        GameObject* block = Instantiate(*tmpl, &c.transform());
        block->transform().localPosition = {};
        // The block and its sprite are kept separately because the sprite may sit on a child: Thaw
        // fades the sprite but must destroy the whole block.
        iceBlock = block;
        SpriteRenderer* sr = block->GetComponentInChildren<SpriteRenderer>(true);
        iceSR = sr;
        if (sr) {
            iceBlockSlot = sr->gameObject();
            // Starts invisible so that the ice fades in.
            sr->color.a = 0;
            DOFade(*sr, 1, kFadeTime);
        }
    }
    IFighter* who = &c;
    // The callback uses both this reaction and the fighter. It relies on the reaction lasting as
    // long as the fighter, whose factory owns it.
    ExtensionMethods::Invoke(&c, seconds, [this, who] { Thaw(*who); });
}

void DamageReactionIce::Thaw(IFighter& c) {
    // The timer is not cancelled when the fighter dies during the freeze, so a late call has to
    // end here.
    if (c.isDead) return;
    if (c.isWasFrozen) {
        // A second freeze always ends in shattering.
        BreakFrozen(c);
        return;
    }
    c.isFrozen = false;
    // Set by the first thaw the fighter survives; it sends the next thaw into the branch above.
    c.isWasFrozen = true;
    ShowFrozen(c, false);
    if (SpriteRenderer* sr = iceSR.get()) {
        // The callback holds its own reference to this block. If a new freeze replaces iceBlock
        // during the fade, the old block is still the one destroyed.
        Ref<GameObject> block = iceBlock;
        DOFade(*sr, 0, kFadeTime).OnComplete([block] {
            if (block) Destroy(block.get());
        });
    } else if (iceBlock) {
        Destroy(iceBlock.get());
    }
    Tweens::Play(c.gameObject());
    if (Animator* a = c.GetAnimator()) a->SetEnabled(true);
}

// ---- fire and poison

void DamageReactionOvertime::AttachEffect(GameObject& part) {
    // The subclass supplies the clone. Null means its template is not available, and then nothing
    // is recorded or placed.
    GameObject* fx = GetEffect();
    if (!fx) return;
    effects.emplace_back(fx);
    fx->transform().SetParent(&part.transform(), true);
    if (auto* col = part.GetComponent<Collider2D>()) {
        Bounds2D b = col->bounds();
        // A random spot in the collider's bounding box: centre 2 with extent 0.5 gives x from 1.5
        // to 2.5. Without a collider the effect stays where it was created.
        Vec2 at{Random::Range(b.center.x - b.extents.x, b.center.x + b.extents.x),
                Random::Range(b.center.y - b.extents.y, b.center.y + b.extents.y)};
        fx->transform().SetPosition(Vec3{at, 0});
    }
}

namespace {
// Waits before the first tick, so the hit itself books nothing and damage starts a tenth of a
// second later. The chain runs on the fighter that owns the reaction, which must stay alive while
// it does.
Routine TickChain(DamageReactionOvertime* self) {
    do {
        co_await WaitForSecondsRealtime(DamageReactionOvertime::kTick);
    } while (self->Tick());
}
}  // namespace

void DamageReactionOvertime::Damage(GameObject* target, Projectile& projectile, IFighter* character) {
    if (!character) {
        // A loose part burns or smokes for show only; no ticks are started for it.
        if (target) AttachEffect(*target);
        return;
    }
    if (character->isFrozen) {
        BreakFrozen(*character);
        return;
    }
    damageType = projectile.DmgType;
    // Any resistance below 1 leaves the over-time damage whole.
    if (Resistance(*character, damageType) >= 1) return;
    if (target) AttachEffect(*target);
    thisCharacter = character;
    // Hits add up, and the sum is booked per tick, not per second. A hit of 20 gives 2 per tick; a
    // further hit of 10 raises it to 3.
    damagePerSec += projectile.Damage / 10;
    if (allParts.empty()) allParts = Capsules(*character);
    // One chain serves all hits. A second one would book the whole summed damage again at each
    // tick.
    if (!isAffected) {
        isAffected = true;
        ProjectileFx::PlaySound(damageType == DamageType::FIRE ? "Burn" : "PoisonBubble");
        character->StartRoutine(TickChain(this));
    }
}

bool DamageReactionOvertime::Tick() {
    IFighter* c = thisCharacter.get();
    // If something else killed the fighter, the chain stops without calling the Die hook, so
    // poison releases no spores.
    if (!c || c->isDead) return false;
    // Added directly instead of through Book, so the check for death has to follow here.
    c->Damaged += damagePerSec;
    if (c->Damaged >= c->Health) {
        c->Die();
        Die();
        return false;
    }
    // Healing ends the chain without clearing damagePerSec. The flag is dropped only after 0.15
    // seconds, longer than one tick, which lets a fire chain and a poison chain on the same
    // fighter both notice it.
    if (c->isHealed) {
        for (auto& e : effects)
            if (e)
                for (ParticleSystem* ps : e->GetComponentsInChildren<ParticleSystem>(true)) ps->Stop();
        // The chain stays marked as running: later hits of this type only raise damagePerSec.
        c->StartRoutine(AfterRealSeconds(kHealPause, [c] { c->isHealed = false; }));
        return false;
    }
    // Each tick the fighter survives adds one more effect, so the flames or clouds spread over the
    // body.
    if (CapsuleCollider2D* part = Pick(allParts)) AttachEffect(*part->gameObject());
    return true;
}

GameObject* DamageReactionFire::GetEffect() {
    GameObject* tmpl = ProjectilesManager::burnEffectPrefab();
    return tmpl ? Instantiate(*tmpl) : nullptr;
}

GameObject* DamageReactionPoison::GetEffect() {
    GameObject* tmpl = ProjectilesManager::poisonEffectPrefab();
    return tmpl ? Instantiate(*tmpl) : nullptr;
}

void DamageReactionPoison::Die() {
    IFighter* dead = thisCharacter.get();
    ProjectileItem* item = ProjectilesManager::GetMagicBallByID(kSporeBallID);
    if (!dead || !item || !item->Prefab) return;
    const float speed = item->Speed;
    // The index is also the direction: -1 flies left, 0 nearly straight up and 1 right.
    for (int i = -1; i <= 1; ++i) {
        GameObject* go =
            Instantiate(*item->Prefab, dead->transform().position() + Vec3{0, kSporeHeight, 0}, 0);
        Destroy(go, kSporeLife);
        auto* spore = go->GetComponent<Ball>();
        if (spore) {
            spore->isCharged = true;
            spore->Originator = dead;
            spore->ChargeTime = 0.1f;
        }
        if (auto* p = go->GetComponent<Projectile>())
            if (Collider2D* col = p->collider()) col->SetEnabled(true);
        if (auto* rb = go->GetComponent<Rigidbody2D>()) {
            // The body must be dynamic before the impulse below, since forces do not move a
            // kinematic one.
            rb->SetBodyType(RigidbodyType2D::Dynamic);
            float n = static_cast<float>(Random::Range(4, 6));
            // The same n divides both axes, so it changes the strength of the throw and not its
            // angle. With speed 20, n = 4 and i = 1, x lies between 4.5 and 5.5 and the upward
            // impulse is 5.
            float x = (Random::Range(-0.1f, 0.1f) + static_cast<float>(i)) * speed / n;
            rb->AddForce({x, speed / n}, ForceMode2D::Impulse);
        }
    }
}

// ---- electricity

namespace {
Routine Shock(DamageReactionElectricity* self, IFighter* c, std::vector<Ref<CapsuleCollider2D>> parts) {
    // All twitch moments are drawn in advance, 0.03 to 0.05 seconds apart, which makes about 40 to
    // 67 of them in 2 seconds. The last may fall slightly past Duration.
    std::vector<double> at;
    for (double t = 0; t < self->Duration;) {
        t += Random::Range(0.03f, 0.05f);
        at.push_back(t);
    }
    const double start = Engine::Current().unscaledTime();
    for (double t : at) {
        // Measured from the common start, so that the overshoot of single waits does not add up.
        // After a slow frame, the moments already passed are handled at once without waiting.
        double wait = start + t - Engine::Current().unscaledTime();
        if (wait > 0) co_await WaitForSecondsRealtime(wait);
        if (c->isFrozen) {
            // Shattered: dead, so the remaining twitches and the kill have nothing left to do.
            DamageReaction::BreakFrozen(*c);
            co_return;
        }
        if (CapsuleCollider2D* part = Pick(parts)) {
            // The quaternion's z (the sine of half the angle), so twitches stay near the rest pose.
            Transform& tr = part->transform();
            // At 60 degrees this is the sine of 30, 0.5, so the new angle is 0.5 plus the draw
            // instead of 60 plus the draw. Twitches therefore do not pile up into a spin.
            float quatZ = std::sin(tr.localRotation * kDeg2Rad * 0.5f);
            tr.localRotation = quatZ + static_cast<float>(Random::Range(-20, 20));
        }
    }
    // Another hit may have killed the fighter during the twitching.
    if (c->isDead) co_return;
    if (c->isFrozen) DamageReaction::BreakFrozen(*c);
    c->isShocked = false;
    c->Die();
}
}  // namespace

// The projectile's Damage plays no part: a fighter below full resistance twitches for Duration and
// is then killed by Shock, whatever its Health.
void DamageReactionElectricity::Damage(GameObject* /*target*/, Projectile& projectile, IFighter* character) {
    if (!character) return;
    if (character->isFrozen) {
        BreakFrozen(*character);
        return;
    }
    // A second shock would start another routine on the same parts.
    if (character->isShocked) return;
    character->isShocked = true;
    if (Resistance(*character, damageType) >= 1) return;
    Immobilise(*character);
    ProjectileFx::PlaySound("ElectricShock");
    std::vector<Ref<CapsuleCollider2D>> parts = Capsules(*character);

    GameObject* rayTemplate = projectile.DatabaseItem && projectile.DatabaseItem->ImpactPrefab
                                  ? projectile.DatabaseItem->ImpactPrefab
                                  : projectile.ImpactEffect.get();
    // An impact prefab without a ray controller is an ordinary effect and is not used here; the
    // shock itself goes on without rays.
    if (rayTemplate && rayTemplate->GetComponentInChildren<LightningRayController>(true)) {
        for (int i = 0; i < kRays; ++i) {
            CapsuleCollider2D* a = Pick(parts);
            CapsuleCollider2D* b = Pick(parts);
            if (!a || !b) break;
            GameObject* go = Instantiate(*rayTemplate, a->transform().position(), 0);
            go->GetComponentInChildren<LightningRayController>(true)->SetSides(a->transform(),
                                                                               b->transform());
        }
    }
    // The routine takes over the list, because this function returns long before the last twitch.
    character->StartRoutine(Shock(this, character, std::move(parts)));
}

// ---- critical

void DamageReactionCritical::Damage(GameObject* target, Projectile& projectile, IFighter* character) {
    // Searches the target and what hangs below it, whereas the physical reaction searches upwards.
    Rigidbody2D* below = target ? target->GetComponentInChildren<Rigidbody2D>() : nullptr;
    const Vec2 unit = UnitVelocity(projectile);
    if (!character) {
        Push(below, unit * kPush);
        return;
    }
    // Booked before anything else, also on a frozen or immune fighter.
    character->Damaged += kCriticalDamage;
    if (character->isFrozen) {
        BreakFrozen(*character);
        return;
    }
    if (Resistance(*character, damageType) >= 1) return;
    // Called outright, so the kill does not depend on Health being within the 1000 just booked.
    character->Die();
    if (projectile.DatabaseItem) Push(below, unit * kPush);
}

// ---- black hole

void DamageReactionBlackhole::Damage(GameObject* target, Projectile& projectile, IFighter* character) {
    // Null when a projectile of this type is not a BlackHoleBall: a fighter can still die from it,
    // but nothing is dragged.
    currentBlackHole = dynamic_cast<BlackHoleBall*>(&projectile);
    BlackHoleBall* hole = currentBlackHole.get();
    if (character) {
        if (character->isFrozen) BreakFrozen(*character);
        if (Resistance(*character, damageType) >= 1) return;
        character->Die();
        ProjectileFx::PlaySound("BlackHole");
        if (hole)
            for (Rigidbody2D* rb : FigureBodies(*character)) hole->Drag(*rb);
        return;
    }
    if (!hole || !target) return;
    // Speed is tested per body, so a limb's slow pieces can be caught while a fast one escapes.
    for (Rigidbody2D* rb : target->GetComponentsInChildren<Rigidbody2D>())
        if (rb->velocity().Length() < kMaxLooseSpeed) hole->Drag(*rb);
}

// ---- life drain

void DamageReactionLifedrain::Damage(GameObject* /*target*/, Projectile& projectile, IFighter* character) {
    if (!character) return;
    if (character->isFrozen) {
        BreakFrozen(*character);
        return;
    }
    // Full resistance also denies the mage its healing. Otherwise the gain is a flat 10, however
    // much was drained.
    if (!Book(*character, projectile.Damage, damageType)) return;
    // The search runs again if the remembered mage no longer exists.
    if (!player)
        if (auto* marker = Engine::Current().FindObjectOfType<PlayerMarker>())
            player = marker->gameObject()->GetComponentInChildren<IFighter>();
    // The mage is fed by what it drains from others, never by a drain on itself.
    if (IFighter* mage = player.get(); mage && mage != character) {
        mage->Heal(kHeal);
        ProjectileFx::PlaySound("LifeSteal");
    }
}

// ---- factory

IDamageReaction* DamageFactory::Existing(DamageType type) const {
    auto it = reactions_.find(type);
    return it == reactions_.end() ? nullptr : it->second.get();
}

IDamageReaction* DamageFactory::GetReaction(const Projectile& projectile) {
    return GetReaction(projectile.DmgType);
}

IDamageReaction* DamageFactory::GetReaction(DamageType type) {
    // Returning the same object each time is what lets state such as damagePerSec and isAffected
    // carry over from hit to hit.
    if (auto it = reactions_.find(type); it != reactions_.end()) return it->second.get();
    std::unique_ptr<IDamageReaction> r;
    // A value that matches no case leaves r null. That null is stored as well, so the next request
    // finds it in the map.
    switch (type) {
        case DamageType::PHYSICAL:
            r = std::make_unique<DamageReactionPhysical>();
            break;
        case DamageType::EXPLOSIVE:
            r = std::make_unique<DamageReactionExplosive>();
            break;
        case DamageType::ICE:
            r = std::make_unique<DamageReactionIce>();
            break;
        case DamageType::FIRE:
            r = std::make_unique<DamageReactionFire>();
            break;
        case DamageType::POISON:
            r = std::make_unique<DamageReactionPoison>();
            break;
        case DamageType::ELECTRICITY:
            r = std::make_unique<DamageReactionElectricity>();
            break;
        case DamageType::CRITICAL:
            r = std::make_unique<DamageReactionCritical>();
            break;
        case DamageType::BLACKHOLE:
            r = std::make_unique<DamageReactionBlackhole>();
            break;
        case DamageType::LIFEDRAIN:
            r = std::make_unique<DamageReactionLifedrain>();
            break;
    }
    // Taken before the move, which leaves r empty.
    IDamageReaction* raw = r.get();
    reactions_.emplace(type, std::move(r));
    return raw;
}

}  // namespace qm
