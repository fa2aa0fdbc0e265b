#pragma once
// Skill slot buttons: the four in battle, which fire their skill and then stay shut
// under a shrinking cooldown overlay, and the slots of the equipment screen, which
// show the equipped icons with a small remove button.
#include <map>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace qm {

class Button;
class RectTransform;
class UIImage;

enum class SkillButtonStatus : int { SHOWCASE = 0, EQUIPPING = 1, INGAME = 2 };

class SkillCooldown;

class SkillButtonController : public Component {
public:
    QM_COMPONENT(SkillButtonController)
    int SlotID = 0;
    SkillButtonStatus status = SkillButtonStatus::INGAME;
    Ref<Button> ThisButton;
    Ref<Button> DeleteButton;
    Ref<UIImage> SkillImage;
    Ref<GameObject> CooldownPrefab;
    /// The frame round the icon.
    Ref<GameObject> Mask;

    void Init();
    void InitShowcase();
    void InitEquipping();
    void InitIngame();
    void SetImage();
    void ClearSlot();
    void EnableButton();
    /// The in-battle press: the start event, then the overlay.
    void Press();
    /// The identifier in this button's slot (empty for an empty slot).
    std::string SlotSkill() const;
    /// The overlay of the last press, while it runs.
    SkillCooldown* cooldown() const { return cooldown_.get(); }

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    /// In-battle presses of each skill this run, by identifier.
    static std::map<std::string, int> uses;
    /// `uses` as a JSON object ({"heal":2,...}).
    static std::string UsesJson();
    static void ResetStatics();

private:
    Ref<SkillCooldown> cooldown_;
    bool started_ = false;
    bool wired_ = false;
    bool removeWired_ = false;
};

/// The overlay over a used skill button: it takes the button's presses while its fill runs out.
class SkillCooldown : public Component {
public:
    QM_COMPONENT(SkillCooldown)
    Ref<UIImage> image;
    float cooldown = 0;
    float currentCooldown = 0;

    /// Covers the button and starts the countdown of the skill's ready time.
    void Init(const std::string& skillID, RectTransform& button);
    void Update() override;
    /// Seconds a skill keeps its button shut: the level's cooldown, shortened by the buffs.
    static float CooldownOf(const std::string& skillID);
};

class SkillImageController : public Component {
public:
    QM_COMPONENT(SkillImageController)
    int SlotID = 0;
    Ref<UIImage> image;

    void SetImage();
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace qm
