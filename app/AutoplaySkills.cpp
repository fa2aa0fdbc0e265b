#include "app/AutoplaySkills.h"

#include <optional>

#include "engine/core/Engine.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/combat/CharacterEnemy.h"
#include "game/combat/PlayerMageController.h"
#include "game/core/EventManager.h"
#include "game/core/GameEvents.h"
#include "game/core/ScenesLoadManager.h"
#include "game/player/PlayerManager.h"
#include "game/projectiles/Markers.h"
#include "game/projectiles/Projectile.h"
#include "game/skills/SkillButtons.h"

namespace qm::app {

namespace {
/// The finger that taps skills; the aiming drag uses another.
constexpr int kSkillFinger = 2;
/// About half the distance from the mage to where enemies come in, world units.
constexpr float kHalfWay = 40;

struct Battlefield {
    PlayerMageController* mage = nullptr;
    int enemies = 0;
    float nearest = 1e9f;  // distance of the nearest living enemy from the mage
    int shotsComing = 0;   // enemy projectiles in flight towards the mage, not far off
    float healthLeft = 1;  // share of the mage's health
};

Battlefield Look() {
    Battlefield b;
    Engine& e = Engine::Current();
    b.mage = e.FindObjectOfType<PlayerMageController>();
    if (!b.mage) return b;
    Vec2 me = b.mage->transform().position().xy();
    if (b.mage->Health > 0) b.healthLeft = 1 - b.mage->Damaged / b.mage->Health;
    for (CharacterEnemy* c : e.FindObjectsOfType<CharacterEnemy>()) {
        if (c == b.mage || !c->isAlive() || c->gameObject()->CompareTag("Player")) continue;
        ++b.enemies;
        b.nearest = std::min(b.nearest, Vec2::Distance(c->transform().position().xy(), me));
    }
    for (Projectile* p : e.FindObjectsOfType<Projectile>()) {
        if (!p->gameObject()->CompareTag("Enemy") || p->isCollided) continue;
        Rigidbody2D* rb = p->body();
        if (!rb || rb->bodyType() != RigidbodyType2D::Dynamic) continue;
        Vec2 at = p->transform().position().xy();
        if (rb->velocity().x < 0 && at.x - me.x < 22) ++b.shotsComing;
    }
    return b;
}

bool WantedOn(const Battlefield& b, const std::string& id) {
    if (!b.mage || !b.mage->isAlive()) return false;
    if (id == "heal") return b.healthLeft < 0.6f;
    if (id == "vmpr") return b.healthLeft < 0.8f && b.enemies > 0;
    if (id == "time") return b.shotsComing >= 2 || (b.healthLeft < 0.5f && b.enemies >= 2);
    if (id == "fsab" || id == "fsrf" || id == "hsab" || id == "hsrf" || id == "fairy" || id == "dummy")
        return b.shotsComing > 0;
    // The blows on the field: once two enemies stand there, or one has come half way.
    return b.enemies >= 2 || (b.enemies > 0 && b.nearest < kHalfWay);
}
}  // namespace

bool AutoplaySkills::Wanted(const std::string& id) { return WantedOn(Look(), id); }

void AutoplaySkills::Update() {
    Engine& e = Engine::Current();
    if (e.time() < nextLook_) return;
    nextLook_ = e.time() + lookEvery;
    Scene* s = e.activeScene();
    if (!s) return;
    // Equipped before the first battle, so the battle's buttons show the skills.
    if (s->name() == "MainScene") {
        Equip();
        return;
    }
    if (ScenesLoadManager::alpha() <= 0.05f) Battle();
}

void AutoplaySkills::Equip() {
    if (equipped_) return;
    equipped_ = true;
    const auto& slots = PlayerManager::Items.SkillsEquipped();
    for (const auto& id : slots)
        if (!id.empty()) return;  // the player chose already
    for (size_t i = 0; i < loadout.size() && i < 4; ++i) {
        EventManager::SendEvent(Events::BuySkill, EventParam(loadout[i]));
        EventManager::SendEvent(Events::EquipSkillToSlot, EventParam(loadout[i] + "&" + std::to_string(i)));
    }
}

void AutoplaySkills::Battle() {
    Engine& e = Engine::Current();
    // One look at the field serves every button: nothing changes until a skill is tapped.
    std::optional<Battlefield> field;
    for (SkillButtonController* button : e.FindObjectsOfType<SkillButtonController>()) {
        if (button->status != SkillButtonStatus::INGAME || button->cooldown()) continue;
        Button* b = button->ThisButton.get();
        if (!b || !b->IsInteractable()) continue;
        std::string id = button->SlotSkill();
        if (id.empty()) continue;
        if (!field) field = Look();
        if (!WantedOn(*field, id)) continue;
        auto* rt = b->GetComponent<RectTransform>();
        if (!rt) continue;
        Vec2 c = rt->ScreenCenter();
        e.input.Push({PointerPhase::Down, c, kSkillFinger});
        e.input.Push({PointerPhase::Up, c, kSkillFinger});
        return;  // one skill per look, as a thumb would
    }
}

}  // namespace qm::app
