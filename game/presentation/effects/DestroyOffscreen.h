#pragma once
// Removes an object that has left the battlefield.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace qm {

class GameObject;

class DestroyOffscreen : public Component {
public:
    QM_COMPONENT(DestroyOffscreen)

    /// Local x and y beyond which the object is gone.
    static constexpr float kMaxX = 50, kMaxY = 40;

    /// The object whose local position is watched; its own when left empty.
    Ref<GameObject> thisTransform;

    void Awake() override;
    void Update() override;
};

}  // namespace qm
