/*
 * Drives the skill slot buttons, the overlay that shuts a pressed one, and the plain slot icon. A
 * button looks its skill up by slot number whenever it needs it, so a changed slot shows at the
 * next RefreshSkills event or press. Start picks the mode from the scene name and Init wires the
 * clicks for it. In battle, Press counts the use, sends the start event and spawns an overlay that
 * counts down and destroys itself; while cooldown_ refers to a live overlay, presses are ignored.
 */
#include "game/skills/SkillButtons.h"

#include "engine/core/Engine.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/core/EventManager.h"
#include "game/core/GameEvents.h"
#include "game/player/OwnershipManagers.h"
#include "game/player/PlayerManager.h"
#include "game/player/buffs/BuffsManager.h"

namespace qm {

std::map<std::string, int> SkillButtonController::uses;

void SkillButtonController::ResetStatics() { uses.clear(); }

std::string SkillButtonController::UsesJson() {
    std::string s = "{";
    for (const auto& [id, n] : uses) {
        // A length above 1 means an entry already follows the opening brace; with no uses the
        // result is {}.
        if (s.size() > 1) s += ",";
        // Identifiers are short catalogue keys of letters; quotes cannot occur in them.
        s += "\"" + id + "\":" + std::to_string(n);
    }
    return s + "}";
}

namespace {
std::string SkillInSlot(int slot) {
    const auto& equipped = PlayerManager::Items.SkillsEquipped();
    // A slot past the end reads as empty: with two equipped entries, slots 2 and 3 give an empty
    // identifier.
    if (slot < 0 || static_cast<size_t>(slot) >= equipped.size()) return {};
    return equipped[static_cast<size_t>(slot)];
}

const std::string* IconOf(const std::string& id) {
    SkillInfo* info = id.empty() ? nullptr : SkillsManager::GetSkillByID(id);
    return info ? &info->Icon : nullptr;
}
}  // namespace

std::string SkillButtonController::SlotSkill() const { return SkillInSlot(SlotID); }

void SkillButtonController::Start() {
    Scene* s = Engine::Current().activeScene();
    // Replaces whatever status was set before, so EQUIPPING takes effect when it is set after
    // Start and followed by Init.
    status = s && s->name() == "MainScene" ? SkillButtonStatus::SHOWCASE : SkillButtonStatus::INGAME;
    if (!Mask && SkillImage && SkillImage->transform().parent())
        Mask = SkillImage->transform().parent()->gameObject();
    started_ = true;
    Init();
}

void SkillButtonController::OnEnable() {
    EventManager::StartListening(Events::RefreshSkills, this, &SkillButtonController::SetImage);
}

void SkillButtonController::OnDisable() {
    EventManager::StopListening(Events::RefreshSkills, this, &SkillButtonController::SetImage);
}

void SkillButtonController::Init() {
    switch (status) {
        case SkillButtonStatus::SHOWCASE:
            InitShowcase();
            break;
        case SkillButtonStatus::EQUIPPING:
            InitEquipping();
            break;
        case SkillButtonStatus::INGAME:
            InitIngame();
            break;
    }
    // Runs after the mode's set-up because it decides the remove button's visibility again, from
    // the status and the slot's content.
    SetImage();
}

void SkillButtonController::InitShowcase() {
    if (Button* b = ThisButton.get()) b->SetInteractable(false);
    // Init may run more than once; a second listener would send the unequip event twice per click.
    if (Button* d = DeleteButton.get(); d && !removeWired_) {
        removeWired_ = true;
        d->onClick.AddListener([this] { ClearSlot(); });
    }
}

void SkillButtonController::InitEquipping() {
    if (Button* b = ThisButton.get()) b->SetInteractable(true);
    if (Button* d = DeleteButton.get()) d->gameObject()->SetActive(false);
}

void SkillButtonController::InitIngame() {
    // An empty slot hides its whole button. OnDisable then drops the RefreshSkills subscription,
    // so a later refresh does not reach it.
    if (SlotSkill().empty()) {
        gameObject()->SetActive(false);
        return;
    }
    if (Button* b = ThisButton.get()) {
        b->SetInteractable(true);
        if (!wired_) {
            wired_ = true;
            b->onClick.AddListener([this] { Press(); });
        }
    }
    if (Button* d = DeleteButton.get()) d->gameObject()->SetActive(false);
}

void SkillButtonController::Press() {
    if (cooldown_) return;  // the overlay is up: the skill is not ready
    const std::string id = SlotSkill();
    if (id.empty()) return;
    // Counts presses, not effects: the relay ignores a start event while the skill's object is
    // still active.
    ++uses[id];
    EventManager::SendEvent(Events::StartSkill(id));
    Button* b = ThisButton.get();
    GameObject* tmpl = CooldownPrefab.get();
    // Without a template, a RectTransform or a parent no overlay is made, and the next press is
    // accepted at once.
    if (!b || !tmpl) return;
    auto* rt = b->GetComponent<RectTransform>();
    Transform* parent = b->transform().parent();
    if (!rt || !parent) return;
    // Made a sibling of the button, since the anchors and position that Init copies mean the same
    // place only under the same parent.
    GameObject* overlay = Instantiate(*tmpl, parent);
    overlay->SetActive(true);
    if (auto* cd = overlay->GetComponent<SkillCooldown>()) {
        cd->Init(id, *rt);
        cooldown_ = cd;
    }
}

void SkillButtonController::SetImage() {
    const std::string id = SlotSkill();
    const std::string* icon = IconOf(id);
    UIImage* img = SkillImage.get();
    // An identifier that the catalogue does not know is shown like an empty slot.
    if (!icon) {
        if (img) img->gameObject()->SetActive(false);
        if (GameObject* m = Mask.get()) m->SetActive(false);
        if (Button* d = DeleteButton.get()) d->gameObject()->SetActive(false);
        return;
    }
    if (Button* d = DeleteButton.get()) d->gameObject()->SetActive(status == SkillButtonStatus::SHOWCASE);
    if (GameObject* m = Mask.get()) m->SetActive(true);
    if (img) {
        img->gameObject()->SetActive(true);
        img->SetSprite(*icon);
    }
}

void SkillButtonController::ClearSlot() {
    // Only sends the request; the icon changes when a RefreshSkills event calls SetImage.
    EventManager::SendEvent(Events::UnequipSkillFromSlot, EventParam(SlotID));
}

void SkillButtonController::EnableButton() {
    if (Button* b = ThisButton.get()) b->SetInteractable(true);
}

// ------------------------------------------------------------------ overlay

float SkillCooldown::CooldownOf(const std::string& skillID) {
    SkillInfo* info = SkillsManager::GetSkillByID(skillID);
    // With 0 the overlay removes itself at its first Update. Otherwise a cooldown of 10 s and a
    // coefficient of 0.2 give 8 s.
    if (!info || info->Levels.empty()) return 0;
    // Shortened like the skill's own ready timer: players pay for shorter cooldowns.
    return info->GetParams().CooldownTime * (1 - BuffsManager::SkillCooldownCoef());
}

void SkillCooldown::Init(const std::string& skillID, RectTransform& button) {
    if (!image) image = GetComponent<UIImage>();
    if (auto* rt = GetComponent<RectTransform>()) {
        rt->SetAnchors(button.anchorMin, button.anchorMax);
        rt->pivot = button.pivot;
        rt->sizeDelta = button.sizeDelta;
        rt->SetAnchoredPosition(button.anchoredPosition());
        rt->transform().localScale = button.transform().localScale;
    }
    transform().SetAsLastSibling();
    cooldown = currentCooldown = CooldownOf(skillID);
    if (UIImage* img = image.get()) {
        img->raycastTarget = true;
        img->SetFillAmount(1);
    }
}

void SkillCooldown::Update() {
    if (currentCooldown > 0) {
        // With cooldown 8 and 2 s left the fill is 0.25. The step that reaches zero still only
        // writes the fill; the overlay is removed at the following Update.
        currentCooldown -= Engine::Current().deltaTime();
        if (UIImage* img = image.get()) img->SetFillAmount(cooldown > 0 ? currentCooldown / cooldown : 0);
        return;
    }
    gameObject()->SetActive(false);
    Destroy(gameObject());
}

// ------------------------------------------------------------------ plain slot icon

void SkillImageController::SetImage() {
    UIImage* img = image.get();
    if (!img) return;
    const std::string* icon = IconOf(SkillInSlot(SlotID));
    img->gameObject()->SetActive(icon != nullptr);
    if (icon) img->SetSprite(*icon);
}

void SkillImageController::OnEnable() {
    SetImage();
    EventManager::StartListening(Events::RefreshSkills, this, &SkillImageController::SetImage);
}

void SkillImageController::OnDisable() {
    EventManager::StopListening(Events::RefreshSkills, this, &SkillImageController::SetImage);
}

}  // namespace qm
