/*
 * Drives the player's mage by events: a drag notes its start point, makes the ball once the pull
 * is strong enough, poses the body and finally releases. A release does not launch by itself; it
 * sets pendingLaunch_, and AnimationFireStart then launches once, whether the animation, the
 * fallback timer or the next drag calls it first. Beside this path the class recomputes health and
 * regeneration from the buffs, counts vampire shots and shows the charge effect from the ball's
 * creation until launch or death.
 */
#include "game/combat/PlayerMageController.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/ParticleSystem.h"
#include "game/combat/BallBuffs.h"
#include "game/combat/CharacterRotator.h"
#include "game/combat/MageWidgets.h"
#include "game/combat/TrajectoryController.h"
#include "game/core/EventManager.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/GameEvents.h"
#include "game/player/OwnershipManagers.h"
#include "game/player/PlayerManager.h"
#include "game/player/buffs/BuffsManager.h"
#include "game/projectiles/Ball.h"
#include "game/projectiles/Markers.h"
#include "game/projectiles/ProjectileEmitter.h"

namespace qm {

bool PlayerMageController::isDrawing = false;

namespace {
constexpr float kHealSkillAmount = 10;
// Lower bound of the regeneration interval, so that a time which buffs reduce to 0 does not make
// the step reschedule itself without a pause.
constexpr float kMinRegenInterval = 0.05f;

// Takes the ball as a Ref because it may be destroyed during the wait. A ball launched within that
// 0.1 s gets no effect but still counts as a vampire ball.
Routine VampireLook(Ref<Ball> ball) {
    co_await WaitForSecondsRealtime(0.1);
    Ball* b = ball.get();
    GameObject* tmpl = ProjectilesManager::vampireEffectPrefab();
    if (!b || !tmpl || b->isLaunched) co_return;
    GameObject* fx = Instantiate(*tmpl, &b->transform());
    fx->transform().localPosition = {};
}

void SendHitted() { EventManager::SendEvent(Events::EnemyHitted); }
void SendHeadshot() { EventManager::SendEvent(Events::EnemyHeadshot); }
}  // namespace

// ---- start and values

void PlayerMageController::Init() {
    CharacterEnemyShooter::Init();
    BuffsManager::ReInit(true);
    isDrawing = false;

    // The helmet is put on by the armour display after the figure starts.
    ExtensionMethods::InvokeNextFrame(this, [this] {
        for (Component* c : gameObject()->GetComponentsInChildren<Component>()) {
            auto* d = dynamic_cast<IDamagable*>(c);
            if (!d || d->defenceKind() != DefenceKind::Helmet || !d->defenceBroken()) continue;
            // Kept beside the connection id so that OnDisable can find the helmet again, or see
            // that it is gone, before disconnecting.
            helmetObject_ = c;
            helmetConnection_ = d->defenceBroken()->Connect([this] { OnHelmetBroken(); });
            break;
        }
    });

    if (auto* t = gameObject()->GetComponentInChildren<TrajectoryController>(true))
        trajectory = t->gameObject();
    trajectoryPositions.clear();
    for (TrajectoryPosition* p : gameObject()->GetComponentsInChildren<TrajectoryPosition>(true))
        trajectoryPositions.emplace_back(p);
    if (auto* hand = gameObject()->GetComponentInChildren<RightHandMarker>(true))
        rightHand = hand->gameObject();
    // SetupValues starts from these unbuffed values on every call, so they must be saved before it
    // first runs; working from the current ones would add the buffs again at each staff change.
    _healthRegenValueDefault = HealthRegenValue;
    _healthRegenTimeDefault = HealthRegenTime;
    _healthDefault = Health;

    SetupValues();
    RegenerationStep();
}

void PlayerMageController::SetupValues() {
    // The coefficient is a share: 0.2 turns a base time of 5 s into 4 s. Damaged is not touched
    // here, so a larger Health directly raises what the mage has left.
    HealthRegenTime = _healthRegenTimeDefault * (1 - BuffsManager::HealthRegenerationTimeReduceCoef());
    HealthRegenValue = _healthRegenValueDefault + BuffsManager::HealthRegenerationValue();
    Health = _healthDefault + BuffsManager::AdditionalHealth();
}

void PlayerMageController::RegenerationStep() {
    if (isDead) return;
    // Damaged counts damage taken, so regeneration lowers it, to 0 at the least: 3 with a value of
    // 5 becomes 0. At 0 the step merely reschedules itself, ready for later damage.
    if (Damaged != 0) Damaged = std::clamp(Damaged - HealthRegenValue, 0.0f, Health);
    ExtensionMethods::Invoke(this, std::max(HealthRegenTime, kMinRegenInterval),
                             [this] { RegenerationStep(); });
}

void PlayerMageController::OnHelmetBroken() {
    if (!hasHelmet) return;
    // OnStaffsChanged passes this flag to ReInit, so a later staff change does not bring the
    // helmet's buffs back.
    hasHelmet = false;
    // The knocked-off helmet takes its buffs with it.
    BuffsManager::ReInit(false);
    SetupValues();
}

// ---- health

void PlayerMageController::Heal(float amount) {
    Damaged = std::clamp(Damaged - amount, 0.0f, 10000.0f);
    isHealed = true;
}

bool PlayerMageController::RestoreHealth(float amount) {
    if (Damaged == 0) return false;
    Damaged = std::clamp(Damaged - amount, 0.0f, Health);
    return true;
}

GameObject* PlayerMageController::Hit(GameObject* target, Projectile& projectile) {
    // Lowered before the base class handles the hit, so everything there works with the reduced
    // value: a coefficient of 0.25 turns 40 damage into 30.
    projectile.Damage -= projectile.Damage * BuffsManager::DamageReduceCoef;
    return EnemyMageController::Hit(target, projectile);
}

void PlayerMageController::DieEvent() {
    if (!isDead) EventManager::SendEvent(Events::PlayerDead);
    isDrawing = false;
    // AnimationFireStart does not look at isDead, so without this the fallback timer could still
    // launch a ball for a dead mage.
    pendingLaunch_ = false;
    HideChargeEffect();
}

// ---- events

void PlayerMageController::Listen(bool on) {
    using PMC = PlayerMageController;
    // One list below serves both directions: what OnEnable registers, OnDisable removes under the
    // same name and method. A new event therefore needs a single line there.
    auto noParam = [&](std::string_view name, void (PMC::*op)()) {
        if (on)
            EventManager::StartListening(name, this, op);
        else
            EventManager::StopListening(name, this, op);
    };
    auto withParam = [&](std::string_view name, void (PMC::*op)(const EventParam&)) {
        if (on)
            EventManager::StartListening(name, this, op);
        else
            EventManager::StopListening(name, this, op);
    };
    withParam(Events::StartAimingPosition, &PMC::OnStartAimingPosition);
    withParam(Events::AimTo, &PMC::OnAimTo);
    noParam(Events::StopAiming, &PMC::OnStopAiming);
    noParam(Events::StartSkill("heal"), &PMC::OnHealSkill);
    noParam(Events::StartSkill("vmpr"), &PMC::OnVampireSkill);
    for (const auto& id : AttackSkillsNames) noParam(Events::StartSkill(id), &PMC::OnAttackSkill);
    for (const auto& id : DefendSkillsNames) noParam(Events::StartSkill(id), &PMC::OnDefendSkill);
    noParam(Events::PlayerStaffsChanged, &PMC::OnStaffsChanged);
}

void PlayerMageController::OnEnable() { Listen(true); }

void PlayerMageController::OnDisable() {
    Listen(false);
    if (helmetConnection_) {
        if (auto* c = helmetObject_.get())
            if (auto* d = dynamic_cast<IDamagable*>(c); d && d->defenceBroken())
                d->defenceBroken()->Disconnect(helmetConnection_);
        helmetConnection_ = 0;
    }
}

void PlayerMageController::OnHealSkill() { Heal(kHealSkillAmount); }

void PlayerMageController::OnVampireSkill() {
    SkillInfo* skill = SkillsManager::GetSkillByID("vmpr");
    // HealthOrDuration serves as the number of vampire shots here; an unknown skill gives 0.
    vampireShots = skill ? skill->GetParams().HealthOrDuration : 0;
    GameObject* tmpl = ProjectilesManager::vampireEffectPrefab();
    GameObject* top = StaffTopObject();
    if (!tmpl || !top) return;
    GameObject* fx = Instantiate(*tmpl, &top->transform());
    fx->transform().localPosition = {};
    vampireParticles = fx->GetComponentInChildren<ParticleSystem>(true);
}

void PlayerMageController::OnAttackSkill() {
    if (Animator* a = animator()) a->SetTrigger("SkillAttack");
}

void PlayerMageController::OnDefendSkill() {
    if (Animator* a = animator()) a->SetTrigger("SkillDefend");
}

void PlayerMageController::OnStaffsChanged() {
    BuffsManager::ReInit(hasHelmet);
    SetupValues();
    staffBottom = nullptr;  // the new staff has its own
    if (Animator* a = animator()) a->SetTrigger("ChangeStaff");
}

// ---- aiming

void PlayerMageController::OnStartAimingPosition(const EventParam& p) {
    // A shot still waiting for its release event leaves now, so every drag fires its own ball.
    if (pendingLaunch_) AnimationFireStart();
    startPoint = p.AsVec3().value_or(Vec3{});
    isDrawing = true;
    isDragStarted = false;
    if (Animator* a = animator()) a->SetInt("AnimationType", randomChargeAnim);
    // The trajectory moves to the position that matches the current charge animation, because the
    // launch takes both its starting point and its direction from it.
    if (GameObject* traj = trajectory.get()) {
        for (auto& pos : trajectoryPositions)
            if (TrajectoryPosition* tp = pos.get(); tp && tp->AnimationID == randomChargeAnim) {
                traj->transform().SetParent(&tp->transform(), false);
                traj->transform().localPosition = {};
                break;
            }
    }
}

void PlayerMageController::OnAimTo(const EventParam& p) {
    if (isFrozen || isDead) return;
    Vec3 point = p.AsVec3().value_or(Vec3{});
    currentForce = calculator.CalculateForce(startPoint, point);
    if (!isDragStarted) {
        // A touch that hardly moves makes no ball and no pose. Once the drag has started this test
        // is skipped, so the force may drop below 0.1 again and the body still follows.
        if (currentForce <= 0.1f) return;
        CreateProjectile();
        isDragStarted = true;
    }
    if (CharacterRotator* r = characterRotator.get()) {
        r->RotateSpine(calculator.CalculateRotation(startPoint, point));
        r->RotateJoints(currentForce, 0);
    }
}

void PlayerMageController::OnStopAiming() { ResetAimReaction(); }

void PlayerMageController::ResetAimReaction() {
    if (isFrozen || isDead) return;
    if (CharacterRotator* r = characterRotator.get()) r->ResetJointsRotation(0.1f);
    isDrawing = false;
    FireProjectile();
    // Only a ball made in this drag leaves; a release without one launches nothing, not
    // even the ball of an earlier shot.
    Ball* b = currentFireball.get();
    pendingLaunch_ = isDragStarted && b && !b->isLaunched;
    // Ties the timer to this release. Both a later release and a launch raise fallbackSerial_, so
    // an old timer finds another number and does nothing: release 5 launches, the serial becomes
    // 6, and timer 5 returns.
    const uint64_t serial = ++fallbackSerial_;
    ExtensionMethods::Invoke(this, FireFallbackTime, [this, serial] {
        if (serial != fallbackSerial_) return;
        if (pendingLaunch_) {
            AnimationFireStart();
        } else if (Animator* a = animator(); a && !isDead) {
            // A release without a ball does not get to the reset at the end of AnimationFireStart,
            // so the pose is put back here.
            a->SetFloat("lerpForce", 0);
            a->SetBool("Fire", false);
        }
    });
}

GameObject* PlayerMageController::StaffTopObject() {
    ProjectileEmitter* e = emitter();
    return e ? e->gameObject() : nullptr;
}

void PlayerMageController::CreateProjectile() {
    ProjectileEmitter* e = emitter();
    if (!e) return;
    Ball* previous = currentFireball.get();
    auto* b = ComponentCast<Ball>(e->CreateProjectile(PlayerManager::Items.CurrentBallID()));
    currentFireball = b;
    if (!b) return;

    // Charge animations 2 and 3 hold the ball in the right hand. The others, or a figure without a
    // marked hand, hold it at the emitter.
    GameObject* holder = (randomChargeAnim == 2 || randomChargeAnim == 3) ? rightHand.get() : nullptr;
    if (!holder) holder = e->gameObject();
    b->transform().SetParent(&holder->transform(), false);
    b->transform().localPosition = {};
    b->transform().localRotation = 0;

    // A ball still waiting on the staff from an earlier drag has been through this already.
    if (b != previous) {
        if (vampireShots > 0) {
            // Marked at once so a quick release still counts the shot as a vampire one;
            // the look follows a moment later.
            b->isVampire = true;
            StartRoutine(VampireLook(Ref<Ball>(b)));
        }
        BallBuffs::BallCreate(*b);
    }

    ShowChargeEffect();
    if (ChargeEffectController* fx = currentChargeEffect.get()) {
        ParticleSystem* first = b->gameObject()->GetComponentInChildren<ParticleSystem>(true);
        if (first)
            for (ParticleSystem* ps : fx->gameObject()->GetComponentsInChildren<ParticleSystem>(true))
                ps->startColor = first->startColor;
    }
}

// ---- launch

void PlayerMageController::AnimationFireStart() {
    // Several callers can ask for the same launch. Clearing the flag at once lets only the first
    // through, and raising the serial retires the waiting timer.
    if (!pendingLaunch_) return;
    pendingLaunch_ = false;
    ++fallbackSerial_;
    Ball* b = currentFireball.get();
    if (!b || b->isLaunched || currentForce == 0) return;

    EventManager::SendEvent(Events::PlayerBallLaunched);
    ++launched_;
    // Ordinary launches count down too, so the value can go below zero; that is why the tests use
    // > 0 and <= 0.
    vampireShots -= 1;
    if (vampireShots <= 0)
        if (ParticleSystem* ps = vampireParticles.get()) ps->Stop();

    Transform* traj = trajectory ? &trajectory->transform() : nullptr;
    // The ball is freed and placed before it is fired: still parented it would go on following the
    // hand, and its flight has to begin where the trajectory is.
    b->transform().SetParent(nullptr);
    if (traj) {
        b->transform().SetPosition(traj->position());
        b->transform().SetRotation(traj->rotation());
    }
    // The angle does not contain mirroring, so the x scale adds it: angle 0 with scale -1 shoots
    // towards -x.
    Vec2 dir =
        Vec2::FromAngleDeg(traj ? traj->rotation() : transform().rotation()) * transform().localScale.x;
    if (ProjectileEmitter* e = emitter()) e->FireProjectile(currentForce, dir, isCharged, this);

    BallBuffs::BallLaunch(*b);
    b->HitEvent.Connect(SendHitted);
    b->HeadshotEvent.Connect(SendHeadshot);
    // Each clone has signals of its own and must be connected separately for its hits to be
    // announced.
    for (auto& c : b->clones)
        if (Ball* clone = c.get()) {
            clone->HitEvent.Connect(SendHitted);
            clone->HeadshotEvent.Connect(SendHeadshot);
        }

    if (Animator* a = animator()) {
        a->SetFloat("lerpForce", 0);
        a->SetBool("Fire", false);
    }
    currentForce = 0;
    HideChargeEffect();
}

// ---- charge effect

void PlayerMageController::ShowChargeEffect() {
    if (!currentChargeEffect) {
        GameObject* tmpl = ProjectilesManager::chargeEffectPrefab();
        if (!tmpl) return;
        GameObject* fx = Instantiate(*tmpl, transform().position(), transform().rotation());
        auto* ctrl = fx->GetComponent<ChargeEffectController>();
        if (!ctrl) ctrl = fx->AddComponent<ChargeEffectController>();
        currentChargeEffect = ctrl;
    }
    // Searched once per staff, from the emitter up to the StaffMarker and down to its bottom
    // marker. OnStaffsChanged clears the result.
    if (!staffBottom)
        if (GameObject* top = StaffTopObject())
            if (auto* staff = top->GetComponentInParent<StaffMarker>())
                if (auto* bottom = staff->gameObject()->GetComponentInChildren<StaffBottomMarker>(true))
                    staffBottom = bottom->gameObject();
    // Stays off until ChargeLinesRoutine turns it on at the end of the frame. The routine of an
    // earlier drag is stopped so that only one moves the points.
    currentChargeEffect->gameObject()->SetActive(false);
    if (linesRoutine_) StopRoutine(linesRoutine_);
    linesRoutine_ = StartRoutine(ChargeLinesRoutine());
}

void PlayerMageController::HideChargeEffect() {
    // A routine still in its first wait would switch the effect on again after it was hidden, so
    // it has to be stopped as well.
    if (linesRoutine_) StopRoutine(linesRoutine_);
    linesRoutine_ = 0;
    if (ChargeEffectController* fx = currentChargeEffect.get()) fx->gameObject()->SetActive(false);
}

Routine PlayerMageController::ChargeLinesRoutine() {
    co_await WaitForEndOfFrame();
    if (!currentChargeEffect) co_return;
    currentChargeEffect->gameObject()->SetActive(true);
    for (;;) {
        ChargeEffectController* fx = currentChargeEffect.get();
        if (!fx || !fx->gameObject()->activeSelf()) co_return;
        UpdateChargeLines();
        co_await WaitForEndOfFrame();
    }
}

void PlayerMageController::UpdateChargeLines() {
    // The lines are only looks, like the effect's particles: with effects off nobody sees them,
    // and nothing else reads their points.
    if (!Engine::Current().visualEffects()) return;
    ChargeEffectController* fx = currentChargeEffect.get();
    GameObject* bottom = staffBottom.get();
    GameObject* hand = rightHand.get();
    GameObject* top = StaffTopObject();
    if (!fx || !bottom || !hand || !top) return;
    Vec2 right = trajectory ? Vec2::FromAngleDeg(trajectory->transform().rotation()) : Vec2{1, 0};
    // Both lines end at this offset from the hand, along the trajectory: force 0.5 gives 2 units.
    // Their middle points lie 0.5 above and below the hand, which bends the lines apart.
    Vec3 d{right * (4 * currentForce), 0};
    Vec3 h = hand->transform().position();
    // The points share the effect as parent: its matrix is inverted once, not once a point, as
    // SetPosition would.
    const Transform* shared = &fx->transform();
    const Affine2 toShared = shared->WorldMatrix().Inverse();
    const float sharedZ = shared->worldZ();
    auto put = [&](const Ref<GameObject>& g, Vec3 p) {
        GameObject* o = g.get();
        if (!o) return;
        Transform& t = o->transform();
        // The inverted matrix is valid only for direct children of the effect; a point parented
        // elsewhere takes the general way.
        if (t.parent() != shared) return t.SetPosition(p);
        const Vec2 l = toShared.Apply(p.xy());
        t.localPosition = {l.x, l.y, p.z - sharedZ};
    };
    put(fx->Line1Point0, top->transform().position());
    put(fx->Line1Point1, h + Vec3{0, 0.5f, 0});
    put(fx->Line1Point2, h + d);
    put(fx->Line2Point0, bottom->transform().position());
    put(fx->Line2Point1, h + Vec3{0, -0.5f, 0});
    put(fx->Line2Point2, h + d);
}

// ---- named operations

bool PlayerMageController::CallMethod(std::string_view name) {
    if (name == "ResetAimReaction") return ResetAimReaction(), true;
    return EnemyMageController::CallMethod(name);
}

bool PlayerMageController::CallMethod(std::string_view name, std::string_view arg) {
    if (name == "ChangeAnimation") {
        // atoi returns 0 for text that does not begin with a number, so such an argument selects
        // animation 0.
        ChangeAnimation(std::atoi(std::string(arg).c_str()));
        return true;
    }
    return EnemyMageController::CallMethod(name, arg);
}

}  // namespace qm
