#pragma once
// The blade fan: a passive guard from the blade buffs. Blades circle the mage from the
// battle's start; each one stops one projectile and is spent.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace qm {

class FanShieldController : public Component {
public:
    QM_COMPONENT(FanShieldController)
    Ref<GameObject> FanShieldBladePrefab;
    int bladesCount = 0;
    /// Seconds of one full turn.
    static constexpr float kTurn = 1;

    void Start() override;
    /// One clockwise turn, repeated while a blade is left.
    void RotateBlades();
    /// Angle of the i-th of n blades, degrees (whole-number spacing).
    static int BladeAngle(int i, int n) { return n > 0 ? (360 / n) * i : 0; }
    int bladesLeft() const;
};

class FanShieldBladeController : public Component {
public:
    QM_COMPONENT(FanShieldBladeController)
    static constexpr float kShrink = 0.2f;
    void OnTriggerEnter2D(Collider2D& other) override;

private:
    bool spent_ = false;
};

}  // namespace qm
