#pragma once
// The small components that belong to the player's mage: the glowing charge lines,
// the health gauge and the staff in the hand. The charge gauge and the steal effect
// are the balls' (game/projectiles/BallEffects.h).
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/projectiles/BallEffects.h"

namespace qm {

class EventParam;
class LineRenderer;
class PlayerMageController;
class Slider;

/// On the charge effect template: the three control points of each glowing line.
class ChargeEffectController : public Component {
public:
    QM_COMPONENT(ChargeEffectController)
    Ref<GameObject> Line1Point0, Line1Point1, Line1Point2;
    Ref<GameObject> Line2Point0, Line2Point1, Line2Point2;
    /// Optional lines drawn through the points every frame.
    Ref<LineRenderer> Line1, Line2;

    void LateUpdate() override;
};

/// On the health gauge: the bar slides at one health point per frame towards the mage's damage.
class PlayerHealthMeter : public Component {
public:
    QM_COMPONENT(PlayerHealthMeter)
    Ref<Slider> Healthbar;
    Ref<PlayerMageController> PlayerController;
    /// The damage the gauge shows now.
    float damage = 0;

    void Start() override;
    void Update() override;

private:
    void Refresh();
};

/// On the mage's hand: the equipped staff's model, replaced when the staffs change.
class StaffSpawner : public Component {
public:
    QM_COMPONENT(StaffSpawner)
    Ref<GameObject> currentStaff;
    /// Seconds between "PlayerStaffsChanged" and the new model.
    static constexpr float kChangeDelay = 0.25f;

    void OnEnable() override;
    void OnDisable() override;
    /// Replaces the model by a copy of the equipped staff's template.
    void SpawnStaff();

private:
    void OnStaffsChanged();
};

}  // namespace qm
