/*
 * Runs the shop cards' shared behaviour and the panel that describes a selected card. A tap on a
 * card sends its ItemInfo record as an event on the next frame; the panel receives it, waits
 * briefly for a name, then builds an enlarged copy whose buttons do the buying and equipping.
 * Those clicks call the virtual Buy, Equip or Unequip and then ask for the panel again, so it is
 * rebuilt after each action. Derived cards supply the actions and choose the visible parts, while
 * the prompt for missing coins is one static time shared by the cards.
 */
#include "game/shop/ShopItem.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/l10n/Localization.h"
#include "engine/tween/TransformTweens.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/core/EventManager.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/GameEvents.h"
#include "game/player/PlayerManager.h"
#include "game/presentation/InterfaceDressing.h"
#include "game/presentation/SoundsManager.h"

namespace qm {

double ShopItem::noMoneySince = -1;

bool ShopItem::isNoMoney() {
    if (noMoneySince < 0) return false;
    Engine* e = Engine::CurrentOrNull();
    return e && e->time() - noMoneySince < kNoMoneyWindow;
}

// The list is written by hand so that Info is fresh: a shared record would let the copy's Init
// overwrite the original's Controller. listening_ is left empty too, because the copy has not
// registered for anything yet. A new field in ShopItem must be added here or copies lose it.
ShopItem::ShopItem(const ShopItem& o)
    : Component(o),
      Prefab(o.Prefab),
      ItemImage(o.ItemImage),
      RegularFrame(o.RegularFrame),
      BoughtFrame(o.BoughtFrame),
      EquippedFrame(o.EquippedFrame),
      ItemName(o.ItemName),
      ItemDescription(o.ItemDescription),
      BuyButton(o.BuyButton),
      EquipButton(o.EquipButton),
      UnequipButton(o.UnequipButton),
      PriceLabel(o.PriceLabel),
      EquippedLabel(o.EquippedLabel),
      Name(o.Name),
      Price(o.Price),
      Description(o.Description),
      Info(std::make_shared<ItemInfo>()),
      isClone(o.isClone) {}

namespace {
void SetShown(const Ref<GameObject>& go, bool on) {
    if (go) go->SetActive(on);
}
void SetShown(const Ref<Button>& b, bool on) {
    if (b) b->gameObject()->SetActive(on);
}
}  // namespace

// May run repeatedly on one card, as the panel does each time it shows it. Hence every button is
// cleared before its listener is added; otherwise one tap would buy several times.
void ShopItem::Init() {
    Info->Controller = this;
    // The record can outlive the card, so it keeps a token that expires with the card and lets
    // controller() return null.
    Info->controllerAlive = LifeToken();
    if (PriceLabel)
        if (auto* t = PriceLabel->GetComponentInChildren<Text>(true)) t->SetText(std::to_string(Price));
    SetElementsVisibility();
    // The listeners hold a Ref and test it, so a click arriving after the card is gone does
    // nothing.
    Ref<ShopItem> self(this);
    if (auto* own = GetComponent<Button>()) {
        own->onClick.RemoveAllListeners();
        own->onClick.AddListener([self] {
            if (self) self->InfoButtonClick();
        });
    }
    // Strip cards are bought and equipped through the panel's enlarged copy.
    for (Button* b : {BuyButton.get(), EquipButton.get(), UnequipButton.get()})
        if (b) b->transform().localScale = isClone ? Vec3{1, 1, 1} : Vec3{0, 0, 1};
    if (BuyButton) {
        BuyButton->onClick.RemoveAllListeners();
        BuyButton->onClick.AddListener([self] {
            if (self) self->BuyButtonClick();
        });
    }
    if (EquipButton) {
        EquipButton->onClick.RemoveAllListeners();
        EquipButton->onClick.AddListener([self] {
            if (self) self->EquipButtonClick();
        });
    }
    if (UnequipButton) {
        UnequipButton->onClick.RemoveAllListeners();
        UnequipButton->onClick.AddListener([self] {
            if (self) self->UnequipButtonClick();
        });
    }
}

// Also the clearing step before a state is shown: SetBought does not touch PriceLabel, and neither
// SetRegular nor SetBought touches EquippedLabel.
void ShopItem::SetElementsVisibility() {
    SetShown(BuyButton, false);
    SetShown(PriceLabel, false);
    SetShown(EquipButton, false);
    SetShown(EquippedLabel, false);
}

void ShopItem::SetRegular() {
    SetShown(BuyButton, true);
    SetShown(PriceLabel, true);
    SetShown(EquipButton, false);
    SetShown(UnequipButton, false);
    SetShown(RegularFrame, true);
    SetShown(BoughtFrame, false);
    SetShown(EquippedFrame, false);
}

void ShopItem::SetBought() {
    SetShown(BuyButton, false);
    SetShown(EquipButton, true);
    SetShown(UnequipButton, false);
    SetShown(RegularFrame, false);
    SetShown(BoughtFrame, true);
    SetShown(EquippedFrame, false);
}

void ShopItem::SetEquipped() {
    SetShown(EquipButton, false);
    SetShown(UnequipButton, true);
    SetShown(EquippedLabel, true);
    SetShown(RegularFrame, false);
    SetShown(BoughtFrame, false);
    SetShown(EquippedFrame, true);
}

// Equipped is laid over Bought, because SetEquipped does not hide the buy button itself and relies
// on SetBought having done so.
void ShopItem::ShowState(CardState s) {
    if (s == CardState::Regular)
        SetRegular();
    else
        SetBought();
    if (s == CardState::Equipped) SetEquipped();
}

void ShopItem::InfoButtonClick() { ShowInfo(); }

void ShopItem::ShowInfo() {
    // The card is looked up again then: it holds the record, and may be gone by then.
    Ref<ShopItem> self(this);
    ExtensionMethods::InvokeNextFrame(this, [self] {
        if (self) EventManager::SendEvent(Events::ShowItemInfo, EventParam::Record(self->Info));
    });
}

// A failure at 20 s arms the prompt and one at 22 s opens the coins page and disarms it, so a
// third at 23 s only arms it again. A failure after the window has passed restarts the window.
void ShopItem::ShowCoinShop() {
    SoundsManager::PlaySound("NotEnoughCoins", 1);
    if (isNoMoney()) {
        noMoneySince = -1;
        EventManager::SendEvent(Events::OpenCoinsShop);
        return;
    }
    noMoneySince = Engine::Current().time();
}

// The full price is compared but its fraction is not charged: 99.5 needs 100 coins and takes 99. A
// refused purchase leaves the balance untouched.
bool ShopItem::Pay(float price) {
    int32_t money = PlayerManager::Items.Money();
    if (price > static_cast<float>(money)) {
        ShowCoinShop();
        return false;
    }
    PlayerManager::Items.SetMoney(money - static_cast<int32_t>(std::trunc(price)));
    return true;
}

void ShopItem::DelayedBounce(Transform& t) {
    // Zero is set at once, not by the tween, so the item stays invisible during its delay.
    t.localScale = {0, 0, t.localScale.z};
    // A separate delay of up to 0.2 s for each call keeps a row of cards from popping in unison.
    float delay = Random::Float(DressingRandom(), 0.0f, 0.2f);
    DOScale(t, 1.0f, 0.7f).SetEase(Ease::OutBounce).SetDelay(delay);
}

// The sound and the panel request come whether or not Buy succeeds, since Buy reports no result.
void ShopItem::BuyButtonClick() {
    SoundsManager::PlaySound("ButtonShopBuy", 1);
    Buy();
    InfoButtonClick();
}

void ShopItem::EquipButtonClick() {
    SoundsManager::PlaySound("ButtonShopEquip", 1);
    Equip();
    InfoButtonClick();
}

void ShopItem::UnequipButtonClick() {
    SoundsManager::PlaySound("ButtonShopUnequip", 1);
    Unequip();
    InfoButtonClick();
}

// Lets the click handlers be called by name; true means the name was known. Other names go on to
// the base class.
bool ShopItem::CallMethod(std::string_view name) {
    if (name == "InfoButtonClick") return InfoButtonClick(), true;
    if (name == "BuyButtonClick") return BuyButtonClick(), true;
    if (name == "EquipButtonClick") return EquipButtonClick(), true;
    if (name == "UnequipButtonClick") return UnequipButtonClick(), true;
    return Component::CallMethod(name);
}

// Registered in place of the virtual method; the call inside still reaches the derived card's
// version.
void ShopItem::Redraw() { SetElementsVisibility(); }

// Remembers one event name, so call StopListen before listening to another, or the first
// registration can no longer be removed by it.
void ShopItem::Listen(std::string_view eventName) {
    listening_ = std::string(eventName);
    EventManager::StartListening(listening_, this, &ShopItem::Redraw);
}

void ShopItem::StopListen() {
    if (listening_.empty()) return;
    EventManager::StopListening(listening_, this, &ShopItem::Redraw);
    listening_.clear();
}

// ---- information panel

void ShopItemInfoController::OnEnable() {
    if (!PriceText && PriceHolder) PriceText = PriceHolder->GetComponentInChildren<Text>(true);
    // The panel is hidden by scale and stays enabled, because disabling it would end its listening
    // and it could not be shown again by event.
    transform().localScale = {0, 0, 1};
    EventManager::StartListening(Events::ShowItemInfo, this, &ShopItemInfoController::OnShow);
    EventManager::StartListening(Events::HideItemInfo, this, &ShopItemInfoController::OnHide);
}

void ShopItemInfoController::OnDisable() {
    EventManager::StopListening(Events::ShowItemInfo, this, &ShopItemInfoController::OnShow);
    EventManager::StopListening(Events::HideItemInfo, this, &ShopItemInfoController::OnHide);
}

void ShopItemInfoController::OnHide() {
    // A Show still waiting for a name would otherwise go on to fill the hidden panel and set
    // shown_.
    if (routine_) StopRoutine(routine_);
    routine_ = 0;
    shown_ = nullptr;
    transform().localScale = {0, 0, 1};
}

void ShopItemInfoController::OnShow(const EventParam& p) {
    auto* rec = p.AsRecord<std::shared_ptr<ItemInfo>>();
    // Events without a record are ignored and leave the current display as it is.
    if (!rec || !*rec) return;
    // Only the newest request may fill the panel, so an unfinished one is dropped first.
    if (routine_) StopRoutine(routine_);
    // Handed over through a member: a by-value routine parameter is not reliably copied into
    // the routine's frame by every compiler.
    pending_ = *rec;
    routine_ = StartRoutine(Show());
}

Routine ShopItemInfoController::Show() {
    // Moving empties pending_, so the panel itself does not keep the record alive after this
    // routine ends.
    std::shared_ptr<ItemInfo> info = std::move(pending_);
    transform().localScale = {1, 1, 1};
    if (UpgradeButton) {
        // The previous card's upgrade must not stay attached while the new card is still being
        // prepared.
        UpgradeButton->onClick.RemoveAllListeners();
        UpgradeButton->gameObject()->SetActive(false);
    }
    if (PriceHolder) PriceHolder->SetActive(false);

    // Names from the string table may arrive later; after a while the panel shows what it has.
    const double giveUp = Engine::Current().unscaledTime() + kNameWait;
    // Only plain values in the awaited condition: a temporary awaiter holding owners is not
    // destroyed reliably by every compiler, and `info` keeps the record alive meanwhile.
    ItemInfo* raw = info.get();
    co_await WaitUntil([raw, giveUp] {
        ShopItem* c = raw->controller();
        return !c || !c->Name.empty() || Engine::Current().unscaledTime() >= giveUp;
    });
    // The wait also ends when the card is destroyed, so it has to be looked up again before use.
    ShopItem* card = info->controller();
    if (!card) co_return;
    if (!PriceText && PriceHolder) PriceText = PriceHolder->GetComponentInChildren<Text>(true);
    shown_ = card;
    if (TextName) TextName->SetText(card->Name);
    if (TextDescription) TextDescription->SetText(card->Description);

    if (ItemImageHolder && card->Prefab) {
        Transform& holder = ItemImageHolder->transform();
        for (size_t i = 0; i < holder.childCount(); ++i) Destroy(holder.GetChild(i).gameObject());
        GameObject* copy = Instantiate(*card->Prefab, &holder);
        copy->SetActive(true);
        copy->name = "InfoCopy";
        if (auto* rt = copy->GetComponent<RectTransform>()) {
            rt->SetAnchor({0.5f, 0.5f});
            rt->sizeDelta = copySize;
            rt->SetAnchoredPosition({0, 0});
        }
        copy->transform().localScale = {1, 1, 1};
        if (auto* item = copy->GetComponent<ShopItem>()) {
            // isClone must be set before Init, which scales the action buttons to 1 on a clone and
            // to 0 on a strip card.
            item->isClone = true;
            item->Init();
            card->Init();
            // The copy acts for the described card: same controller, same upgrade offer.
            *item->Info = *card->Info;
        }
        // The enlarged card itself does nothing when tapped; its working buttons grow a little.
        std::vector<Button*> all = copy->GetComponentsInChildren<Button>(true);
        if (!all.empty()) {
            all.front()->SetEnabled(false);
            for (size_t i = 1; i < all.size(); ++i) {
                Button* b = all[i];
                // Buttons hidden for the card's present state keep their size.
                if (!b->isActiveAndEnabled()) continue;
                if (auto* rt = b->GetComponent<RectTransform>()) rt->sizeDelta = rt->sizeDelta * 1.2f;
            }
        }
    }

    // The described card's own record is the current one (it was just set up again; the
    // record that came with the event may be the enlarged copy's older one).
    if (ShopItem* live = info->controller()) info = live->Info;
    if (info->UpgradeButtonAction && UpgradeButton) {
        // The listener owns its own copy of the action and so does not depend on the record
        // staying alive.
        auto action = info->UpgradeButtonAction;
        UpgradeButton->onClick.AddListener([action] { action(); });
        UpgradeButton->gameObject()->SetActive(true);
        if (PriceHolder) PriceHolder->SetActive(true);
        if (PriceText) PriceText->SetText(fmt::format("{}", info->UpgradePrice));
    }
    // Marks the routine as finished, so a later OnShow or OnHide does not try to stop it.
    routine_ = 0;
}

}  // namespace qm
