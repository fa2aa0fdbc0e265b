#pragma once
// The start-up routine of "InitScene": global switches, the stored language,
// and the main menu two seconds after start.
#include "engine/core/Component.h"

namespace qm {

class InitController : public Component {
public:
    QM_COMPONENT(InitController)
    bool logging = false;
    void Start() override;
};

/// The simpler start-up component: loads "Menu" after 3 seconds, without fade.
class InitScene : public Component {
public:
    QM_COMPONENT(InitScene)
    void Start() override;
    bool CallMethod(std::string_view name) override;
};

}  // namespace qm
