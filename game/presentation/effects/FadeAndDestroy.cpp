#include "game/presentation/effects/FadeAndDestroy.h"

#include "engine/core/Engine.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Renderer.h"

namespace qm {

void FadeAndDestroy::Start() {
    m_Sprite = GetComponent<SpriteRenderer>();
    m_Mesh = GetComponent<MeshRenderer2D>();
    m_Rigidbody = GetComponentInParent<Rigidbody2D>();
    if (m_Mesh)
        m_InitialColor = m_Mesh->color;
    else if (m_Sprite)
        m_InitialColor = m_Sprite->color;
}

void FadeAndDestroy::SetColor(Color c) {
    if (m_Mesh) m_Mesh->color = c;
    if (m_Sprite) m_Sprite->color = c;
}

void FadeAndDestroy::Update() {
    if (gameObject()->destroyPending()) return;
    if (m_WaitUntilStationary && m_Rigidbody && m_Rigidbody->velocity().Length() > m_StationaryVelocity)
        return;
    m_Timer += Time::deltaTime();
    const float faded = m_Timer - m_FadeDelay;
    // Before the fade the colour would be written back as Start found it.
    if (m_FadeTime > 0 && faded > 0) {
        // Scaled by the piece's own alpha, so translucent ice does not turn opaque before it fades.
        const float k = 1 - Clamp01(faded / m_FadeTime);
        SetColor(m_InitialColor.WithAlpha(m_InitialColor.a * k));
    }
    if (faded >= m_FadeTime) Destroy(gameObject());
}

}  // namespace qm
