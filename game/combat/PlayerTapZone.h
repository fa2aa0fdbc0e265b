#pragma once
// The touch zone of the battle screen: a drag on it aims. Sends "StartAiming" and
// "StartAimingPosition" (world point) when the drag begins, "AimTo" (world point) on
// every move and "StopAiming" at the end; nothing while the game is paused.
#include "engine/ui/EventSystem.h"

namespace qm {

class PlayerTapZone : public Component,
                      public IBeginDragHandler,
                      public IDragHandler,
                      public IEndDragHandler {
public:
    QM_COMPONENT(PlayerTapZone)

    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;

    /// The pointer's screen position through the main camera, z = 0.
    static Vec3 WorldPoint(const PointerEventData& e);
};

/// On the mage's root: places the mage for the screen's shape when it wakes.
class PlayerPosScreen : public Component {
public:
    QM_COMPONENT(PlayerPosScreen)
    void Awake() override;
    /// Follows a change of the window's shape.
    void Update() override;
    /// The x for a width/height ratio r, or the given x for screens narrower than 1.2.
    static float PositionFor(float r, float currentX);

private:
    void Place();
    float ratio_ = 0;
};

/// The payload of "PullDebugInfo".
struct PullDebugInfo {
    Vec2 StartPos{};
    Vec2 EndPos{};
};

class Text;

/// A debugging overlay that shows the ends of a pull sent as "PullDebugInfo".
class DebugPull : public Component {
public:
    QM_COMPONENT(DebugPull)
    Ref<Text> Message;
    Ref<GameObject> StartPos;
    Ref<GameObject> EndPos;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnPullDebugInfo(const class EventParam& p);
};

}  // namespace qm
