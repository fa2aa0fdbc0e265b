#pragma once
// What a ball drives outside itself: the shared charge gauge and the steal effect that
// flies from a struck enemy to the player's mage.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace qm {

class Slider;

/// On the charge gauge.
class ChargeMeter : public Component {
public:
    QM_COMPONENT(ChargeMeter)
    /// Charge fraction of the ball being charged, written by the ball.
    static float Charge;
    Ref<Slider> slider;

    void Update() override;
};

/// On the steal effect template: particles fly from a struck enemy to the mage.
class HealthMannaStealEffect : public Component {
public:
    QM_COMPONENT(HealthMannaStealEffect)
    float AnimatonTime = 0.5f;
    Ref<GameObject> RedParticles;   ///< health
    Ref<GameObject> BlueParticles;  ///< mana

    void Awake() override;
    /// `count` particles along curved paths to 3 units above the mage; removes itself after.
    void MakeEffect(int count, bool isHealth);
};

}  // namespace qm
