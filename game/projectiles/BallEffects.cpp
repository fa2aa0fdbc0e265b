/*
 * Feeds the charge gauge and plays the steal effect. The gauge polls a static value, so a ball can
 * drive it without holding a reference to it. The steal effect hides its two particle templates on
 * waking, then clones the one that fits for each particle and destroys itself once the flights are
 * over.
 */
#include "game/projectiles/BallEffects.h"

#include "engine/core/Engine.h"
#include "engine/tween/TransformTweens.h"
#include "engine/ui/Selectable.h"
#include "game/projectiles/Markers.h"

namespace qm {

// ---- ChargeMeter

float ChargeMeter::Charge = 0;

void ChargeMeter::Update() {
    Slider* s = slider.get();
    // Most frames the charge has not moved: setting it again would only lay the fill out as it is.
    if (!s || s->value() == Charge) return;
    s->SetValueWithoutNotify(Charge);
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
            // Each particle gets its own curve: a draw of -30 lowers the midpoint by 15 units.
            mid.y += static_cast<float>(Random::Range(-30, 30)) / 2.0f;
            DOPath(particle->transform(), {mid, end}, AnimatonTime).SetEase(Ease::Linear);
        }
    }
    // At the default 0.5 this is 1 second, half a second past the arrival.
    Destroy(gameObject(), AnimatonTime + 0.5f);
}

}  // namespace qm
