#pragma once
// The menu's screens and dialogs: one screen shows at a time, dialogs open over it, and
// Back (the Escape or system back key, or a Back button) closes the top dialog or returns
// to the screen before.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace qm {

class MenuNavigator : public Component {
public:
    QM_COMPONENT(MenuNavigator)
    static Ref<MenuNavigator> instance;

    /// The first screen; Back on it does nothing.
    Ref<GameObject> home;
    /// Panels that open over a screen; Back closes the top-most open one first.
    std::vector<Ref<GameObject>> dialogs;

    void Awake() override;
    void OnDestroy() override;
    void Start() override;

    /// Shows a screen and remembers the one it replaces.
    void Open(GameObject* screen);
    /// Closes the top dialog, else returns to the previous screen. False when at home.
    bool Back();
    GameObject* current() const;
    /// Opens a dialog over the current screen.
    void OpenDialog(GameObject* dialog);
    void CloseDialog(GameObject* dialog);
    static bool IsDialogOpen(const GameObject* dialog);

    /// Back on the live navigator; false when there is none or it is at home.
    static bool HandleBack();

private:
    std::vector<Ref<GameObject>> stack_;
};

}  // namespace qm

namespace qm {

/// Keeps other objects (a world figure that belongs to a screen) active exactly while its own
/// object is.
class ActiveWith : public Component {
public:
    QM_COMPONENT(ActiveWith)
    std::vector<Ref<GameObject>> targets;
    void OnEnable() override {
        for (auto& t : targets)
            if (t) t->SetActive(true);
    }
    void OnDisable() override {
        for (auto& t : targets)
            if (t) t->SetActive(false);
    }
};

}  // namespace qm
