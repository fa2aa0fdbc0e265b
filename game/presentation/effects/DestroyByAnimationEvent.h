#pragma once
// Lets an animation remove its own object (an effect whose clip ends it).
#include <string_view>

#include "engine/core/Component.h"

namespace qm {

class DestroyByAnimationEvent : public Component {
public:
    QM_COMPONENT(DestroyByAnimationEvent)

    /// Name of the animation event that calls DestroyObject.
    static constexpr std::string_view kEventName = "DestroyObject";

    void DestroyObject();
    bool CallMethod(std::string_view name) override;
};

}  // namespace qm
