/*
 * Switches menu screens through a stack and handles Back for both screens and dialogs. Open hides
 * the top screen and pushes the new one, and Back closes an open dialog before it touches the
 * stack. Dialogs are not on the stack; their state is read from the object or its UIOpenClose.
 */
#include "game/presentation/MenuNavigator.h"

#include "engine/core/GameObject.h"
#include "engine/ui/UIOpenClose.h"
#include "game/presentation/SoundsManager.h"

namespace qm {

Ref<MenuNavigator> MenuNavigator::instance;

void MenuNavigator::Awake() { instance = this; }

void MenuNavigator::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
}

void MenuNavigator::Start() {
    if (stack_.empty() && home) stack_.emplace_back(home);
}

GameObject* MenuNavigator::current() const { return stack_.empty() ? home.get() : stack_.back().get(); }

void MenuNavigator::Open(GameObject* screen) {
    if (!screen) return;
    // Open may come before Start, so home is pushed here too; without it Back would have no screen
    // to return to.
    if (stack_.empty() && home) stack_.emplace_back(home);
    GameObject* top = current();
    if (top == screen) return;
    if (top) top->SetActive(false);
    screen->SetActive(true);
    stack_.emplace_back(screen);
}

bool MenuNavigator::IsDialogOpen(const GameObject* dialog) {
    if (!dialog) return false;
    // A panel with an animation must be both open and active to count.
    if (auto* oc = dialog->GetComponent<UIOpenClose>()) return oc->IsOpen() && dialog->activeSelf();
    return dialog->activeSelf();
}

void MenuNavigator::OpenDialog(GameObject* dialog) {
    if (!dialog) return;
    if (auto* oc = dialog->GetComponent<UIOpenClose>())
        oc->Open();
    else
        dialog->SetActive(true);
}

void MenuNavigator::CloseDialog(GameObject* dialog) {
    if (!dialog) return;
    if (auto* oc = dialog->GetComponent<UIOpenClose>())
        oc->Close();
    else
        dialog->SetActive(false);
}

bool MenuNavigator::Back() {
    // Walks from the end because later entries count as lying on top, and closes one dialog per
    // call.
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it) {
        if (IsDialogOpen(it->get())) {
            CloseDialog(it->get());
            SoundsManager::PlaySound("ButtonClick", 1);
            return true;
        }
    }
    // The last entry stays: from home, A, B, Back shows A, then home, then returns false.
    if (stack_.size() <= 1) return false;
    GameObject* top = stack_.back().get();
    stack_.pop_back();
    if (top) top->SetActive(false);
    if (GameObject* prev = current()) prev->SetActive(true);
    SoundsManager::PlaySound("ButtonClick", 1);
    return true;
}

bool MenuNavigator::HandleBack() { return instance && instance->Back(); }

}  // namespace qm
