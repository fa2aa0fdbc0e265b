#pragma once
// What makes a figure visibly pull: the spine follows the aim angle, the bow string
// and the animator's "lerpForce" blend follow the force.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace qm {

class Animator;
class LineRenderer;

/// A figure part that follows the pull.
class IPartForceReactor {
public:
    virtual ~IPartForceReactor() = default;
    virtual void React(float force, float time) = 0;
    virtual void Reset(float time) = 0;
    virtual void Death() = 0;
};

/// On a bow string's line renderer: the middle point moves back with the pull.
class PullBowByForce : public Component, public IPartForceReactor {
public:
    QM_COMPONENT(PullBowByForce)
    /// How far the string's middle point moves at full pull.
    Vec3 PullShift{-0.5f, 0, 0};
    /// The middle point's rest position, read at wake.
    Vec3 oldPosition{};
    Ref<LineRenderer> bowString;

    void Awake() override;
    void React(float force, float time) override;
    void Reset(float time) override;
    void Death() override;
};

/// On the spine bone: turns it to the aim angle.
class SpineRotatorByForce : public Component {
public:
    QM_COMPONENT(SpineRotatorByForce)
    /// Local angle at wake.
    float startAngle = 0;
    /// How this rig's spine turns for a positive aim angle: 1 counter-clockwise in its own
    /// frame, -1 the other way. The player's drag gives negative angles for a pull down and
    /// back, which must lift the mage's aim.
    float Direction = 1;
    /// Degrees per second of the turn.
    static constexpr float kTurnSpeed = 180;

    void Awake() override;
    /// Stops the spine's tweens and turns its local rotation towards `angle` at 180 deg/s.
    void Rotate(float angle);
};

/// On a shooter's root.
class CharacterRotator : public Component {
public:
    QM_COMPONENT(CharacterRotator)
    std::vector<Ref<Component>> partReactors;  ///< every IPartForceReactor below, found at wake
    Ref<SpineRotatorByForce> spineRotator;
    Ref<Animator> animator;  ///< on the same object

    void Start() override;
    /// Sets "lerpForce" to clamp(force - 0.01, 0.1, 1) and drives the part reactors; force 0 does nothing.
    void RotateJoints(float force, float time);
    /// Turns the spine; angle 0 does nothing.
    void RotateSpine(float angle);
    void ResetJointsRotation(float time);
    /// Finds the reactors, the spine and the animator (again) — after the rig changed.
    void Collect();

private:
    void ForEachReactor(void (*fn)(IPartForceReactor&, float), float v);
    bool collected_ = false;
};

}  // namespace qm
