/*
 * Carries a skill from registration through each use to the ready notice. Awake puts the skill
 * object under a new holder with a relay and switches it off; the relay's start event switches it
 * on, and OnEnable starts the ready timer and then the effect. The end of the use and the end of
 * the timer set isCompleted and isCooledDown in either order, and both paths call Ready, which
 * raises the notice once the two flags hold. The relay turns that notice into an event.
 */
#include "game/skills/Skill.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/core/EventManager.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/GameEvents.h"
#include "game/player/OwnershipManagers.h"
#include "game/player/buffs/BuffsManager.h"

namespace qm {

namespace {
void WarnMissingId(const GameObject& go) {
    Log::Warn("GameObject({}): This script must contain skill ID", go.name);
}
}  // namespace

// Callers must test the result: an empty identifier, an unknown one and a catalogue entry without
// levels all give null.
const SkillLevel* Skill::Level() const {
    SkillInfo* info = SkillID.empty() ? nullptr : SkillsManager::GetSkillByID(SkillID);
    if (!info || info->Levels.empty()) return nullptr;
    return &info->GetParams();
}

float Skill::HealthOrDuration() const {
    const SkillLevel* l = Level();
    return l ? l->HealthOrDuration : 0.0f;
}

void Skill::Awake() {
    // A second wake-up would wrap the object in another holder and connect a second relay.
    if (registered_) return;
    registered_ = true;
    GameObject* go = gameObject();
    if (SkillID.empty()) {
        WarnMissingId(*go);
        return;
    }
    Transform* parent = go->transform().parent();
    GameObject* holder =
        parent ? parent->gameObject()->CreateChild("Skill") : go->scene()->CreateObject("Skill");
    holder->transform().localPosition = go->transform().localPosition;
    auto* r = holder->AddComponent<SkillConnectToEvent>();
    relay_ = r;
    go->transform().SetParent(&holder->transform(), true);
    r->Init(SkillID, this);

    Init();

    if (SkillInfo* info = SkillsManager::GetSkillByID(SkillID); info && !info->Levels.empty())
        cooldownTime = info->GetParams().CooldownTime * (1 - BuffsManager::SkillCooldownCoef());
    else
        Log::Warn("GameObject({}): Skills Manager not contain this skill ID", go->name);

    // Switched off while armed_ is still false, so OnDisable ignores this first switch-off and
    // does not end a use that had not begun.
    go->SetActive(false);
    armed_ = true;
}

void Skill::OnEnable() {
    if (!armed_) return;  // still registering, or never registered
    Enable();
    Begin();
}

void Skill::OnDisable() {
    if (!armed_) return;
    // DisableComplete sets isCompleted before it switches the object off, so a normal end arrives
    // here with running false and needs nothing but End.
    const bool running = !isCompleted;
    End();
    // Switched off from outside (a scene mechanism): the use is over all the same.
    if (running && !isCompleted) {
        isCompleted = true;
        CancelInvoke();
        Ready();
    }
}

void Skill::Enable() {
    isCompleted = false;
    isCooledDown = false;
    readySent_ = false;
    if (SkillConnectToEvent* r = relay_.get()) r->StartReadyTimer(cooldownTime);
}

void Skill::Disable() { DisableComplete(); }

void Skill::DisableComplete() {
    if (isCompleted) return;
    isCompleted = true;
    CancelInvoke();
    StopAllRoutines();
    gameObject()->SetActive(false);
    Ready();
}

void Skill::Ready() {
    // Called from both sides, so the earlier call returns here. With a 5 s timer and a 2 s effect,
    // the call at 2 s does nothing and the one at 5 s raises the notice.
    if (readySent_ || !isCompleted || !isCooledDown) return;
    readySent_ = true;
    SkillCooldownEvent();
}

void Skill::DestroyByTime() {
    ExtensionMethods::Invoke(this, HealthOrDuration(), [this] { Disable(); });
}

// ------------------------------------------------------------------ relay

void SkillConnectToEvent::Init(const std::string& id, Skill* s) {
    skillID = id;
    skill = s;
    if (s) cooldownConnection_ = s->SkillCooldownEvent.Connect([this] { SkillCoolDown(); });
    gameObject()->name = "Skill ID:" + id;
    if (id.empty()) {
        WarnMissingId(*gameObject());
        Destroy(gameObject());
        return;
    }
    // OnEnable does nothing while skillID is empty, so a relay enabled before Init starts
    // listening here.
    if (isActiveAndEnabled()) Listen(true);
}

void SkillConnectToEvent::OnEnable() {
    if (!skillID.empty()) Listen(true);
}

void SkillConnectToEvent::OnDisable() { Listen(false); }

void SkillConnectToEvent::Listen(bool on) {
    if (on == listening_) return;
    listening_ = on;
    if (on)
        EventManager::StartListening(Events::StartSkill(skillID), this, &SkillConnectToEvent::InvokeSkill);
    else
        EventManager::StopListening(Events::StartSkill(skillID), this, &SkillConnectToEvent::InvokeSkill);
}

void SkillConnectToEvent::InvokeSkill() {
    Skill* s = skill.get();
    if (!s || s->gameObject()->activeSelf()) return;  // a press during a use changes nothing
    s->gameObject()->SetActive(true);
}

void SkillConnectToEvent::SkillCoolDown() { EventManager::SendEvent(Events::SkillReady(skillID)); }

void SkillConnectToEvent::StartReadyTimer(float seconds) {
    // A timer left from an earlier use must not end this one early.
    const uint32_t gen = ++timerGeneration_;
    Ref<Skill> s = skill;
    Ref<SkillConnectToEvent> self(this);
    ExtensionMethods::Invoke(this, seconds, [s, self, gen] {
        if (!self || self->timerGeneration_ != gen) return;
        if (Skill* k = s.get()) {
            k->isCooledDown = true;
            k->Ready();
        }
    });
}

}  // namespace qm
