#include "game/combat/MageWidgets.h"

#include "engine/core/Engine.h"
#include "engine/render/LineRenderer.h"
#include "engine/tween/TransformTweens.h"
#include "engine/ui/Selectable.h"
#include "game/combat/Markers.h"
#include "game/combat/PlayerMageController.h"
#include "game/core/EventManager.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/GameEvents.h"
#include "game/player/OwnershipManagers.h"
#include "game/player/PlayerManager.h"

namespace qm {

// ---- ChargeEffectController

void ChargeEffectController::LateUpdate() {
    auto draw = [](LineRenderer* line, const Ref<GameObject>& a, const Ref<GameObject>& b,
                   const Ref<GameObject>& c) {
        if (!line || !a || !b || !c) return;
        line->useWorldSpace = true;
        line->SetPositions({a->transform().position(), b->transform().position(), c->transform().position()});
    };
    draw(Line1.get(), Line1Point0, Line1Point1, Line1Point2);
    draw(Line2.get(), Line2Point0, Line2Point1, Line2Point2);
}

// ---- ChargeMeter

float ChargeMeter::Charge = 0;

void ChargeMeter::Update() {
    if (Slider* s = slider.get()) s->SetValueWithoutNotify(Charge);
}

// ---- PlayerHealthMeter

void PlayerHealthMeter::Start() {
    if (!PlayerController) PlayerController = Engine::Current().FindObjectOfType<PlayerMageController>();
    if (PlayerMageController* mage = PlayerController.get()) damage = mage->Damaged;
    Refresh();
}

void PlayerHealthMeter::Update() {
    PlayerMageController* mage = PlayerController.get();
    if (!mage || damage == mage->Damaged) return;
    damage = MoveTowards(damage, mage->Damaged, 1);
    Refresh();
}

void PlayerHealthMeter::Refresh() {
    PlayerMageController* mage = PlayerController.get();
    Slider* bar = Healthbar.get();
    if (!mage || !bar || mage->Health <= 0) return;
    bar->SetValueWithoutNotify((mage->Health - damage) / mage->Health);
}

// ---- HealthMannaStealEffect

void HealthMannaStealEffect::Awake() {
    if (GameObject* r = RedParticles.get()) r->SetActive(false);
    if (GameObject* b = BlueParticles.get()) b->SetActive(false);
}

void HealthMannaStealEffect::MakeEffect(int count, bool isHealth) {
    GameObject* source = (isHealth ? RedParticles : BlueParticles).get();
    auto* marker = Engine::Current().FindObjectOfType<PlayerMarker>();
    Vec3 end =
        marker ? marker->transform().position() + Vec3{0, 3, 0} : transform().position() + Vec3{0, 3, 0};
    if (source) {
        for (int i = 0; i < count; ++i) {
            GameObject* particle = Instantiate(*source, &transform());
            particle->transform().SetPosition(source->transform().position());
            particle->SetActive(true);
            Vec3 start = particle->transform().position();
            Vec3 mid = Vec3::Lerp(start, end, 0.5f);
            mid.y += static_cast<float>(Random::Range(-30, 30)) / 2.0f;
            DOPath(particle->transform(), {mid, end}, AnimatonTime).SetEase(Ease::Linear);
        }
    }
    Destroy(gameObject(), AnimatonTime + 0.5f);
}

// ---- StaffSpawner

void StaffSpawner::OnEnable() {
    if (auto* staff = gameObject()->GetComponentInChildren<StaffMarker>(true))
        currentStaff = staff->gameObject();
    SpawnStaff();
    EventManager::StartListening(Events::PlayerStaffsChanged, this, &StaffSpawner::OnStaffsChanged);
}

void StaffSpawner::OnDisable() {
    EventManager::StopListening(Events::PlayerStaffsChanged, this, &StaffSpawner::OnStaffsChanged);
}

void StaffSpawner::OnStaffsChanged() {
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
