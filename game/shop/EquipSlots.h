#pragma once
// What the player has equipped, shown and rearranged in the shop and in battle: staff
// slots, ball slots, the skill slot chooser, the battle ball selector, the shop mage and
// the two money labels. They only send equipment events and redraw on announcements.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace qm {

class Button;
class Toggle;
class UIImage;
class Text;
class Animator;
class StaffSpawner;
class ParticleSystem;
class EventParam;
struct SkillInfo;

class StaffEquipSlot : public Component {
public:
    QM_COMPONENT(StaffEquipSlot)
    Ref<Button> ButtonDelete, ButtonSelect;
    Ref<UIImage> ImageHolder;
    Ref<GameObject> FrameRegular, FrameSelected;
    std::string StaffID;
    void Start() override;
    void Delete();
    void Select();
};

class StaffEquipSlotsController : public Component {
public:
    QM_COMPONENT(StaffEquipSlotsController)
    std::vector<Ref<StaffEquipSlot>> Slots;
    bool isInGame = false;
    /// The scene in which the slots are the shop's (removable) ones.
    std::string menuScene = "MainScene";
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Draw();
};

class ShopEquipBallSlot : public Component {
public:
    QM_COMPONENT(ShopEquipBallSlot)
    Ref<Button> ButtonDelete;
    Ref<UIImage> Icon;
    std::string BallID;
    void Start() override;
    void Delete();
};

class ShopEquipBallSlotsController : public Component {
public:
    QM_COMPONENT(ShopEquipBallSlotsController)
    std::vector<Ref<ShopEquipBallSlot>> Icons;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Draw();
};

/// After a skill is equipped in the shop, the player picks one of the four skill slots.
class ShopEquipSkillHelper : public Component {
public:
    QM_COMPONENT(ShopEquipSkillHelper)
    Ref<GameObject> Holder;
    Ref<Text> Name;
    Ref<Button> ButtonSlot0, ButtonSlot1, ButtonSlot2, ButtonSlot3;
    std::string infoID;
    /// Called when the chooser opens and when it closes (the backdrop follows it).
    std::function<void()> onOpened, onClosing;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Confirm(int slot);
    bool isOpen() const;

private:
    void OnEquipSkill(const EventParam& p);
    bool started_ = false;
};

class GameEquipmentIcon : public Component {
public:
    QM_COMPONENT(GameEquipmentIcon)
    Ref<Button> Button_;
    Ref<UIImage> Icon;
    std::string BallID;
    Ref<ParticleSystem> Particles;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnCurrentBall(const EventParam& p);
};

/// The battle's ball selector: decides once, when the battle starts.
class EquipSlotsGame : public Component {
public:
    QM_COMPONENT(EquipSlotsGame)
    std::vector<Ref<GameEquipmentIcon>> Icons;
    void Start() override;
};

/// The shop's mage figure: changes its staff with an animation when the staffs change.
class MageShopDummy : public Component {
public:
    QM_COMPONENT(MageShopDummy)
    Ref<StaffSpawner> spawner;
    Ref<Animator> animator;
    /// How often "NewStaff" was played (shown by tests and the screen tour).
    int newStaffPlays = 0;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void SetNewStaff();
    bool CallMethod(std::string_view name) override;
    bool CallMethod(std::string_view name, std::string_view arg) override;

private:
    void OnStaffsChanged();
};

/// Shows in each skill slot button the icon of the skill equipped there.
class SkillSlotIcons : public Component {
public:
    QM_COMPONENT(SkillSlotIcons)
    std::vector<Ref<Button>> slots;
    void OnEnable() override;
    void OnDisable() override;
    void Draw();
};

/// Switches to the coins tab on "OpenCoinsShop".
class CoinsPageOpener : public Component {
public:
    QM_COMPONENT(CoinsPageOpener)
    Ref<Toggle> coinsTab;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Open();
};

/// The player's coins.
class PlayerMoneyIcon : public Component {
public:
    QM_COMPONENT(PlayerMoneyIcon)
    Ref<Text> textfield;
    void OnEnable() override;
    void OnDisable() override;
    void Show();

private:
    int connection_ = 0;
};

/// Coins of the running battle: what leaving the battle will really credit.
class MoneyCounter : public Component {
public:
    QM_COMPONENT(MoneyCounter)
    Ref<Text> textfield;
    void OnEnable() override;
    void OnDisable() override;
    void Show();

private:
    int connection_ = 0;
};

}  // namespace qm
