/*
 * Three independent components around the mage: charge lines drawn through their control points, a
 * health bar that trails the mage's damage, and the staff model in the hand. The bar polls the
 * mage every frame, while the staff is replaced on enabling and after each PlayerStaffsChanged
 * event.
 */
#include "game/combat/MageWidgets.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/render/LineRenderer.h"
#include "engine/tween/TransformTweens.h"
#include "engine/ui/Selectable.h"
#include "game/combat/PlayerMageController.h"
#include "game/core/EventManager.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/GameEvents.h"
#include "game/player/OwnershipManagers.h"
#include "game/player/PlayerManager.h"
#include "game/projectiles/Markers.h"

namespace qm {

// ---- ChargeEffectController

void ChargeEffectController::LateUpdate() {
    if (!Engine::Current().visualEffects()) return;  // its points are left unplaced too
    auto draw = [](LineRenderer* line, const Ref<GameObject>& a, const Ref<GameObject>& b,
                   const Ref<GameObject>& c) {
        // A line with even one control point missing is skipped and keeps the positions it had.
        if (!line || !a || !b || !c) return;
        line->useWorldSpace = true;
        // In place: a new list every frame would allocate every frame.
        line->positions.assign(
            {a->transform().position(), b->transform().position(), c->transform().position()});
    };
    draw(Line1.get(), Line1Point0, Line1Point1, Line1Point2);
    draw(Line2.get(), Line2Point0, Line2Point1, Line2Point2);
}

// ---- PlayerHealthMeter

void PlayerHealthMeter::Start() {
    if (!PlayerController) PlayerController = Engine::Current().FindObjectOfType<PlayerMageController>();
    // Starts from the damage already taken, so the bar does not slide down from full at the
    // beginning.
    if (PlayerMageController* mage = PlayerController.get()) damage = mage->Damaged;
    Refresh();
}

void PlayerHealthMeter::Update() {
    PlayerMageController* mage = PlayerController.get();
    if (!mage) return;
    // A death that booked no damage (a shatter) still empties the bar.
    const float shown = mage->isDead ? std::max(mage->Damaged, mage->Health) : mage->Damaged;
    if (damage == shown) return;
    // The step is per frame, not per second: 30 points of damage take 30 frames to show.
    // MoveTowards ends exactly on the target, after which the comparison above stops the
    // refreshing.
    damage = MoveTowards(damage, shown, 1);
    Refresh();
}

void PlayerHealthMeter::Refresh() {
    PlayerMageController* mage = PlayerController.get();
    Slider* bar = Healthbar.get();
    // Health is the divisor below, so zero or less leaves the bar untouched. Health 50 with damage
    // 20 gives 0.6.
    if (!mage || !bar || mage->Health <= 0) return;
    bar->SetValueWithoutNotify((mage->Health - damage) / mage->Health);
}

// ---- StaffSpawner

void StaffSpawner::OnEnable() {
    // Adopts a staff the scene already placed, so that SpawnStaff replaces it and does not add a
    // second one.
    if (auto* staff = gameObject()->GetComponentInChildren<StaffMarker>(true))
        currentStaff = staff->gameObject();
    SpawnStaff();
    EventManager::StartListening(Events::PlayerStaffsChanged, this, &StaffSpawner::OnStaffsChanged);
}

void StaffSpawner::OnDisable() {
    EventManager::StopListening(Events::PlayerStaffsChanged, this, &StaffSpawner::OnStaffsChanged);
}

void StaffSpawner::OnStaffsChanged() {
    // The mage triggers its ChangeStaff animation on the same event; the model follows 0.25 s
    // later.
    ExtensionMethods::Invoke(this, kChangeDelay, [this] { SpawnStaff(); });
}

void StaffSpawner::SpawnStaff() {
    StaffItem* item = StaffsManager::GetStaffByID(PlayerManager::Items.StaffID);
    if (!item || !item->Prefab) return;  // keep the model the scene put there
    if (GameObject* old = currentStaff.get()) {
        // Gone from the hand at once, so look-ups this frame find the new staff only.
        old->SetActive(false);
        old->transform().SetParent(nullptr);
        Destroy(old);
    }
    GameObject* staff = Instantiate(*item->Prefab, &transform());
    staff->transform().localPosition = {};
    currentStaff = staff;
}

}  // namespace qm
