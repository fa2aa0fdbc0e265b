/*
 * Maps between world units and pixels for an orthographic view, and keeps a camera listed in the
 * RenderWorld while it is enabled. The conversions derive from the transform position,
 * orthographicSize and the current pixel size, with nothing cached, so a resize or move shows in
 * the next call. Rendering is handed to a RenderTarget, which receives the camera itself.
 */
#include "engine/render/Camera.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/detail/World.h"

namespace qm {

// cameraSlot_ is left out on purpose of registration: the copy starts at -1, so its destructor
// won't try to remove it unless it gains a slot of its own.
Camera::Camera(const Camera& o)
    : Component(o),
      orthographicSize(o.orthographicSize),
      backgroundColor(o.backgroundColor),
      cullingMask(o.cullingMask),
      depth(o.depth),
      targetTexture(o.targetTexture) {}

Camera::~Camera() {
    if (cameraSlot_ >= 0)
        if (auto* w = RenderWorld::CurrentIfExists()) w->RemoveCamera(this);
}

void Camera::OnEnable() {
    if (auto* w = RenderWorld::Current()) w->AddCamera(this);
}
void Camera::OnDisable() {
    if (auto* w = RenderWorld::CurrentIfExists()) w->RemoveCamera(this);
}
void Camera::OnDestroy() { OnDisable(); }

Camera* Camera::main() {
    auto* w = RenderWorld::CurrentIfExists();
    if (!w) return nullptr;
    Camera* best = nullptr;
    for (Camera* c : w->cameras())
        if (c->gameObject() && c->gameObject()->CompareTag("MainCamera") && (!best || c->depth > best->depth))
            best = c;
    if (best) return best;
    // Reached only when no tagged camera was found, so best is still null. Cameras drawing into a
    // texture are skipped here, though a tagged one is accepted above. The strict comparison lets
    // the earlier camera win a depth tie.
    for (Camera* c : w->cameras())
        if (!c->targetTexture && (!best || c->depth > best->depth)) best = c;
    return best;
}

Vec2 Camera::pixelSize() const {
    if (targetTexture)
        return {static_cast<float>(targetTexture->width()), static_cast<float>(targetTexture->height())};
    Engine* e = Engine::CurrentOrNull();
    if (!e) return {1280, 590};
    return {static_cast<float>(std::max(1, e->screenWidth())),
            static_cast<float>(std::max(1, e->screenHeight()))};
}

float Camera::aspect() const {
    const Vec2 s = pixelSize();
    return s.y > 0 ? s.x / s.y : 1.0f;
}

float Camera::PixelsPerUnit() const {
    // The floor keeps the divisor above zero, since ScreenToWorldPoint divides by this result.
    const float h = 2 * std::max(orthographicSize, 1e-4f);
    return pixelSize().y / h;
}

Rect Camera::ViewRect() const {
    const float h = 2 * orthographicSize, w = h * aspect();
    const Vec3 p = transform().position();
    return {p.x - w / 2, p.y - h / 2, w, h};
}

Vec2 Camera::ScreenToWorldPoint(Vec2 s) const {
    const Vec2 px = pixelSize();
    const float ppu = PixelsPerUnit();
    const Vec3 c = transform().position();
    // Screen y grows downward and world y upward, hence the minus. With 1280x590 pixels and size
    // 5, ppu is 59, so screen (640, 0) gives c.y + 295 / 59, the top edge at c.y + 5.
    return {c.x + (s.x - px.x / 2) / ppu, c.y - (s.y - px.y / 2) / ppu};
}

Vec2 Camera::WorldToScreenPoint(Vec2 w) const {
    const Vec2 px = pixelSize();
    const float ppu = PixelsPerUnit();
    const Vec3 c = transform().position();
    return {px.x / 2 + (w.x - c.x) * ppu, px.y / 2 - (w.y - c.y) * ppu};
}

Vec2 Camera::WorldToViewportPoint(Vec2 w) const {
    const Rect r = ViewRect();
    // A view with no width or height yields 0 on that axis instead of dividing by zero.
    return {r.w > 0 ? (w.x - r.x) / r.w : 0, r.h > 0 ? (w.y - r.y) / r.h : 0};
}

Vec2 Camera::ViewportToWorldPoint(Vec2 v) const {
    const Rect r = ViewRect();
    return {r.x + v.x * r.w, r.y + v.y * r.h};
}

bool Camera::Render(RenderTarget* target) {
    // An explicit target overrides targetTexture for this call only, but pixelSize() and aspect()
    // still follow targetTexture or the screen.
    RenderTarget* t = target ? target : targetTexture.get();
    if (!t) {
        Log::Warn("Camera {} has no target to render into", gameObject() ? gameObject()->name : "");
        return false;
    }
    return t->Render(*this);
}

}  // namespace qm
