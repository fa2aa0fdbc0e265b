#include "game/presentation/effects/Tolm_TrailScript.h"

#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"

namespace qm {

void Tolm_TrailScript::Start() {
    trailRenderer = GetComponent<TrailRenderer>();
    particleSystem = GetComponent<ParticleSystem>();
    isPlaying = false;
    ShowTrail(false);
}

void Tolm_TrailScript::ShowTrail(bool on) {
    TrailRenderer* tr = trailRenderer.get();
    if (!tr) return;
    // Old points belong to the effect's last run; start the streak afresh.
    if (on) tr->Clear();
    tr->SetEnabled(on);
}

void Tolm_TrailScript::FixedUpdate() {
    ParticleSystem* ps = particleSystem.get();
    if (!ps) return;
    const bool playing = ps->isPlaying();
    if (playing == isPlaying) return;
    isPlaying = playing;
    ShowTrail(playing);
}

void Tolm_TrailScript::OnDisable() {
    // A pooled effect is switched off right as it stops; it must start hidden when reused.
    isPlaying = false;
    ShowTrail(false);
}

}  // namespace qm
