/*
 * Feeds the battle's aiming from pointer drags, keeps the mage at an x that suits the screen's
 * shape, and shows the ends of a debug pull. The three components share no state: the tap zone
 * sends its points through EventManager, the placement polls the engine's screen size, and the
 * overlay stays hidden until its event arrives.
 */
#include "game/combat/PlayerTapZone.h"

#include <fmt/format.h>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/ui/Graphic.h"
#include "game/core/EventManager.h"
#include "game/core/GameEvents.h"
#include "game/projectiles/IFighter.h"

namespace qm {

namespace {
bool Paused() { return Time::timeScale() == 0; }
}  // namespace

Vec3 PlayerTapZone::WorldPoint(const PointerEventData& e) {
    // A position the event already carries wins over the camera. With neither, the raw screen
    // position is passed on as the point.
    if (e.hasWorldPosition) return {e.worldPosition.x, e.worldPosition.y, 0};
    if (Camera* cam = Camera::main()) return Vec3{cam->ScreenToWorldPoint(e.position), 0};
    return {e.position.x, e.position.y, 0};
}

void PlayerTapZone::OnBeginDrag(PointerEventData& e) {
    if (Paused()) return;
    EventManager::SendEvent(Events::StartAiming);
    EventManager::SendEvent(Events::StartAimingPosition, WorldPoint(e));
}

void PlayerTapZone::OnDrag(PointerEventData& e) {
    if (Paused()) return;
    EventManager::SendEvent(Events::AimTo, WorldPoint(e));
}

void PlayerTapZone::OnEndDrag(PointerEventData& /*e*/) {
    if (Paused()) return;
    EventManager::SendEvent(Events::StopAiming);
}

// ---- PlayerPosScreen

float PlayerPosScreen::PositionFor(float r, float currentX) {
    // Tested from wide to narrow, so the first limit reached decides: 1920x1080 gives 1.78 and x =
    // -24, while 4:3 gives 1.33 and x = -15.74.
    if (r >= 2.16f) return -27;
    if (r >= 1.7f) return -24;
    if (r >= 1.6f) return -21;
    if (r >= 1.2f) return -15.74f;
    return currentX;
}

void PlayerPosScreen::Awake() { Place(); }

void PlayerPosScreen::Update() { Place(); }

void PlayerPosScreen::Place() {
    Engine& e = Engine::Current();
    if (e.screenHeight() <= 0) return;
    float r = static_cast<float>(e.screenWidth()) / static_cast<float>(e.screenHeight());
    // Unchanged sizes give the same quotient, so an exact comparison is enough to skip the work on
    // later frames. ratio_ starts at 0, which lets the first placement through.
    if (r == ratio_) return;
    ratio_ = r;
    // A fallen mage's rag doll stays where it fell.
    if (auto* f = GetComponent<IFighter>(); f && f->isDead) return;
    Vec3 p = transform().position();
    p.x = PositionFor(r, p.x);
    transform().SetPosition(p);
}

// ---- DebugPull

void DebugPull::Start() {
    if (Text* t = Message.get()) t->gameObject()->SetActive(false);
    if (GameObject* s = StartPos.get()) s->SetActive(false);
    if (GameObject* e = EndPos.get()) e->SetActive(false);
}

void DebugPull::OnEnable() {
    EventManager::StartListening(Events::PullDebugInfo, this, &DebugPull::OnPullDebugInfo);
}

void DebugPull::OnDisable() {
    EventManager::StopListening(Events::PullDebugInfo, this, &DebugPull::OnPullDebugInfo);
}

void DebugPull::OnPullDebugInfo(const EventParam& p) {
    const PullDebugInfo* info = p.AsRecord<PullDebugInfo>();
    if (!info) return;
    if (Text* t = Message.get()) {
        t->gameObject()->SetActive(true);
        t->SetText(fmt::format("StartX:{} / EndX:{}", info->StartPos.x, info->EndPos.x));
    }
    if (GameObject* s = StartPos.get()) {
        s->SetActive(true);
        s->transform().SetPosition(Vec3{info->StartPos, 0});
    }
    if (GameObject* e = EndPos.get()) {
        e->SetActive(true);
        e->transform().SetPosition(Vec3{info->EndPos, 0});
    }
}

}  // namespace qm
