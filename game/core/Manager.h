#pragma once
// Base of every long-lived manager. The holder calls Init once per run, in
// hierarchy order; LoadOrder is kept for compatibility and never consulted.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace qm {

class Manager : public Component {
public:
    virtual int LoadOrder() { return 0; }
    virtual void Init() {}
};

/// Survives scene changes and initialises every active Manager below it once.
class ManagersHolderSingleton : public Component {
public:
    QM_COMPONENT(ManagersHolderSingleton)
    static Ref<ManagersHolderSingleton> instance;
    void Awake() override;
};

/// Makes its object survive scene changes.
class DontDestroy : public Component {
public:
    QM_COMPONENT(DontDestroy)
    void Awake() override;
};

}  // namespace qm
