#pragma once
// Shop cards: the base every kind derives from, the record the information panel is
// given, the panel itself, and the five kinds (staff, ball, skill, armour, coins).
// Cards never change ownership or equipment: they take coins from Money and send an
// event; the managers record the change and announce it, and the cards redraw.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/player/CatalogueItems.h"

namespace qm {

class ArmorSetPrefab;

class UIImage;
class Text;
class Button;
class Transform;
class EventParam;
class ShopItem;

/// What "ShowItemInfo" carries: the described card and its upgrade offer.
struct ItemInfo {
    std::function<void()> BuyButtonAction;
    std::function<void()> EquipButtonAction;
    /// Null when there is no upgrade.
    std::function<void()> UpgradeButtonAction;
    /// The described card (use controller(): empty once the card is destroyed).
    ShopItem* Controller = nullptr;
    std::weak_ptr<char> controllerAlive;
    ShopItem* controller() const { return controllerAlive.expired() ? nullptr : Controller; }
    float UpgradePrice = 0;
};

/// The state a card shows, from ownership and equipment.
enum class CardState { Regular, Bought, Equipped };

class ShopItem : public Component {
public:
    // Scene parts (each may be absent).
    Ref<GameObject> Prefab;
    Ref<UIImage> ItemImage;
    Ref<GameObject> RegularFrame, BoughtFrame, EquippedFrame;
    Ref<Text> ItemName, ItemDescription;
    Ref<Button> BuyButton, EquipButton, UnequipButton;
    Ref<GameObject> PriceLabel;
    Ref<GameObject> EquippedLabel;

    std::string Name;
    int Price = 0;
    std::string Description;
    /// Shared with the enlarged copy in the information panel.
    std::shared_ptr<ItemInfo> Info = std::make_shared<ItemInfo>();
    bool isClone = false;

    /// Seconds a failed purchase keeps the coins-page prompt armed.
    static constexpr double kNoMoneyWindow = 3.0;
    /// Engine time of the last failed purchase, or negative. A time rather than a flag that a
    /// card resets later: the card may be destroyed by a tab switch before it could.
    static double noMoneySince;
    /// A purchase failed for lack of money less than kNoMoneyWindow seconds ago.
    static bool isNoMoney();

    ShopItem() = default;
    /// A copy gets its own, empty information record (Init fills it); the panel shares the
    /// described card's record on purpose afterwards.
    ShopItem(const ShopItem& o);

    virtual void Init();
    /// Base: hides the buy button, the price label, the equip button and the equipped label.
    virtual void SetElementsVisibility();
    virtual void SetEquipped();
    virtual void SetBought();
    virtual void SetRegular();
    virtual void InfoButtonClick();
    virtual void Buy() {}
    virtual void Equip() {}
    virtual void Unequip() {}
    /// Next frame: sends "ShowItemInfo" with Info.
    virtual void ShowInfo();

    /// Arms the coins-page prompt, or on a second failure within the window opens the coins page.
    void ShowCoinShop();
    /// Pops a transform in from scale 0 with an out-bounce after a short random delay.
    static void DelayedBounce(Transform& t);

    void BuyButtonClick();
    void EquipButtonClick();
    void UnequipButtonClick();

    /// The common purchase rule: with enough money, take the price and return true; else arm
    /// or fire the coins-page prompt and return false.
    bool Pay(float price);
    /// Applies a state's visibility to the card's parts.
    void ShowState(CardState s);
    /// The state of a staff, skill or armour card.
    static CardState StateFor(bool owned, bool equipped) {
        return equipped ? CardState::Equipped : owned ? CardState::Bought : CardState::Regular;
    }
    bool CallMethod(std::string_view name) override;

protected:
    void Listen(std::string_view eventName);
    void StopListen();
    std::string listening_;
    void Redraw();
};

class ShopItemStaff : public ShopItem {
public:
    QM_COMPONENT(ShopItemStaff)
    std::string StaffID;
    StaffItem* _staff = nullptr;
    void Init() override;
    void SetElementsVisibility() override;
    void Buy() override;
    void Equip() override;
    void Unequip() override;
    void OnEnable() override;
    void OnDisable() override;
};

class ShopItemBall : public ShopItem {
public:
    QM_COMPONENT(ShopItemBall)
    std::string BallID;
    ProjectileItem* _ball = nullptr;
    void Init() override;
    void SetElementsVisibility() override;
    void Buy() override;
    void Equip() override;
    void OnEnable() override;
    void OnDisable() override;
};

class ShopItemSkill : public ShopItem {
public:
    QM_COMPONENT(ShopItemSkill)
    std::string SkillID;
    SkillInfo* _skill = nullptr;
    bool isEquipped = false;
    void Init() override;
    void SetElementsVisibility() override;
    void Buy() override;
    void Equip() override;
    void Unequip() override;
    void Upgrade();
    void OnEnable() override;
    void OnDisable() override;
    /// Price of buying (level 0) or of the next upgrade: the price of the current level.
    static float CurrentPrice(SkillInfo& s);
    /// Whether an upgrade is offered: owned and another level exists.
    static bool CanUpgrade(const SkillInfo& s) {
        return s.isBought && static_cast<size_t>(s.Level) + 1 < s.Levels.size();
    }
};

class ShopItemArmor : public ShopItem {
public:
    QM_COMPONENT(ShopItemArmor)
    std::string ID;
    ArmorSetType armorType = ArmorSetType::HEAD;
    ArmorSet* _armorSet = nullptr;
    /// The piece holder of the set's template (owned by the template store); null without one.
    ArmorSetPrefab* _prefab = nullptr;
    Helmet* _helmet = nullptr;
    bool isBought = false;
    void Init() override;
    void SetElementsVisibility() override;
    void Buy() override;
    void Equip() override;
    void Unequip() override;
    void OnEnable() override;
    void OnDisable() override;
};

/// The rewarded-video offer of the coins page.
class ShopItemCoins : public ShopItem {
public:
    QM_COMPONENT(ShopItemCoins)
    int offerIndex = 0;
    /// Coins the offer grants; the label says this same amount.
    static constexpr int kVideoReward = 100;
    void Init() override;
    void SetElementsVisibility() override {}
    void Buy() override;
    /// Shows the buy button exactly when a rewarded video is loaded.
    void Open_ButtonRewardV();
    void OnEnable() override;
    void OnDisable() override;
    bool CallMethod(std::string_view name) override;

private:
    int readyConnection_ = 0;
};

/// The shared information panel: the selected card enlarged, its texts and the upgrade offer.
class ShopItemInfoController : public Component {
public:
    QM_COMPONENT(ShopItemInfoController)
    Ref<Text> TextName, TextDescription;
    Ref<GameObject> ItemImageHolder;
    Ref<Button> UpgradeButton;
    Ref<GameObject> PriceHolder;
    Ref<Text> PriceText;
    /// Size of the enlarged copy.
    Vec2 copySize{150, 200};
    /// Seconds to wait for a name still being looked up before showing what there is.
    static constexpr double kNameWait = 1.0;

    void OnEnable() override;
    void OnDisable() override;
    /// The item shown last (empty when hidden).
    ShopItem* shown() const { return shown_.get(); }

private:
    void OnShow(const EventParam& p);
    void OnHide();
    Routine Show();
    std::shared_ptr<ItemInfo> pending_;
    RoutineId routine_ = 0;
    Ref<ShopItem> shown_;
};

}  // namespace qm
