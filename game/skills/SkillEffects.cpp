/*
 * Implements the skill effects: a blow on every enemy, a decoy, a fairy archer, shields, a black
 * hole and a meteor rain. Init prepares an effect once at registration, Begin starts each use, and
 * the use ends through DisableComplete, in some effects after a closing tween. The objects are
 * switched off between uses, not rebuilt, so Begin has to reset what the last use left behind. The
 * blow and the black hole carry a projectile component of their own, whose damage and direction
 * are set before each hit.
 */
#include "game/skills/SkillEffects.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/LineRenderer.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tween.h"
#include "game/combat/Character.h"
#include "game/combat/CharacterEnemy.h"
#include "game/combat/PlayerMageController.h"
#include "game/combat/SinglePartController.h"
#include "game/core/ExtensionMethods.h"
#include "game/player/CatalogueItems.h"
#include "game/player/OwnershipManagers.h"
#include "game/projectiles/Arrow.h"
#include "game/projectiles/Ball.h"
#include "game/projectiles/Markers.h"
#include "game/projectiles/Projectile.h"
#include "game/projectiles/ProjectileFx.h"

namespace qm {

// Compares the exact type name, on the object and then on each parent up to the root, so classes
// whose headers are not included here can be recognised too.
bool HasComponentNamed(const GameObject& go, std::string_view typeName) {
    for (const Transform* t = &go.transform(); t; t = t->parent())
        for (const auto& c : t->gameObject()->components())
            if (typeName == c->TypeName()) return true;
    return false;
}

namespace {
constexpr float kRad2Deg = 57.2957795f;
// Grown from and shrunk to this rather than 0: colliders scale with the object and must keep an area.
constexpr float kTinyScale = 0.01f;

// Degrees counter-clockwise from the x axis; a zero vector gives 0.
float AngleOf(Vec2 v) { return std::atan2(v.y, v.x) * kRad2Deg; }

/// The projectile on the object or below it.
Projectile* ProjectileOf(GameObject& go) {
    if (auto* p = go.GetComponent<Projectile>()) return p;
    return go.GetComponentInChildren<Projectile>();
}

/// Drops the ball's trailing tail where it is, so it fades out instead of vanishing.
void DetachTail(Projectile& p) {
    if (auto* tail = p.GetComponentInChildren<BallTailMarker>(true)) {
        // Must happen before the ball is destroyed, or the tail would go with it as its child.
        tail->transform().SetParent(nullptr, true);
        Destroy(tail->gameObject(), 0.7f);
    }
}

bool IsEnemyFighter(Character* c) {
    // The tag test also leaves out figures on the player's side that are not a
    // PlayerMageController.
    return c && !dynamic_cast<PlayerMageController*>(c) && !c->gameObject()->CompareTag("Player");
}
}  // namespace

// ------------------------------------------------------------------ blow on every enemy

void AllEnemyHit::Init() {
    // Carries damage, type and direction into Hit; nothing here launches it.
    auto* p = gameObject()->AddComponent<Projectile>();
    p->Damage = Damage;
    p->DmgType = TypeOfDamage;
    virtualProjectile = p;
}

void AllEnemyHit::Begin() {
    // Ending the use cancels the pending calls, so Delay has to stay below kLength for the blow to
    // be struck.
    ExtensionMethods::Invoke(this, kLength, [this] { AutoDisable(); });
    ExtensionMethods::Invoke(this, Delay, [this] { HitAllEnemies(); });
}

// The caller must have checked virtualProjectile, which is used here without a test. Velocity2D is
// simply the offset from the effect to the target, giving the blow its direction.
Projectile& AllEnemyHit::Aim(Vec2 at) {
    Projectile& p = *virtualProjectile;
    // Set afresh for every hit: a head part doubles the projectile's damage in place.
    p.Damage = Damage;
    p.DmgType = TypeOfDamage;
    p.isCharged = true;
    p.Velocity2D = at - transform().position().xy();
    return p;
}

void AllEnemyHit::HitAllEnemies() {
    if (!virtualProjectile) return;
    Engine& e = Engine::Current();
    for (CharacterEnemy* enemy : e.FindObjectsOfType<CharacterEnemy>()) {
        if (!IsEnemyFighter(enemy)) continue;
        auto capsules = enemy->GetComponentsInChildren<CapsuleCollider2D>();
        if (capsules.empty()) continue;
        // One capsule picked at random is the part struck; enemies without capsules were skipped
        // above, so the range is not empty.
        Collider2D* c = capsules[Random::Range(0, static_cast<int>(capsules.size()))];
        Projectile& p = Aim(enemy->transform().position().xy());
        enemy->Hit(c->gameObject(), p);
        if (GameObject* fx = HitEffect.get()) ProjectileFx::SpawnEffect(fx, c->transform().position());
    }
    for (SinglePartController* part : e.FindObjectsOfType<SinglePartController>()) {
        if (part->gameObject()->CompareTag("Player")) continue;
        // The part's own collider is preferred, then one below it; a part without either cannot be
        // struck.
        Collider2D* c = part->GetComponent<Collider2D>();
        if (!c) c = part->GetComponentInChildren<Collider2D>();
        if (!c) continue;
        Projectile& p = Aim(part->transform().position().xy());
        part->Hit(c->gameObject(), p);
    }
}

void AllEnemyHit::AutoDisable() { Disable(); }

// ------------------------------------------------------------------ decoy

void DummyController::Init() {
    // Where the scene holds several player markers, the one above the decoy wins; the scene-wide
    // search is the fallback.
    PlayerMarker* marker = GetComponentInParent<PlayerMarker>();
    if (!marker) marker = Engine::Current().FindObjectOfType<PlayerMarker>();
    if (marker) mage = marker->gameObject()->GetComponentInChildren<PlayerMageController>();
    if (!mage) Log::Warn("GameObject({}): the decoy finds no mage to stand in for", gameObject()->name);
    body = GetComponent<Rigidbody2D>();
    // Place and size are kept from before any push or tween; Begin restores both and End sends the
    // mage back to this place.
    restPosition_ = transform().localPosition;
    fullScale_ = transform().localScale;
}

void DummyController::Begin() {
    health = HealthOrDuration();
    shrinking_ = false;
    // If the object was switched off from outside while shrinking, the old tween must not run on
    // and complete this new use.
    Tweens::Kill(gameObject());
    transform().localPosition = restPosition_;
    push_ = 0;
    // The transform has just jumped back from wherever earlier blows pushed it, so the body is
    // given the same place.
    if (Rigidbody2D* rb = body.get()) rb->SetPosition(transform().position().xy());
    transform().localScale = {kTinyScale, kTinyScale, 1};
    DOScale(transform(), fullScale_, kPop).SetEase(Ease::OutBounce);
    if (PlayerMageController* m = mage.get()) {
        Vec3 here = transform().position();
        // The mage's running tweens would go on writing its position, so they are stopped before
        // it is put on the decoy's place and lifted by kRise.
        Tweens::Kill(m->gameObject());
        m->transform().SetPosition(here);
        DOMove(m->transform(), here + Vec3{0, kRise, 0}, kMove);
    }
}

GameObject* DummyController::Hit(GameObject* target, Projectile& projectile) {
    // Null tells that the decoy is no longer in use. While it shrinks, blows still land, but
    // Disable ignores the repeated calls.
    if (isCompleted) return nullptr;
    push_ -= kPush / kMass;
    health -= projectile.Damage;
    if (health <= 0) Disable();
    return target;
}

void DummyController::Update() {
    if (push_ == 0) return;
    // The knock-back slides the decoy and dies away; its parts are kinematic, so it is moved, not simulated.
    const float dt = Engine::Current().deltaTime();
    transform().Translate({push_ * dt, 0, 0});
    // Exponential decay does not depend on the frame rate: two steps of dt/2 leave the same push
    // as one of dt. It does not reach zero by itself, hence the cut-off below.
    push_ *= std::exp(-kPushDrag * dt);
    if (std::fabs(push_) < 0.01f) push_ = 0;
}

void DummyController::Disable() {
    // isCompleted stays false until the tween ends, so shrinking_ is what keeps a further fatal
    // blow from starting a second tween.
    if (shrinking_ || isCompleted) return;
    shrinking_ = true;
    DOScale(transform(), Vec3{kTinyScale, kTinyScale, 1}, kPop).SetEase(Ease::InBounce).OnComplete([this] {
        DisableComplete();
    });
}

void DummyController::End() {
    // Back to the place the decoy held, which is the mage's own place.
    if (PlayerMageController* m = mage.get()) {
        Tweens::Kill(m->gameObject());
        Transform* parent = transform().parent();
        // restPosition_ is local to the parent and has to be turned into world coordinates; the
        // mage keeps its own z. Without a parent, local and world are the same.
        Vec3 home = parent ? Vec3{parent->TransformPoint(restPosition_.xy()), m->transform().position().z}
                           : restPosition_;
        DOMove(m->transform(), home, kMove);
    }
}

// ------------------------------------------------------------------ fairy archer

void FairyProtector::Init() {
    if (LineRenderer* t = ArrowTrail.get()) t->SetEnabled(false);
    if (!arrowCollider && Arrow) arrowCollider = Arrow->GetComponent<Collider2D>();
    if (Collider2D* c = arrowCollider.get()) c->SetEnabled(false);
    // Point 1 is the one DrawString moves, so its rest place must be read before the first call.
    if (LineRenderer* b = BowLine.get(); b && b->positionCount() >= 2) stringRest_ = b->GetPosition(1).xy();
    DrawString(true);
    restPosition = transform().localPosition;
    // Started once and looped without end. Killing this object's tweens would stop the bobbing for
    // later uses as well, since Begin does not restart it.
    DOLocalMoveY(transform(), restPosition.y + kBob, 1).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);
}

// The level's HealthOrDuration is a number of arrows here, not a time: 3 allows three shots.
void FairyProtector::Begin() { shotsCount = HealthOrDuration(); }

void FairyProtector::DrawString(bool drawn) {
    LineRenderer* b = BowLine.get();
    if (!b || b->positionCount() < 2) return;
    Vec2 p = stringRest_ + Vec2{drawn ? -kStringPull : 0.0f, 0};
    b->SetPosition(1, Vec3{p.x, p.y, 0});
}

void FairyProtector::OnTriggerEnter2D(Collider2D& other) {
    // After the last arrow the use stays open while the bow re-arms, so the count is tested
    // besides isCompleted.
    if (isCompleted || shotsCount <= 0) return;
    GameObject* go = other.gameObject();
    if (!go || go->CompareTag("Player") || go->layer == Layers::Debris) return;
    if (HasComponentNamed(*go, "HelmetController")) return;
    // Whichever part entered the trigger, the shot goes to the head. A dead figure, or one without
    // a head part, costs no arrow.
    if (Character* ch = go->GetComponentInParent<Character>()) {
        if (!ch->isAlive()) return;
        HeadMarker* head = ch->HeadPart();
        if (!head) return;
        Vec2 aim = head->transform().position().xy() + head->transform().up() * 0.7f;
        Shoot(aim, other, ch, head->gameObject());
        return;
    }
    Projectile* p = go->GetComponentInParent<Projectile>();
    if (!p || p->isCollided) return;
    Rigidbody2D* rb = p->body();
    Vec2 v = rb ? rb->velocity() : p->Velocity2D;
    // A projectile at rest has no direction to cast the ray along.
    if (v.SqrLength() < 1e-6f) return;
    // Only what is heading for the mage's side is worth an arrow.
    bool coming = false;
    // Looks 100 units straight ahead along the present velocity, without allowing for a curved
    // flight. Other colliders on the way do not block: any hit tagged Player is enough.
    for (const RaycastHit2D& h : Physics2D::RaycastAll(p->transform().position().xy(), v.Normalized(), 100)) {
        GameObject* hit = h.collider->gameObject();
        // The fairy's own colliders and the projectile's are passed over; a fairy tagged Player
        // would otherwise count as the target.
        if (!hit || hit->transform().IsChildOf(transform()) || hit->transform().IsChildOf(p->transform()))
            continue;
        if (hit->CompareTag("Player")) {
            coming = true;
            break;
        }
    }
    if (!coming) return;
    // Aims where the projectile will be in 0.05 s: at 20 units per second, one unit ahead.
    Shoot(p->transform().position().xy() + v * 0.05f, other, nullptr, nullptr);
}

// The arrow does not fly the distance: a copy is put straight at the aim point and the trail line
// shows the path. Victim and head come together, or both null for a shot at a projectile.
void FairyProtector::Shoot(Vec2 aim, Collider2D& other, Character* victim, GameObject* head) {
    GameObject* arrow = Arrow.get();
    if (!arrow) return;
    // Switched on just for the copying, so that the copy starts with a working collider; the arrow
    // on the string loses its own again below.
    if (Collider2D* c = arrowCollider.get()) c->SetEnabled(true);
    if (GameObject* b = Body.get()) {
        Vec2 d = other.transform().position().xy() - b->transform().position().xy();
        b->transform().SetRotation(AngleOf(d));
    }
    if (LineRenderer* t = ArrowTrail.get()) {
        t->SetPositionCount(2);
        t->SetPosition(0, arrow->transform().position());
        t->SetPosition(1, Vec3{aim.x, aim.y, 0});
        t->SetEnabled(true);
    }
    DrawString(false);
    ProjectileFx::PlaySound("FairyShot");

    Vec2 from = arrow->transform().position().xy();
    GameObject* copy = Instantiate(*arrow, Vec3{from.x, from.y, 0}, AngleOf(aim - from));
    copy->tag = gameObject()->tag;
    arrow->SetActive(false);
    if (Collider2D* c = arrowCollider.get()) c->SetEnabled(false);

    Projectile* shot = copy->GetComponent<Projectile>();
    if (!shot) shot = copy->AddComponent<qm::Arrow>();
    copy->transform().SetPosition(aim);
    if (victim) {
        // The arrow sticks where it struck: it stays kinematic, without a collider, on the head.
        shot->DmgType = DamageType::CRITICAL;
        shot->Damage = kDamage;
        shot->isCharged = true;
        shot->Velocity2D = transform().position().xy() - head->transform().position().xy();
        // Marked as spent, since the hit is dealt by hand below; the shields and the fairy skip
        // projectiles with this flag.
        shot->isCollided = true;
        if (Collider2D* c = shot->collider()) c->SetEnabled(false);
        if (Rigidbody2D* rb = shot->body()) {
            rb->SetBodyType(RigidbodyType2D::Kinematic);
            rb->SetVelocity({});
        }
        // Struck first, then stuck: a fatal hit turns the figure's bodies into a rag doll, and the arrow
        // must not be one of them.
        victim->Hit(head, *shot);
        copy->transform().SetParent(&head->transform(), true);
        Destroy(copy, ArrowSimple::kStuckLife);
    } else {
        copy->transform().SetParent(nullptr, true);
        shot->Launch(1.0f);
    }

    // The arrow may be destroyed during the wait, so the delayed call holds a Ref and tests it
    // instead of keeping the raw pointer.
    Ref<GameObject> a(arrow);
    ExtensionMethods::Invoke(this, kRearm, [this, a] {
        if (GameObject* g = a.get()) g->SetActive(true);
        DrawString(true);
        if (LineRenderer* t = ArrowTrail.get()) t->SetEnabled(false);
    });
    shotsCount -= 1;
    if (shotsCount <= 0) {
        // Let the bow re-arm before leaving, so the next use starts with an arrow on the string.
        ExtensionMethods::Invoke(this, kRearm * 2, [this] { DisableComplete(); });
    }
}

// ------------------------------------------------------------------ shields

void ForceShield::Init() {
    if (!animator) animator = GetComponent<Animator>();
    // Kept off until a projectile strikes; OnTriggerEnter2D switches it on.
    if (Animator* a = animator.get()) a->SetEnabled(false);
    fullScale = transform().localScale;
}

void ForceShield::Begin() {
    closing_ = false;
    Tweens::Kill(gameObject());
    transform().localScale = {kTinyScale, kTinyScale, fullScale.z};
    DOScale(transform(), fullScale, kGrow).SetEase(Ease::OutBounce);
    // This shield is limited by time; HealthShield::Begin leaves this call out and is limited by
    // damage.
    DestroyByTime();
}

void ForceShield::Disable() {
    if (closing_ || isCompleted) return;
    closing_ = true;
    // The growing tween may still be running when the shield closes, and both would write the
    // scale.
    Tweens::Kill(gameObject());
    DOScale(transform(), Vec3{kTinyScale, kTinyScale, fullScale.z}, kGrow)
        .SetEase(Ease::InBounce)
        .OnComplete([this] { DisableComplete(); });
}

void ForceShield::OnTriggerEnter2D(Collider2D& other) {
    if (isCompleted || closing_) return;
    GameObject* go = other.gameObject();
    // Whatever carries the shield's own tag passes through, which includes projectiles it has
    // already reflected.
    if (!go || go->CompareTag(gameObject()->tag)) return;
    // Anything on or below a swordsman passes too, even if it holds a projectile.
    if (HasComponentNamed(*go, "EnemySwordsmanController") ||
        HasComponentNamed(*go, "EnemySwordsmanControllerOld"))
        return;
    Projectile* p = ProjectileOf(*go);
    if (!p || p->isCollided) return;
    if (Animator* a = animator.get()) {
        a->SetEnabled(true);
    } else {
        // Without an animation the shield shivers where it was struck.
        DOValue<Vec3>([this] { return transform().localScale; },
                      [this](Vec3 s) { transform().localScale = s; }, fullScale * 1.12f, 0.08f, gameObject())
            .SetLoops(2, LoopType::Yoyo);
    }
    // Turned towards the strike before Impact, because Reflect hands this transform to the
    // projectile.
    transform().SetRotation(AngleOf(go->transform().position().xy() - transform().position().xy()));
    Impact(*p);
    AfterImpact(*p);
}

void ForceShield::Impact(Projectile&) {}

void ForceShieldAbsorber::Impact(Projectile& p) {
    DetachTail(p);
    // The flag makes later contacts with a shield ignore the projectile while it waits to be
    // destroyed.
    p.isCollided = true;
    Destroy(p.gameObject());
}

namespace {
void Reflect(Projectile& p, ForceShield& shield) {
    // The projectile changes sides: object and colliders all take the shield's tag, as tag tests
    // look at the single collider's object.
    p.gameObject()->tag = shield.gameObject()->tag;
    for (Collider2D* c : p.gameObject()->GetComponentsInChildren<Collider2D>(true))
        c->gameObject()->tag = shield.gameObject()->tag;
    // Sent back, it may strike the one who fired it.
    p.Originator = nullptr;
    p.Reflect(shield.transform());
    // Slow motion restores the flight it recorded: the recorded one is the reflected one now.
    if (Rigidbody2D* rb = p.body()) p.oldVelocity2D = rb->velocity();
}
}  // namespace

void ForceShieldReflector::Impact(Projectile& p) { Reflect(p, *this); }

void HealthShield::Begin() {
    // A damage budget here: with 30, hits of 12 leave 18, then 6, and the third closes the shield.
    health = HealthOrDuration();
    closing_ = false;
    Tweens::Kill(gameObject());
    transform().localScale = {kTinyScale, kTinyScale, fullScale.z};
    DOScale(transform(), fullScale, kGrow).SetEase(Ease::OutBounce);
}

void HealthShield::AfterImpact(Projectile& p) {
    // Runs after Impact, which in the absorber has already called Destroy on the projectile;
    // reading Damage relies on the object lasting beyond that call.
    health -= p.Damage;
    if (health <= 0) Disable();
}

void HealthShieldAbsorber::Impact(Projectile& p) {
    DetachTail(p);
    p.isCollided = true;
    Destroy(p.gameObject());
}

void HealthShieldReflector::Impact(Projectile& p) { Reflect(p, *this); }

// ------------------------------------------------------------------ black hole

void MegaBlackHole::Init() {
    auto* b = gameObject()->AddComponent<BlackHoleBall>();
    if (ProjectileItem* item = ProjectilesManager::GetMagicBallByID("bhbl")) {
        b->SetDatabaseItem(*item);
        b->Init();
    }
    // Set after the ball's Init, so this effect's own type, radius and duration replace those from
    // the catalogue item.
    b->DmgType = DamageType::BLACKHOLE;
    b->BlackHoleRadius = BlackHoleRadius;
    b->BlackHoleDuration = BlackHoleDuration;
    b->isCharged = true;
    b->isLaunched = true;  // never fired: it must not wait for a holder or charge
    virtualBall = b;
    // A hit can change Damage in place, so Pull restores this value before each one.
    baseDamage_ = b->Damage;
}

void MegaBlackHole::Begin() {
    struck.clear();
    StartRoutine(Run(this));
}

Routine MegaBlackHole::Run(MegaBlackHole* self) {
    // A small margin keeps n x 0.1 from leaving one pull too many on rounding.
    for (float left = self->BlackHoleDuration; left > 1e-4f; left -= BlackHoleBall::kPullStep) {
        // A duration of 0.3 s with steps of 0.1 pulls three times, at 0, 0.1 and 0.2 s, and the
        // use ends one step after the last pull.
        self->Pull();
        co_await WaitForSeconds(BlackHoleBall::kPullStep);
    }
    self->Disable();
}

void MegaBlackHole::Pull() {
    BlackHoleBall* ball = virtualBall.get();
    if (!ball) return;
    // Refs to destroyed figures test false and are dropped before the list is searched.
    std::erase_if(struck, [](const Ref<Character>& r) { return !r; });
    const Vec2 here = transform().position().xy();
    for (Collider2D* c : Physics2D::OverlapCircleAll(here, BlackHoleRadius)) {
        GameObject* go = c->gameObject();
        if (!go || go->layer == Layers::Debris || go->CompareTag("Player")) continue;
        if (Character* ch = go->GetComponentInParent<Character>()) {
            if (!IsEnemyFighter(ch)) continue;
            // A figure is struck once per use, however many of its colliders overlap and however
            // often the hole pulls.
            if (std::any_of(struck.begin(), struck.end(),
                            [&](const Ref<Character>& r) { return r.get() == ch; }))
                continue;
            struck.emplace_back(ch);
            ball->Damage = baseDamage_;
            ball->Velocity2D = ch->transform().position().xy() - here;
            ch->Hit(go, *ball);
            continue;
        }
        // These are not entered in struck, so they take damage again at every pull while in reach.
        if (IDamagable* d = go->GetComponentInParent<IDamagable>()) {
            ball->Damage = baseDamage_;
            ball->Velocity2D = go->transform().position().xy() - here;
            d->Hit(go, *ball);
            continue;
        }
        Projectile* p = go->GetComponentInParent<Projectile>();
        if (!p || p == ball || dynamic_cast<BlackHoleBall*>(p)) continue;
        // The velocity is replaced, not added to, and shrinks with the distance: from 4 units away
        // it is 4 x kProjectilePull towards the centre, from 1 unit a quarter of that.
        if (Rigidbody2D* rb = p->body())
            if (rb->bodyType() == RigidbodyType2D::Dynamic)
                rb->SetVelocity((here - p->transform().position().xy()) * BlackHoleBall::kProjectilePull);
    }
}

// ------------------------------------------------------------------ meteor rain

GameObject* MeteorRain::ballTemplate() {
    if (!template_) {
        if (ProjectileItem* item = ProjectilesManager::GetMagicBallByID(MagicBallID))
            template_ = item->Prefab;
        if (!template_)
            Log::Warn("GameObject({}): no magic ball \"{}\" to rain", gameObject()->name, MagicBallID);
    }
    return template_.get();
}

void MeteorRain::Begin() {
    ballTemplate();
    // A number of meteors here, rounded down: 5.9 gives five. With none the use still ends
    // normally.
    const int n = static_cast<int>(std::floor(HealthOrDuration()));
    // The launches belong to the relay: this object switches off at once and must not take them along.
    if (SkillConnectToEvent* r = relay(); r && n > 0) {
        // Added to, not set, because meteors of an earlier use may still be waiting to fall.
        pending += n;
        Ref<MeteorRain> self(this);
        // Ref and count are passed as parameters because a coroutine copies those into its own
        // frame; captures would die with the temporary lambda at the first wait.
        r->StartRoutine([](Ref<MeteorRain> me, int count) -> Routine {
            // The i-th falls i x kSpacing s of real time after the first; several may fall in one frame.
            const double start = Engine::Current().unscaledTime();
            for (int i = 0; i < count;) {
                MeteorRain* m = me.get();
                if (!m) co_return;
                // Measured against the start time, so a slow frame catches up: with a spacing of
                // 0.1 s and a frame of 0.25 s, meteors 1 and 2 fall together.
                if (Engine::Current().unscaledTime() - start + 1e-6 >= i * kSpacing) {
                    m->Launch();
                    ++i;
                    continue;
                }
                co_await NextFrame();
            }
        }(self, n));
    }
    // The use is over once the launches are scheduled, so only the ready timer holds back the next
    // one.
    DisableComplete();
}

void MeteorRain::Launch() {
    if (pending > 0) --pending;
    GameObject* tmpl = ballTemplate();
    if (!tmpl) return;
    // The x is drawn as a whole number and the height as a fraction; the direction {1, -3} tilts
    // the ball to about -71.6 degrees, downwards and to the right.
    Vec3 at{static_cast<float>(Random::Range(-20, 20)), Random::Range(25.0f, 35.0f), 0};
    GameObject* go = Instantiate(*tmpl, at, AngleOf({1, -3}));
    go->tag = gameObject()->tag;
    auto* ball = go->GetComponent<Ball>();
    if (!ball) return;
    ball->forceMuteLaunch = true;
    ball->HitEvent.Connect([] { ProjectileFx::PlaySound("MeteorImpact"); });
    ball->Launch(Random::Range(0.5f, 1.0f), true);
    // Counts launched balls only; a missing template or a prefab without a Ball returns earlier.
    ++dropped;
}

}  // namespace qm
