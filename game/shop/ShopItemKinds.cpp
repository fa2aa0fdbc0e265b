// The five card kinds: what each counts as owned and equipped, and the events a
// purchase, equip, unequip or upgrade sends.
#include <fmt/format.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/l10n/Localization.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/core/EventManager.h"
#include "game/core/GameEvents.h"
#include "game/platform/Interstitial.h"
#include "game/player/ArmorSetPrefab.h"
#include "game/player/OwnershipManagers.h"
#include "game/player/PlayerManager.h"
#include "game/player/buffs/Buff.h"
#include "game/player/buffs/BuffsManager.h"
#include "game/presentation/SoundsManager.h"
#include "game/shop/ShopItem.h"

namespace qm {

namespace {

bool Holds(const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

/// One description line per buff of the holder, each followed by a new line.
std::string BuffLines(const GameObject* holder, bool newlineBefore) {
    // The flag picks the side of the line break. For descriptions A and B, true gives "\nA\nB", to
    // be added after existing text, and false gives "A\nB\n", for text that stands by itself.
    std::string out;
    if (!holder) return out;
    for (Buff* b : holder->GetComponentsInChildren<Buff>(true)) {
        std::string d = b->BuffDescription();
        // A buff without a description is left out whole, so it leaves no blank line behind.
        if (d.empty()) continue;
        if (newlineBefore)
            out += "\n" + d;
        else
            out += d + "\n";
    }
    return out;
}

/// The same for buffs authored on a row whose template is not built.
std::string BuffLines(const std::vector<BuffSpec>& specs, bool newlineBefore) {
    if (specs.empty()) return {};
    // The specs are put on a scratch object so that the text comes from Buff components, just as
    // it does for a built template. The result is plain text, so nothing refers to the object
    // after the return.
    auto tmp = MakeTemplate("BuffDescriptions");
    AddBuffs(*tmp, specs);
    return BuffLines(tmp.get(), newlineBefore);
}

void SetPicture(ShopItem& card, const std::string& sprite, float scale) {
    // An empty sprite name leaves the card's present picture and scale untouched.
    if (!card.ItemImage || sprite.empty()) return;
    card.ItemImage->SetSprite(sprite);
    card.ItemImage->preserveAspect = true;
    card.ItemImage->transform().localScale = {scale, scale, 1};
}

std::string ShopText(const std::string& key) { return Localization::GetString("Shop", key); }

}  // namespace

// ---- staff

void ShopItemStaff::Init() {
    // StaffID must be set before Init, since the row is looked up by it. An unknown ID leaves the
    // card's fields as they were, but the base Init still runs.
    _staff = StaffsManager::GetStaffByID(StaffID);
    if (_staff) {
        Price = _staff->Price;
        SetPicture(*this, _staff->Image(), 1);
        Ref<ShopItemStaff> self(this);
        // The name arrives through a callback, so the steps below can't count on Name being set.
        // The callback tests its Ref first, in case the card is gone by then.
        Localization::LoadLocalizedSmartString("Shop", _staff->Name).Completed([self](const std::string& s) {
            if (self) self->Name = s;
        });
        std::string d = _staff->Description.empty() ? std::string() : ShopText(_staff->Description);
        // The staff's ball adds two lines, its name with description and its damage. A BallID with
        // no match adds neither.
        if (ProjectileItem* ball = ProjectilesManager::GetMagicBallByID(_staff->BallID)) {
            d += fmt::format("\n{} {} ({})", ShopText("Uses:"), ShopText(ball->Name),
                             ShopText(ball->Description));
            d += fmt::format("\n{} {}", ShopText("Damage:"), ball->Damage);
        }
        // A built prefab is the first source of buffs, and the row's specs serve only without one.
        // Line breaks go in front because the text is joined to what d already holds.
        d += _staff->Prefab ? BuffLines(_staff->Prefab, true) : BuffLines(_staff->Buffs, true);
        Description = d;
    }
    ShopItem::Init();
}

void ShopItemStaff::SetElementsVisibility() {
    ShopItem::SetElementsVisibility();
    if (!_staff) return;
    // Owned comes from the catalogue row and equipped from the player's list, both read afresh on
    // each call, so the card keeps no copy that could go stale.
    ShowState(StateFor(_staff->isBought, Holds(PlayerManager::Items.StaffsList(), StaffID)));
}

void ShopItemStaff::Buy() {
    // Payment comes first: if Pay returns false, no event goes out and nothing is equipped. After
    // it the bought event precedes the equip event, so its listeners hear of the purchase before
    // the staff is put on.
    if (!Pay(static_cast<float>(Price))) return;
    EventManager::SendEvent(Events::StaffBought, EventParam(StaffID));
    Equip();
}

void ShopItemStaff::Equip() { EventManager::SendEvent(Events::StaffEquipped, EventParam(StaffID)); }
void ShopItemStaff::Unequip() { EventManager::SendEvent(Events::StaffUnequipped, EventParam(StaffID)); }
// Paired with StopListen in OnDisable, so a disabled card doesn't go on listening.
void ShopItemStaff::OnEnable() { Listen(Events::PlayerStaffsChanged); }
void ShopItemStaff::OnDisable() { StopListen(); }

// ---- ball

void ShopItemBall::Init() {
    _ball = ProjectilesManager::GetMagicBallByID(BallID);
    if (_ball) {
        Price = _ball->Price;
        SetPicture(*this, _ball->Icon, 1);
        // Ball names are table keys like every other name; shown translated.
        Name = ShopText(_ball->Name);
        Description = ShopText(_ball->Description);
    }
    ShopItem::Init();
}

void ShopItemBall::SetElementsVisibility() {
    ShopItem::SetElementsVisibility();
    if (!_ball) return;
    // The common rule: a ball removed from its slot must lose its equipped frame and button too.
    ShowState(StateFor(_ball->isBought, Holds(PlayerManager::Items.BallsList, BallID)));
}

void ShopItemBall::Buy() {
    // Same order as for staffs: pay, report the purchase, then equip.
    if (!Pay(static_cast<float>(Price))) return;
    EventManager::SendEvent(Events::BallBought, EventParam(BallID));
    Equip();
}

void ShopItemBall::Equip() { EventManager::SendEvent(Events::BallEquipped, EventParam(BallID)); }
void ShopItemBall::OnEnable() { Listen(Events::PlayerBallsChanged); }
void ShopItemBall::OnDisable() { StopListen(); }

// ---- skill

float ShopItemSkill::CurrentPrice(SkillInfo& s) { return s.Levels.empty() ? 0.0f : s.GetParams().Price; }

void ShopItemSkill::Init() {
    _skill = SkillsManager::GetSkillByID(SkillID);
    if (_skill) {
        const SkillLevel& level = _skill->GetParams();
        // The fraction is cut, not rounded, so 149.9 is shown as 149. Buy and Upgrade work from
        // the float price instead.
        Price = static_cast<int>(std::trunc(CurrentPrice(*_skill)));
        SetPicture(*this, _skill->Icon, 1);
        Name = ShopText(_skill->Name) + " " + ShopText(level.ModificatorName);
        Description = ShopText(_skill->Description);
        if (CanUpgrade(*_skill)) {
            Ref<ShopItemSkill> self(this);
            // The action outlives this call, so it holds a Ref and tests it rather than keeping a
            // bare pointer to the card.
            Info->UpgradeButtonAction = [self] {
                if (self) self->Upgrade();
            };
            Info->UpgradePrice = level.Price;
        } else {
            // Init runs again after each upgrade. Once the skill can't go further, the action set
            // by the earlier run has to be cleared, or the button would keep it.
            Info->UpgradeButtonAction = nullptr;
        }
    }
    ShopItem::Init();
}

void ShopItemSkill::SetElementsVisibility() {
    ShopItem::SetElementsVisibility();
    if (!_skill) return;
    ShowState(StateFor(_skill->isBought, Holds(PlayerManager::Items.SkillsEquipped(), SkillID)));
}

void ShopItemSkill::Buy() {
    // The null test stands before Pay, so an unknown skill never costs anything. The price is that
    // of the skill's current level.
    if (!_skill || !Pay(CurrentPrice(*_skill))) return;
    EventManager::SendEvent(Events::BuySkill, EventParam(SkillID));
    Equip();
}

void ShopItemSkill::Upgrade() {
    // Played before the checks, so a press that changes nothing still sounds.
    SoundsManager::PlaySound("ButtonShopUpgrade", 1);
    if (!_skill || !CanUpgrade(*_skill)) return;
    float price = CurrentPrice(*_skill);
    int32_t money = PlayerManager::Items.Money();
    // Too little money for an upgrade does nothing: no coins-page prompt.
    if (price > static_cast<float>(money)) return;
    // The check above uses the full price, but only whole coins are taken. At a price of 99.5, 99
    // coins are too few, while 100 coins pass and leave 1.
    PlayerManager::Items.SetMoney(money - static_cast<int32_t>(std::trunc(price)));
    EventManager::SendEvent(Events::UpgradeSkill, EventParam(SkillID));
    // Init has to follow the event: it reads the level again to rebuild the name, price and
    // upgrade action, and run earlier it would rebuild them from the old level. ShowInfo then
    // works from the new values.
    Init();
    ShowInfo();
}

void ShopItemSkill::Equip() { EventManager::SendEvent(Events::EquipSkill, EventParam(SkillID)); }

void ShopItemSkill::Unequip() {
    EventManager::SendEvent(Events::UnequipSkillByID, EventParam(SkillID));
    ShowInfo();
}

void ShopItemSkill::OnEnable() { Listen(Events::RefreshSkills); }
void ShopItemSkill::OnDisable() { StopListen(); }

// ---- armour

/// The card picture of an armour piece: walking its pictures from the last, the first one that
/// is armour (not a marked bare figure part). Empty with fewer than two pictures.
static std::string PiecePicture(const GameObject* piece) {
    if (!piece) return {};
    std::vector<SpriteRenderer*> pictures = piece->GetComponentsInChildren<SpriteRenderer>(true);
    if (pictures.size() < 2) return {};
    // With pictures in the order marked, plate, marked, the walk skips the last one and returns
    // the plate's sprite name. If all are marked, the result is empty.
    for (auto it = pictures.rbegin(); it != pictures.rend(); ++it)
        if (!(*it)->GetComponent<ArmorPartMarker>()) return (*it)->sprite.name();
    return {};
}

// Both armorType and ID must be set beforehand. ID names a helmet for HEAD and an armour set for
// the other types, and armorType then picks the piece of that set.
void ShopItemArmor::Init() {
    _armorSet = ArmorManager::GetSetByID(ID);
    _prefab = _armorSet && _armorSet->Prefab ? _armorSet->Prefab->GetComponentInChildren<ArmorSetPrefab>(true)
                                             : nullptr;
    if (armorType == ArmorSetType::HEAD) {
        _helmet = ArmorManager::GetHelmetByID(ID);
        if (_helmet) {
            // Armour keeps its own copy of the owned flag, unlike the staff, ball and skill cards,
            // which ask their row each time. SetElementsVisibility reads this copy, so Buy has to
            // update it.
            isBought = _helmet->isBought;
            Price = _helmet->Price;
            Name = ShopText(_helmet->Name);
            SetPicture(*this, _helmet->Sprite, 0.75f);
            // Without buff text the description the card already had stays in place.
            if (std::string d = BuffLines(_helmet->Buffs, false); !d.empty()) Description = d;
        }
    } else if (_armorSet) {
        // The starting phrase is the one for BODY, so that case doesn't set it.
        const char* phrase = "s breastplate";
        switch (armorType) {
            case ArmorSetType::BODY:
                isBought = _armorSet->isBodyBought;
                Price = _armorSet->BodyPrice;
                break;
            case ArmorSetType::ARMS:
                isBought = _armorSet->isArmsBought;
                Price = _armorSet->ArmsPrice;
                phrase = "s shoulders";
                break;
            default:
                isBought = _armorSet->isLegsBought;
                Price = _armorSet->LegsPrice;
                phrase = "s legs";
                break;
        }
        // The two texts are joined without a space, unlike skill names, so any separator has to
        // come from the translations themselves.
        Name = ShopText(_armorSet->Name) + ShopText(phrase);
        // A set without this piece still gets its price, owned flag and name, but neither picture
        // nor buff text.
        if (const ArmorPieceSpec* piece = _armorSet->Piece(armorType)) {
            const float scale = armorType == ArmorSetType::BODY ? 1.0f : 0.75f;
            // The built template is asked first. If it exists but yields no name, the card's
            // picture stays as it was, since the sprite list below is used only when there is no
            // template.
            if (std::string picture =
                    PiecePicture(_prefab ? _prefab->Piece(static_cast<int>(armorType)) : nullptr);
                !picture.empty())
                SetPicture(*this, picture, scale);
            else if (!_prefab && !piece->Sprites.empty())
                // No template built (tools that read the catalogue alone): the piece's last picture.
                SetPicture(*this, piece->Sprites.back(), scale);
            if (std::string d = BuffLines(piece->Buffs, false); !d.empty()) Description = d;
        }
    }
    ShopItem::Init();
}

void ShopItemArmor::SetElementsVisibility() {
    ShopItem::SetElementsVisibility();
    // Body, arms and legs of one set share the same ID, so the slot has to be chosen by armorType.
    // Without a slot the piece counts as not worn.
    const std::string* worn = PlayerManager::Items.ArmorWeared.Slot(static_cast<int>(armorType));
    ShowState(StateFor(isBought, worn && *worn == ID));
}

void ShopItemArmor::Buy() {
    if (!Pay(static_cast<float>(Price))) return;
    // A helmet is named by its ID alone. The other pieces share their set's ID, so the event text
    // adds "&" and the number of armorType to tell them apart.
    if (armorType == ArmorSetType::HEAD)
        EventManager::SendEvent(Events::HelmetBought, EventParam(ID));
    else
        EventManager::SendEvent(Events::ArmorPartBought,
                                EventParam(ID + "&" + std::to_string(static_cast<int>(armorType))));
    // Set before Equip, so a redraw set off by the equip event already finds the piece owned.
    isBought = true;
    Equip();
}

void ShopItemArmor::Equip() {
    if (armorType == ArmorSetType::HEAD)
        EventManager::SendEvent(Events::EquipHelmet, EventParam(ID));
    else
        EventManager::SendEvent(Events::EquipArmor,
                                EventParam(ID + "&" + std::to_string(static_cast<int>(armorType))));
}

void ShopItemArmor::Unequip() {
    // Taking armour off is sent as equipping the ID "none". For a set piece the type number still
    // follows the "&", so only that slot is named.
    if (armorType == ArmorSetType::HEAD)
        EventManager::SendEvent(Events::EquipHelmet, EventParam(std::string("none")));
    else
        EventManager::SendEvent(Events::EquipArmor,
                                EventParam("none&" + std::to_string(static_cast<int>(armorType))));
}

void ShopItemArmor::OnEnable() { Listen(Events::PlayerArmorEquipped); }
void ShopItemArmor::OnDisable() { StopListen(); }

// ---- coins

void ShopItemCoins::Init() {
    // The label says what is granted.
    if (ItemName) ItemName->SetText(std::to_string(kVideoReward));
    if (ItemDescription) ItemDescription->SetText(Localization::GetString("Shop", "Watch"));
    Name = std::to_string(kVideoReward);
    Description = Localization::GetString("Game", "Watch a video for {0} coins", kVideoReward);
    if (BuyButton) {
        BuyButton->transform().localScale = {1, 1, 1};
        Ref<ShopItemCoins> self(this);
        // Init may run more than once. Without this a second run would add a second listener, and
        // one click would call Buy twice.
        BuyButton->onClick.RemoveAllListeners();
        BuyButton->onClick.AddListener([self] {
            if (self) self->Buy();
        });
    }
    Open_ButtonRewardV();
}

void ShopItemCoins::Buy() {
    // Only the first offer does anything.
    if (offerIndex != 0) return;
    // Hidden at once so that it can't be pressed again during the video. It returns when
    // Open_ButtonRewardV next runs with a video loaded.
    if (BuyButton) BuyButton->gameObject()->SetActive(false);
    // The reward is listened for before the video starts, so a reward reported the moment it
    // starts is not lost; the listener goes with the video's end either way.
    auto ids = std::make_shared<std::pair<int, int>>(0, 0);
    // The handlers are built before Connect returns their ids, so the ids sit in a shared pair
    // that each copy of drop reads later. Dropping removes both listeners and sets the ids to 0,
    // which marks them as gone.
    auto drop = [ids] {
        Interstitial::onRewardedVideoRewarded.Disconnect(ids->first);
        Interstitial::onRewardedVideoClosed.Disconnect(ids->second);
        ids->first = ids->second = 0;
    };
    ids->first = Interstitial::onRewardedVideoRewarded.Connect([drop] {
        // Dropped before paying, so a second report for the same video can't pay twice. If the
        // close comes first, it drops the reward listener too and no coins are added.
        drop();
        PlayerManager::Items.SetMoney(PlayerManager::Items.Money() + kVideoReward);
    });
    ids->second = Interstitial::onRewardedVideoClosed.Connect(drop);
    Interstitial::ShowRewardedVideo();
    // When no video came up, neither signal may ever arrive. A listener left behind would then pay
    // out on some later video's reward.
    if (!Interstitial::IsShowing() && ids->first) drop();  // nothing was shown
}

void ShopItemCoins::Open_ButtonRewardV() {
    if (BuyButton) BuyButton->gameObject()->SetActive(Interstitial::Stat_RewardIsLoaded());
}

void ShopItemCoins::OnEnable() {
    // A video may have become ready while the card was disabled and not listening, so the button
    // is brought up to date first.
    Open_ButtonRewardV();
    Ref<ShopItemCoins> self(this);
    readyConnection_ = Interstitial::onRewardedVideoReady.Connect([self] {
        if (self) self->Open_ButtonRewardV();
    });
}

void ShopItemCoins::OnDisable() {
    if (readyConnection_) Interstitial::onRewardedVideoReady.Disconnect(readyConnection_);
    // Zero stands for no connection, so a repeated disable does nothing.
    readyConnection_ = 0;
}

bool ShopItemCoins::CallMethod(std::string_view name) {
    // The comma runs the method and then returns true for a handled name. Other names go on to the
    // base class.
    if (name == "Open_ButtonRewardV") return Open_ButtonRewardV(), true;
    return ShopItem::CallMethod(name);
}

}  // namespace qm
