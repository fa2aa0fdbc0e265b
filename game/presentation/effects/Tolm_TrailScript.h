#pragma once
// Shows a trail only while the particle system beside it plays, so a pooled
// effect does not drag a streak from where it last was.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace qm {

class TrailRenderer;
class ParticleSystem;

class Tolm_TrailScript : public Component {
public:
    QM_COMPONENT(Tolm_TrailScript)

    bool isPlaying = false;
    Ref<TrailRenderer> trailRenderer;
    Ref<ParticleSystem> particleSystem;

    void Start() override;
    void FixedUpdate() override;
    void OnDisable() override;

private:
    void ShowTrail(bool on);
};

}  // namespace qm
