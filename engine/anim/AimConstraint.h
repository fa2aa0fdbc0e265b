#pragma once
// Turns a bone so that one of its local axes points at a source object,
// blended with the animated pose by a weight. Applied after the animators, in
// the same pass, from the pose the animation (or code) gave the bone.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace qm {

class AimConstraint : public Component {
public:
    QM_COMPONENT(AimConstraint)

    struct Source {
        Ref<GameObject> target;
        float weight = 1;
    };
    /// The bone to turn; empty: this component's own object.
    Ref<GameObject> constrainedObject;
    /// Aimed at the weighted mean position of the live sources.
    std::vector<Source> sources;
    /// 0 = the animated pose, 1 = fully aimed.
    float weight = 1;
    /// The bone's local axis that points at the source (limbs hang along -y by the rig convention).
    Vec2 aimAxis{1, 0};
    /// Added to the aimed rotation, degrees.
    float offsetDeg = 0;

    void SetSource(GameObject* target, float sourceWeight = 1) {
        sources = {{Ref<GameObject>(target), sourceWeight}};
    }
    void SetWeight(float w) { weight = Clamp01(w); }

    /// Turns the bone now (the animation pass calls it).
    void Apply();

    void OnEnable() override;
    void OnDisable() override;

private:
    // What the constraint wrote last time and the pose it started from: when the
    // bone still holds the written value, nobody re-posed it and the old base stands.
    bool wrote_ = false;
    float written_ = 0;
    float base_ = 0;
    const GameObject* lastBone_ = nullptr;
};

}  // namespace qm
