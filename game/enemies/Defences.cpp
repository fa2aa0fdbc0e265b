/*
 * Decides what stops a projectile before it reaches a figure, and dresses figures in the gear that
 * does so. Shields and helmets are passive: a Hit call makes them block, deflect, crack or come
 * off. Active defences add a trigger circle round the enemy; a projectile entering it passes
 * through ShouldFire to InvokeSkill, which raises an absorbing shield or teleports the enemy, and
 * a cooldown follows success. ArmorPart rebuilds its piece from the player's worn items when the
 * equipment event arrives, and ChainController joins links into a hanging chain at start.
 */
#include "game/enemies/Defences.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Joint2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Renderer.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tween.h"
#include "game/combat/Character.h"
#include "game/combat/CharacterEnemy.h"
#include "game/core/EventManager.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/GameEvents.h"
#include "game/player/CatalogueItems.h"
#include "game/player/OwnershipManagers.h"
#include "game/player/PlayerManager.h"
#include "game/projectiles/Ball.h"
#include "game/projectiles/Projectile.h"
#include "game/projectiles/ProjectileFx.h"

namespace qm {

namespace {

/// Moves an object and everything below it to a physics layer.
void SetLayerDeep(GameObject& go, int layer) {
    go.ForEachInTree([layer](GameObject& g) { g.layer = layer; });
}

}  // namespace

// ---------------------------------------------------------------- shield

SpriteRenderer* ShieldController::renderer() {
    // Looked up on first use and remembered. An object without a renderer gives null, so callers
    // test the result.
    if (!renderer_) renderer_ = GetComponent<SpriteRenderer>();
    return renderer_.get();
}

void ShieldController::Init(ShieldType type) {
    // Stored before the sprite is chosen because Resists and Hit decide by Type later on.
    Type = type;
    switch (type) {
        case ShieldType::NONE:
            Destroy(gameObject());
            break;
        case ShieldType::WOODEN:
            if (SpriteRenderer* sr = renderer()) sr->SetSprite(WoodShieldImage);
            break;
        case ShieldType::IRON:
            if (SpriteRenderer* sr = renderer()) sr->SetSprite(IronShieldImage);
            break;
    }
}

// Looks through the entries for the shield's own Type; with no matching entry the damage type is
// not resisted.
bool ShieldController::Resists(DamageType type) const {
    for (const ShieldResistances& sr : Resistances)
        if (sr.Type == Type)
            for (const Resistance& r : sr.Resistances)
                if (r.Type == type) return true;
    return false;
}

// Returns null once broken, otherwise the target, even for the hit that breaks the shield. A black
// hole is answered before any sound or damage. Wood takes two unresisted hits: the first cracks
// it, the second breaks it, while resisted ones do not count.
GameObject* ShieldController::Hit(GameObject* target, Projectile& projectile) {
    if (isBroken) return nullptr;
    if (projectile.DmgType == DamageType::BLACKHOLE) return target;
    if (Resists(projectile.DmgType)) {
        ProjectileFx::PlaySound(Type == ShieldType::WOODEN ? "ShieldWoodHit" : "ShieldBlock");
        return target;
    }
    if (Type != ShieldType::WOODEN) {  // iron stays whole
        ProjectileFx::PlaySound("ShieldBlock");
        return target;
    }
    if (!isWoodenDamaged)
        Crack(projectile);
    else
        Break();
    return target;
}

void ShieldController::Crack(Projectile& projectile) {
    // This flag is what sends the next unresisted hit to Break instead of here.
    isWoodenDamaged = true;
    ProjectileFx::PlaySound("ShieldCrack");
    if (SpriteRenderer* sr = renderer()) sr->SetSprite(WoodShieldBrokenImage);
    GameObject* splinter = Engine::Current().CreateObject("ShieldSplinter");
    splinter->layer = Layers::Debris;
    splinter->transform().SetPosition(transform().position());
    splinter->transform().localScale = transform().lossyScale();
    auto* sr = splinter->AddComponent<SpriteRenderer>();
    sr->SetSprite(WoodShieldPartImage);
    if (SpriteRenderer* own = renderer()) {
        sr->sortingLayerName = own->sortingLayerName;
        // One above the shield's own order, so the splinter is drawn in front: order 5 gives 6.
        sr->sortingOrder = own->sortingOrder + 1;
    }
    auto* rb = splinter->AddComponent<Rigidbody2D>();
    splinter->AddComponent<BoxCollider2D>()->SetSize({0.2f, 0.3f});
    Vec2 dir = projectile.Velocity2D.Normalized();
    rb->AddForce(dir * Random::Range(4.0f, 10.0f), ForceMode2D::Impulse);
    rb->AddTorque(Random::Range(-3.0f, 3.0f), ForceMode2D::Impulse);
    Destroy(splinter, 5);
}

void ShieldController::Break() {
    // Set first, so from here on Hit returns null for this shield.
    isBroken = true;
    ProjectileFx::PlaySound("ShieldBreak");
    // The bearer is found before the shield leaves the body.
    IShieldBearer* bearer = gameObject()->GetComponentInParent<IShieldBearer>();
    std::vector<Joint2D*> joints;
    gameObject()->GetComponents<Joint2D>(joints);
    // The joints are released before the body turns dynamic, or they would go on tying the loose
    // shield to the figure.
    for (Joint2D* j : joints) j->SetEnabled(false);
    transform().SetParent(nullptr, true);
    if (auto* rb = GetComponent<Rigidbody2D>()) {
        rb->SetBodyType(RigidbodyType2D::Dynamic);
        rb->SetSimulated(true);
    }
    ProjectileFx::ShatterOptions o;
    o.cuts = Random::Range(2, 6);
    o.explosionForce = 20;
    for (GameObject* piece : ProjectileFx::ShatterSprite(*gameObject(), o)) pieces.emplace_back(piece);
    pieces.clear();
    // Told last, when the shield is already detached and shattered.
    if (bearer) bearer->BrokeShield();
}

// ---------------------------------------------------------------- helmet

void HelmetController::Awake() {
    body_ = GetComponent<Rigidbody2D>();
    collider_ = GetComponent<Collider2D>();
    // The search starts at the parent and gives the whole helmet the layer of the figure wearing
    // it. A helmet without a parent keeps its own layer.
    if (Transform* p = transform().parent())
        if (auto* c = p->gameObject()->GetComponentInParent<Character>())
            SetLayerDeep(*gameObject(), c->gameObject()->layer);
}

// Returns the helmet itself, not the target, as the object struck. With Health 10 and hits of 4,
// the first two leave 6 and 2 and are deflected; the third leaves -2 and knocks the helmet off,
// and that projectile is not reflected.
GameObject* HelmetController::Hit(GameObject* /*target*/, Projectile& projectile) {
    if (isKnockedOff) return nullptr;
    if (projectile.DmgType == DamageType::BLACKHOLE) return gameObject();
    Health -= projectile.Damage;
    if (Health <= 0) {
        KnockOff(projectile.Velocity2D.Normalized());
    } else {
        ProjectileFx::PlaySound("HelmetDeflect");
        // The deflected projectile now belongs to the helmet's side.
        projectile.gameObject()->tag = gameObject()->tag;
        projectile.Reflect(transform());
    }
    return gameObject();
}

void HelmetController::KnockOff(Vec2 direction) {
    isKnockedOff = true;
    ProjectileFx::PlaySound("HelmetBreak");
    // Off while the helmet leaves the head, so it does not collide with the figure it was sitting
    // on; the routine below turns it on again.
    if (Collider2D* c = collider_.get()) c->SetEnabled(false);
    gameObject()->ForEachInTree([](GameObject& g) { g.tag = "Untagged"; });
    // Loose, it is debris: nothing strikes it and it stops nothing.
    SetLayerDeep(*gameObject(), Layers::Debris);
    transform().SetParent(nullptr, true);
    if (Rigidbody2D* rb = body_.get()) {
        rb->SetBodyType(RigidbodyType2D::Dynamic);
        // A projectile flying along (1, 0) gives an impulse of (5, 10), so the helmet goes up more
        // than sideways.
        rb->AddForce(Vec2{0, 1} * 10 + direction * 5, ForceMode2D::Impulse);
        rb->AddTorque(3, ForceMode2D::Impulse);
    }
    onHelmetBroken();
    // The collider is passed as a parameter, not captured: parameters are copied into the
    // coroutine's frame, while captures would die with this temporary lambda before the wait ends.
    // The Ref is tested again afterwards, as the helmet may be gone by then.
    StartRoutine([](Ref<Collider2D> c) -> Routine {
        co_await WaitForSecondsRealtime(0.5);
        if (Collider2D* col = c.get()) col->SetEnabled(true);
    }(collider_));
    Destroy(gameObject(), 10);
}

// ---------------------------------------------------------------- enemy helmet

int EnemyHelmet::helmetIndex = 0;

// helmetIndex is shared by all enemies, so they take turns: with three helmets the picks run 0, 1,
// 2, 0. An index left over from a longer list falls back to 0. An empty list leaves the index
// alone, while an empty slot still uses up its turn.
void EnemyHelmet::Start() {
    if (Helmets.empty()) return;
    int idx = helmetIndex;
    if (idx < 0 || idx >= static_cast<int>(Helmets.size())) idx = 0;
    if (GameObject* tmpl = Helmets[static_cast<size_t>(idx)].get()) {
        GameObject* h = Instantiate(*tmpl, &transform());
        h->transform().localPosition = {};
        h->transform().localScale = {-1, 1, 1};
        // The helmet takes the enemy's tag because HelmetController hands its own tag to the
        // projectiles it deflects.
        h->ForEachInTree([this](GameObject& g) { g.tag = gameObject()->tag; });
        // Over the head it sits on, whatever sorting base the enemy's figure has.
        Transform* up = transform().parent();
        if (const SpriteRenderer* head = up ? up->gameObject()->GetComponent<SpriteRenderer>() : nullptr)
            for (SpriteRenderer* sr : h->GetComponentsInChildren<SpriteRenderer>(true)) {
                // Replaces the prefab's sorting instead of adding to it, so the parts of one
                // helmet all share a single order.
                sr->sortingLayerName = head->sortingLayerName;
                sr->sortingOrder = head->sortingOrder + 1;
            }
    }
    helmetIndex = idx + 1 >= static_cast<int>(Helmets.size()) ? 0 : idx + 1;
}

// ---------------------------------------------------------------- active defences

bool EnemyInBox(Vec2 centre, Vec2 size) {
    for (Collider2D* c : Physics2D::OverlapBoxAll(centre, size, 0))
        if (c->gameObject() && c->gameObject()->GetComponentInParent<CharacterEnemy>()) return true;
    return false;
}

void EnemyCharacterDefence::Start() {
    if (!GetComponent<Rigidbody2D>()) {
        auto* rb = gameObject()->AddComponent<Rigidbody2D>();
        rb->SetBodyType(RigidbodyType2D::Kinematic);
        // The figure's parts got their group before this body was there: in it, the circle never
        // pairs with its own figure, whose parts it would only be told about and ignore.
        if (const Character* owner = gameObject()->GetComponentInParent<Character>())
            for (const Rigidbody2D* part : owner->gameObject()->GetComponentsInChildren<Rigidbody2D>(true))
                if (part != rb && part->ignoreCollisionGroup() != 0) {
                    // Bodies in group 0 are passed over and the first other group found is used.
                    // The new body is skipped since it can turn up in the same search.
                    rb->SetIgnoreCollisionGroup(part->ignoreCollisionGroup());
                    break;
                }
    }
    auto* circle = gameObject()->AddComponent<CircleCollider2D>();
    circle->SetRadius(DetectionRadius);
    circle->SetOffset({0, DetectionHeight});
    circle->SetTrigger(true);
    // detection, character and animator must be set before Init runs: the derived classes read
    // them there, and the teleport needs detection to leave this circle out of its list.
    detection = circle;
    gameObject()->layer = Layers::EnemyDefence;
    character = gameObject()->GetComponentInParent<Character>();
    if (Character* c = character.get()) animator = c->GetAnimator();
    Init();
}

// Tags are compared for both the collider's object and the projectile's, as the collider may sit
// on a child with another tag. A frozen owner does not react, which also covers the time of a
// teleport, since the jump sets isFrozen.
bool EnemyCharacterDefence::ShouldFire(Collider2D& other) const {
    if (!isReady) return false;
    GameObject* go = other.gameObject();
    if (!go || go->tag == gameObject()->tag || go->layer == Layers::Debris) return false;
    // Only the other side's projectiles: not debris, loose helmets or falling limbs.
    Projectile* p = go->GetComponentInParent<Projectile>();
    if (!p || p->isCollided || p->gameObject()->tag == gameObject()->tag) return false;
    if (Animator* a = animator.get(); a && a->HasParameter("lerpForce") && a->GetFloat("lerpForce") != 0)
        return false;
    Character* c = character.get();
    if (!c || c->isDead || c->isFrozen || c->isShocked) return false;
    return true;
}

void EnemyCharacterDefence::OnTriggerEnter2D(Collider2D& other) {
    if (!ShouldFire(other)) return;
    // The cooldown starts after a success alone. When the skill refuses, for instance because no
    // free spot was found, the defence stays ready for the next projectile.
    if (!InvokeSkill()) return;
    isReady = false;
    ExtensionMethods::InvokeWithTimeScale(this, CooldownTime, [this] { isReady = true; });
}

void EnemyCharacterDefenceShield::Init() {
    GameObject* tmpl = ShieldPrefab.get();
    Character* c = character.get();
    if (!tmpl || !c) return;
    // Created under the character because the absorber's Awake looks for a Character among its
    // parents. It is then detached, so it no longer follows the enemy; InvokeSkill places it each
    // time.
    GameObject* go = Instantiate(*tmpl, &c->transform());
    go->transform().localPosition = {};
    go->transform().SetParent(nullptr, true);
    shield = go->GetComponent<EnemyShieldAbsorber>();
    // The shield is up for half the cooldown, so it closes before it can be raised again: a
    // cooldown of 4 s gives 2 s.
    if (EnemyShieldAbsorber* s = shield.get()) s->Time = CooldownTime * 0.5f;
}

// Reports failure if the shield or its owner is gone, and no cooldown starts then.
bool EnemyCharacterDefenceShield::InvokeSkill() {
    EnemyShieldAbsorber* s = shield.get();
    Character* c = character.get();
    if (!s || !c) return false;
    s->transform().SetPosition(c->transform().position() + Vec3{0, DetectionHeight, 0});
    s->Enable();
    return true;
}

void EnemyShieldAbsorber::Awake() {
    ownAnimator = GetComponent<Animator>();
    character = gameObject()->GetComponentInParent<Character>();
    if (Character* c = character.get()) enemyAnimator = c->GetAnimator();
    if (Animator* a = ownAnimator.get()) a->SetEnabled(false);
    // The designed size is kept before the scale goes to zero; Enable grows the shield back to it.
    fullScale = transform().localScale;
    transform().localScale = {0, 0, 1};
}

void EnemyShieldAbsorber::Enable() {
    isUp = true;
    ProjectileFx::PlaySound("EnemyShieldUp");
    // Stops a shrink still in progress, which would fight the growth. It works because both tweens
    // name this object as their target.
    Tweens::Kill(gameObject());
    DOScale(transform(), fullScale, 0.3f).SetEase(Ease::OutBounce).SetTarget(gameObject());
    if (Animator* a = enemyAnimator.get(); a && a->HasParameter("SkillDefend")) a->SetTrigger("SkillDefend");
    CancelInvoke("Disable");
    ExtensionMethods::InvokeWithTimeScale(this, Time, [this] { Disable(); });
}

void EnemyShieldAbsorber::Disable() {
    // The shield stops absorbing at once, though it stays visible for the 0.3 s it takes to
    // shrink. The object is kept for the next use.
    isUp = false;
    Tweens::Kill(gameObject());
    DOScale(transform(), Vec3{0, 0, 1}, 0.3f).SetEase(Ease::InBounce).SetTarget(gameObject());
}

void EnemyShieldAbsorber::OnTriggerEnter2D(Collider2D& other) {
    GameObject* go = other.gameObject();
    if (!go || !isUp || go->tag == gameObject()->tag) return;
    Projectile* p = go->GetComponentInChildren<Projectile>();
    if (!p) p = go->GetComponentInParent<Projectile>();
    if (!p || p->isCollided) return;
    // Awake switched the animator off, so the impact animation waits for the first projectile
    // caught.
    if (Animator* a = ownAnimator.get()) a->SetEnabled(true);
    Vec2 from = p->transform().position().xy();
    Vec2 to = transform().position().xy();
    // Turned along the line from the projectile to the shield's centre, so the effect matches the
    // side of the impact.
    transform().SetRotation((to - from).AngleDeg());
    Impact(*p);
}

void EnemyShieldAbsorber::Impact(Projectile& projectile) {
    std::vector<BallTailMarker*> tails =
        projectile.gameObject()->GetComponentsInChildren<BallTailMarker>(true);
    if (!tails.empty()) {
        GameObject* tail = tails.front()->gameObject();
        // Detached first, or the tail would vanish with the projectile; this way it lasts 0.7 s
        // longer.
        tail->transform().SetParent(nullptr, true);
        Destroy(tail, 0.7f);
    }
    // Destruction waits for the end of the frame. Until then this flag makes ShouldFire and other
    // absorbers ignore the projectile.
    projectile.isCollided = true;
    Destroy(projectile.gameObject());
}

void EnemyShieldAbsorber::Update() {
    Character* c = character.get();
    // The detached shield does not go away with its owner, so it watches for the owner's death or
    // removal. The removing flag lets the closing start once, and the delay below matches the 0.3
    // s shrink.
    if (removing || (c && !c->isDead)) return;
    removing = true;
    Disable();
    Destroy(gameObject(), 0.3f);
}

void EnemyCharacterDefenceTeleport::Init() {
    Character* c = character.get();
    if (!c) return;
    colliders.clear();
    // Inactive children are included. The detection circle is left out, so it stays on while the
    // figure's other colliders are off during a jump.
    for (Collider2D* col : c->GetComponentsInChildren<Collider2D>(true))
        if (col != detection.get()) colliders.emplace_back(col);
    scale = c->transform().localScale;
}

bool EnemyCharacterDefenceTeleport::InvokeSkill() {
    Character* c = character.get();
    if (!c) return false;
    Vec2 point{};
    bool found = false;
    // Up to 20 random points are tried. A zone with x = 2 and w = 3 gives x between 2 and 5, and a
    // point counts if the box centred boxLift above it holds no enemy.
    for (int i = 0; i < 20 && !found; ++i) {
        point = {Random::Range(TeleportZone.x, TeleportZone.x + TeleportZone.w),
                 Random::Range(TeleportZone.y, TeleportZone.y + TeleportZone.h)};
        found = !EnemyInBox(point + Vec2{0, boxLift}, boxSize);
    }
    // Leaves before anything has changed, so a failed search has no sound, effect or cooldown.
    if (!found) return false;
    Transform& t = c->transform();
    if (GameObject* fx = TeleportEffectPrefab.get()) ProjectileFx::SpawnEffect(fx, t.position());
    ProjectileFx::PlaySound(TeleportSoundName);
    for (auto& col : colliders)
        if (Collider2D* cc = col.get()) cc->SetEnabled(false);
    c->isFrozen = true;
    Ref<Character> who = c;
    // Shrink for 0.1 s, move while invisible, grow for 0.2 s. The callbacks run after this method
    // has returned, so the point is copied and the character is held by a Ref that each callback
    // tests.
    DOScale(t, Vec3{0, 0, 1}, 0.1f).SetTarget(c->gameObject()).OnComplete([this, who, point] {
        Character* ch = who.get();
        if (!ch) return;
        Transform& tr = ch->transform();
        tr.SetPosition(Vec3{point, 0});
        ProjectileFx::PlaySound(TeleportSoundName);
        if (GameObject* fx = TeleportEffectPrefab.get()) ProjectileFx::SpawnEffect(fx, tr.position());
        DOScale(tr, scale, 0.2f).SetTarget(ch->gameObject()).OnComplete([this, who] {
            // Colliders come back once the figure has its full size again, and the freeze ends
            // right after, so it can neither be struck nor act in mid-jump.
            for (auto& col : colliders)
                if (Collider2D* cc = col.get()) cc->SetEnabled(true);
            if (Character* chr = who.get()) chr->isFrozen = false;
        });
    });
    return true;
}

}  // namespace qm

namespace qm {

// ---------------------------------------------------------------- mage armour

bool ArmorPart::CheckWeared(const std::string& param) { return !param.empty() && param != "none"; }

void ArmorPart::OnEnable() {
    EventManager::StartListening(Events::PlayerArmorEquipped, this, &ArmorPart::RefreshSprite);
    // A change made while the figure was hidden shows when it comes back.
    if (started_) RefreshSprite();
}

void ArmorPart::OnDisable() {
    EventManager::StopListening(Events::PlayerArmorEquipped, this, &ArmorPart::RefreshSprite);
}

void ArmorPart::Start() {
    started_ = true;
    RefreshSprite();
}

// Rebuilds from nothing on each call: the old piece goes, then the id for this Type is looked up.
// The four arm parts share one set id and the four leg parts another. If nothing is worn or the id
// is unknown, piece_ stays empty.
void ArmorPart::RefreshSprite() {
    if (GameObject* old = piece_.get()) {
        // Hidden at once: the removal itself waits for the end of the frame.
        old->SetActive(false);
        Destroy(old);
    }
    piece_ = {};
    const ArmorItem& worn = PlayerManager::Items.ArmorWeared;
    auto wear = [this](const std::string& id) {
        if (!CheckWeared(id)) return;
        if (ArmorSet* set = ArmorManager::GetSetByID(id)) SetArmor(*set);
    };
    switch (Type) {
        case ArmorPartType::BODY:
            wear(worn.BodySetID);
            break;
        case ArmorPartType::L_ARM_TOP:
        case ArmorPartType::L_ARM_BOTTOM:
        case ArmorPartType::R_ARM_TOP:
        case ArmorPartType::R_ARM_BOTTOM:
            wear(worn.ArmsSetID);
            break;
        case ArmorPartType::L_LEG_TOP:
        case ArmorPartType::L_LEG_BOTTOM:
        case ArmorPartType::R_LEG_TOP:
        case ArmorPartType::R_LEG_BOTTOM:
            wear(worn.LegsSetID);
            break;
        case ArmorPartType::HELMET:
            if (CheckWeared(worn.HeadSetID)) SetHelmet(worn.HeadSetID);
            break;
        case ArmorPartType::BODY_BOTTOM:
            break;
    }
}

void ArmorPart::DrawOverLimb(GameObject& copy) const {
    const SpriteRenderer* own = limb.get();
    if (!own) return;
    for (SpriteRenderer* sr : copy.GetComponentsInChildren<SpriteRenderer>(true)) {
        sr->sortingLayerName = own->sortingLayerName;
        // Added, not assigned, so the copy's parts keep their order among themselves: on a limb at
        // 10, parts at 1 and 2 become 11 and 12. Call this once per copy, as a second call would
        // add the base again.
        sr->sortingOrder += own->sortingOrder;
    }
}

void ArmorPart::SetArmor(const ArmorSet& set) {
    if (!set.Prefab) return;
    const ArmorPartMarker* marker = nullptr;
    // The first marker of this part's Type wins, and just the object carrying it is copied, not
    // the whole set.
    for (const ArmorPartMarker* m : set.Prefab->GetComponentsInChildren<ArmorPartMarker>(true))
        if (m->Type == Type) {
            marker = m;
            break;
        }
    if (!marker) return;
    GameObject* copy = Instantiate(*marker->gameObject(), &transform());
    // The marked object's own picture is the bare figure part: the figure already shows it.
    if (auto* bare = copy->GetComponent<SpriteRenderer>()) {
        // Disabled as well as destroyed, because the removal comes later and the bare part would
        // show until then.
        bare->SetEnabled(false);
        Destroy(bare);
    }
    Transform& t = copy->transform();
    t.localPosition = {};
    t.localRotation = 0;
    t.localScale.x = -t.localScale.x;
    copy->tag = gameObject()->tag;
    DrawOverLimb(*copy);
    piece_ = copy;
}

void ArmorPart::SetHelmet(const std::string& id) {
    Transform& t = transform();
    // Clears all children, not just piece_, so nothing else may be kept under a helmet part.
    // Counting down keeps the remaining indexes valid if a child leaves the list, and the test
    // before the decrement ends the loop without wrapping below 0.
    for (size_t i = t.childCount(); i-- > 0;) {
        GameObject* child = t.GetChild(i).gameObject();
        child->SetActive(false);
        Destroy(child);
    }
    piece_ = {};
    if (!CheckWeared(id)) return;
    const Helmet* helmet = ArmorManager::GetHelmetByID(id);
    if (!helmet || !helmet->HelmetPrefab) return;
    GameObject* go = Instantiate(*helmet->HelmetPrefab, &t);
    go->tag = gameObject()->tag;
    DrawOverLimb(*go);
    piece_ = go;
}

// ---------------------------------------------------------------- chain

void ChainController::Start() {
    Rigidbody2D* previous = ChainStart.get();
    Vec2 anchor{0, 0};
    for (size_t i = 0; i < transform().childCount(); ++i) {
        GameObject* link = transform().GetChild(i).gameObject();
        if (!link->GetComponent<ChainPartMarker>()) continue;
        if (auto* hinge = link->GetComponentInChildren<HingeJoint2D>(true)) {
            // Must be off, or the joint would work out its own connected anchor in place of the
            // one set below.
            hinge->SetAutoConfigureConnectedAnchor(false);
            hinge->SetConnectedBody(previous);
            hinge->SetConnectedAnchor(anchor);
        }
        if (auto* rb = link->GetComponentInChildren<Rigidbody2D>(true)) previous = rb;
        anchor = {0, -ChainPartHeight};
    }
    // previous is now the last link's body, so ChainEnd hangs from its lower end. With no links at
    // all it is joined to ChainStart instead.
    if (HingeJoint2D* end = ChainEnd.get()) {
        end->SetAutoConfigureConnectedAnchor(false);
        end->SetConnectedBody(previous);
        end->SetConnectedAnchor({0, -ChainPartHeight});
    }
}

}  // namespace qm
