/*
 * Picks one good or skill upgrade per visit of the scene "MainScene", buys it through the shop's
 * cards and tallies the result. A step turns what is still for sale into a list of offers, takes
 * the dearest one the money covers, opens its tab and acts on the matching card. The drop in money
 * decides whether anything is recorded, not an answer from the card. The tally is one record
 * shared by the whole program: the step writes it and the JSON function reads it.
 */
#include "app/AutoplayShop.h"

#include <fmt/format.h>

#include <functional>

#include "engine/core/Engine.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/player/OwnershipManagers.h"
#include "game/player/PlayerManager.h"
#include "game/presentation/MenuNavigator.h"
#include "game/shop/EquipSlots.h"
#include "game/shop/ShopItem.h"
#include "game/shop/ShopShowcase.h"

namespace qm::app {

AutoplayShopStats& AutoplayShopRecord() {
    static AutoplayShopStats stats;
    return stats;
}

namespace {

// Goods of different kinds share this shape, so the step compares prices without knowing the kind.
// What differs between kinds sits in the two functions: show must run first, then matches finds
// the card in the filled strip.
struct Offer {
    std::string label;
    float price = 0;
    std::function<void(ShopShowcase&)> show;  // fills the strip with the offer's tab
    std::function<bool(ShopItem&)> matches;
    // Selects Upgrade() on the card instead of BuyButtonClick().
    bool upgrade = false;
};

// The lambdas capture ids by value because they are called after these loops have ended.
std::vector<Offer> Offers() {
    std::vector<Offer> out;
    for (StaffItem* s : StaffsManager::GetAllStaffs())
        if (!s->isBought)
            out.push_back({"staff:" + s->ID, static_cast<float>(s->Price),
                           [](ShopShowcase& sc) { sc.ShowStaffs(); },
                           [id = s->ID](ShopItem& c) {
                               // A card of another kind makes the cast null, so it simply does not
                               // match.
                               auto* k = dynamic_cast<ShopItemStaff*>(&c);
                               return k && k->StaffID == id;
                           }});
    for (ProjectileItem& b : ProjectilesManager::GetAllMagicBalls())
        if (!b.isBought)
            out.push_back({"ball:" + b.ID, static_cast<float>(b.Price),
                           [](ShopShowcase& sc) { sc.ShowBalls(nullptr); },
                           [id = b.ID](ShopItem& c) {
                               auto* k = dynamic_cast<ShopItemBall*>(&c);
                               return k && k->BallID == id;
                           }});
    for (SkillInfo& k : SkillsManager::GetAllSkills()) {
        // Skipped before the price is asked for, since a skill without levels is not put on offer.
        if (k.Levels.empty()) continue;
        bool up = ShopItemSkill::CanUpgrade(k);
        // An owned skill stays in the list only while it can still be upgraded.
        if (k.isBought && !up) continue;
        out.push_back({(up ? "upgrade:" : "skill:") + k.ID, ShopItemSkill::CurrentPrice(k),
                       [](ShopShowcase& sc) { sc.ShowSkills(nullptr); },
                       [id = k.ID](ShopItem& c) {
                           auto* s = dynamic_cast<ShopItemSkill*>(&c);
                           return s && s->SkillID == id;
                       },
                       up});
    }
    for (Helmet& h : ArmorManager::HelmetsList())
        if (!h.isBought)
            out.push_back({"helmet:" + h.ID, static_cast<float>(h.Price),
                           [](ShopShowcase& sc) { sc.ShowHelmets(nullptr); },
                           [id = h.ID](ShopItem& c) {
                               auto* a = dynamic_cast<ShopItemArmor*>(&c);
                               return a && a->ID == id;
                           }});
    for (ArmorSet& set : ArmorManager::ArmorsList()) {
        struct Piece {
            ArmorSetType type;
            bool bought;
            int price;
            const char* name;
        };
        for (Piece p : {Piece{ArmorSetType::BODY, set.isBodyBought, set.BodyPrice, "body"},
                        Piece{ArmorSetType::ARMS, set.isArmsBought, set.ArmsPrice, "arms"},
                        Piece{ArmorSetType::LEGS, set.isLegsBought, set.LegsPrice, "legs"}}) {
            // Armour is offered piece by piece; a set that lacks this piece makes no offer for it.
            if (p.bought || !set.Piece(p.type)) continue;
            out.push_back({std::string(p.name) + ":" + set.ID, static_cast<float>(p.price),
                           [t = p.type](ShopShowcase& sc) { sc.ShowArmor(t); },
                           [id = set.ID, t = p.type](ShopItem& c) {
                               auto* a = dynamic_cast<ShopItemArmor*>(&c);
                               // The pieces of a set share its ID, so the type is needed to tell
                               // its arms from its legs.
                               return a && a->ID == id && a->armorType == t;
                           }});
        }
    }
    return out;
}

/// The first empty skill slot, else the last one.
int FreeSkillSlot() {
    // With slots {"heal", "", "time"} the result is 1; with four filled slots it is 3, and that
    // skill gets replaced.
    const auto& slots = PlayerManager::Items.SkillsEquipped();
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].empty()) return static_cast<int>(i);
    return static_cast<int>(slots.size()) - 1;
}

}  // namespace

bool AutoplayShopStep() {
    static const Scene* shoppedIn = nullptr;
    Engine& e = Engine::Current();
    Scene* scene = e.activeScene();
    if (!scene || scene == shoppedIn || scene->name() != "MainScene") return false;
    // Marked before any offer is looked at, so a visit with nothing affordable is not searched
    // again on each call.
    shoppedIn = scene;

    auto* showcase = e.FindObjectOfType<ShopShowcase>(true);
    if (!showcase || dynamic_cast<ShopShowcaseCoins*>(showcase)) return false;
    const int money = PlayerManager::Items.Money();
    // Points into the offers vector, which must stay alive and unchanged while this is used.
    const Offer* best = nullptr;
    std::vector<Offer> offers = Offers();
    // With 500 coins and prices 300, 450, 450 and 700, the first 450 wins: an equal price does not
    // replace it, and 700 is too dear.
    for (const Offer& o : offers)
        if (o.price <= static_cast<float>(money) && o.price > 0 && (!best || o.price > best->price))
            best = &o;
    if (!best) return false;

    // Into the shop as a player goes, to the offer's tab and card.
    GameObject* shopScreen = e.FindObjectByName("ShopScreen", true);
    if (MenuNavigator* nav = MenuNavigator::instance.get(); nav && shopScreen) nav->Open(shopScreen);
    best->show(*showcase);
    ShopItem* card = nullptr;
    for (auto& go : showcase->_currentItems) {
        auto* c = go ? go->GetComponent<ShopItem>() : nullptr;
        if (c && best->matches(*c)) card = c;
    }
    if (!card) return false;
    if (best->upgrade) {
        if (auto* skill = dynamic_cast<ShopItemSkill*>(card)) skill->Upgrade();
    } else {
        card->BuyButtonClick();
        // A newly bought skill also needs a slot, so the slot chooser is confirmed at once.
        if (dynamic_cast<ShopItemSkill*>(card))
            if (auto* chooser = e.FindObjectOfType<ShopEquipSkillHelper>(true))
                chooser->Confirm(FreeSkillSlot());
    }
    // Money is read again after the click; a purchase that did not go through leaves 0 here and is
    // not recorded.
    int spent = money - PlayerManager::Items.Money();
    if (spent > 0) {
        AutoplayShopRecord().coinsSpent += spent;
        AutoplayShopRecord().bought.push_back(best->label);
    }
    // Steps back until no screen handles it any more, which leaves the shop before play goes on.
    while (MenuNavigator::HandleBack()) {
    }
    return true;
}

std::string AutoplayShopJson() {
    const AutoplayShopStats& s = AutoplayShopRecord();
    std::string list;
    for (size_t i = 0; i < s.bought.size(); ++i) list += fmt::format("{}\"{}\"", i ? "," : "", s.bought[i]);
    // An empty tally gives "coins_spent":0,"bought":[], which can still be spliced into a larger
    // object.
    return fmt::format("\"coins_spent\":{},\"bought\":[{}]", s.coinsSpent, list);
}

}  // namespace qm::app
