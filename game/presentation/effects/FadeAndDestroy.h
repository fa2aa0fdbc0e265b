#pragma once
// Makes a loose piece (a sliced sprite, a splinter) fade out and disappear on
// its own, optionally only once it has come to rest.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace qm {

class SpriteRenderer;
class MeshRenderer2D;
class Rigidbody2D;

class FadeAndDestroy : public Component {
public:
    QM_COMPONENT(FadeAndDestroy)

    /// Seconds fully visible before the fade starts.
    float m_FadeDelay = 1;
    /// Seconds of fading; 0 or less: no fade, removed once the delay is over.
    float m_FadeTime = 1;
    /// Hold the clock while the piece's body moves faster than m_StationaryVelocity.
    bool m_WaitUntilStationary = false;
    float m_StationaryVelocity = 0.2f;

    /// The piece's look (a sprite or a cut polygon) and body, found when it starts.
    Ref<SpriteRenderer> m_Sprite;
    Ref<MeshRenderer2D> m_Mesh;
    Ref<Rigidbody2D> m_Rigidbody;
    Color m_InitialColor = Color::White();
    float m_Timer = 0;

    void Start() override;
    void Update() override;

private:
    void SetColor(Color c);
};

}  // namespace qm
