#pragma once
// The lightning ray between two end objects. Each end can follow a transform
// (a ball, a body part); the ray removes itself after DelayToDestroy seconds,
// or at once when an end is gone or the ends drift more than 5 units apart.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace qm {

class LightningRayController : public Component {
public:
    QM_COMPONENT(LightningRayController)

    Ref<GameObject> start;
    Ref<GameObject> end;
    float DelayToDestroy = 0.7f;

    /// The two ends become children of the given transforms at local position zero.
    void SetSides(Transform& startParent, Transform& endParent);
    /// The two ends are placed at the points.
    void SetSides(Vec3 startPoint, Vec3 endPoint);
    /// Removes both ends (when they still exist) and the ray.
    void AutoDestroy();

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    bool CallMethod(std::string_view name) override;

    static constexpr float kMaxLength = 5.0f;

private:
    void EnsureEnds();
    bool destroyed_ = false;
};

}  // namespace qm
