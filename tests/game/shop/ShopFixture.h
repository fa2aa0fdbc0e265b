#pragma once
// The player-data fixture plus shop cards: a card of any kind with its frames, price
// label and three buttons, built the way the menu builds them.
#include "../player/PlayerFixture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiFactory.h"
#include "game/core/GameEvents.h"
#include "game/shop/ShopItem.h"

namespace qm::test {

class ShopTest : public PlayerDataTest {
public:
    void SetUp() override {
        PlayerDataTest::SetUp();
        ShopItem::noMoneySince = -1;
        // Skill levels with different prices, so the price rules show which level is paid.
        for (auto& k : catalogue.Skills.SkillsList) {
            k.Levels[0].Price = 50;
            k.Levels[1].Price = 80.7f;
            k.Levels[2].Price = 120;
            k.Levels[0].ModificatorName = "I";
            k.Levels[1].ModificatorName = "II";
            k.Levels[2].ModificatorName = "III";
        }
        catalogue.Helmets.HelmetsList[0].Price = 30;
        catalogue.Armors.ArmorSetsList[0].ArmsPrice = 25;
        canvas = engine.CreateObject("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
    }
    void TearDown() override {
        ShopItem::noMoneySince = -1;
        PlayerDataTest::TearDown();
    }

    void StartAll(int money = 0) {
        StartOwnership();
        StartPlayer();
        PlayerManager::Items.SetMoney(money);
    }

    /// Fresh store and managers between the rows of a table (the recorder stays).
    void Restart(int money = 0) {
        for (Component* c : {static_cast<Component*>(staffs), static_cast<Component*>(player)})
            if (c) Destroy(c->gameObject());
        staffs = nullptr;
        player = nullptr;
        engine.RunFrames(1);
        PreferenceStore::SetCurrent(PreferenceStore::OpenInMemory());
        Data_LoaderController::ResetForTests();
        Data_LoaderController::Init();
        // Only the player data starts over; the rest of the game's values stay for the table.
        PlayerManager::ResetForTests();
        StaffsManager::ResetForTests();
        ProjectilesManager::ResetForTests();
        SkillsManager::ResetForTests();
        ArmorManager::ResetForTests();
        ShopItem::noMoneySince = -1;
        sent.clear();
        StartAll(money);
    }

    /// A live card of the kind, not yet initialised.
    template <class Kind>
    Kind* MakeCard(const std::string& name = "Card") {
        GameObject* card = CreateUIObject(name, canvas);
        card->GetComponent<RectTransform>()->sizeDelta = {150, 230};
        card->AddComponent<UIImage>();
        card->AddComponent<Button>();
        auto* item = card->AddComponent<Kind>();
        auto part = [&](const char* n) { return CreateUIObject(n, card); };
        item->RegularFrame = part("RegularFrame");
        item->BoughtFrame = part("BoughtFrame");
        item->EquippedFrame = part("EquippedFrame");
        item->ItemImage = part("ItemImage")->template AddComponent<UIImage>();
        GameObject* price = part("PriceLabel");
        UI::MakeLabel(price, "Text", "", 20, {80, 30});
        item->PriceLabel = price;
        item->EquippedLabel = part("EquippedLabel");
        item->BuyButton = UI::MakeButton(card, "BuyButton", "", {100, 40});
        item->EquipButton = UI::MakeButton(card, "EquipButton", "", {100, 40});
        item->UnequipButton = UI::MakeButton(card, "UnequipButton", "", {100, 40});
        item->Prefab = card;
        return item;
    }

    /// Which parts a card shows now, e.g. "regular buy price".
    static std::string Shown(const ShopItem& c) {
        std::string out;
        auto add = [&](const char* word, const GameObject* g) {
            if (g && g->activeSelf()) out += (out.empty() ? "" : " ") + std::string(word);
        };
        add("regular", c.RegularFrame.get());
        add("bought", c.BoughtFrame.get());
        add("equipped", c.EquippedFrame.get());
        add("buy", c.BuyButton ? c.BuyButton->gameObject() : nullptr);
        add("price", c.PriceLabel.get());
        add("equip", c.EquipButton ? c.EquipButton->gameObject() : nullptr);
        add("unequip", c.UnequipButton ? c.UnequipButton->gameObject() : nullptr);
        add("label", c.EquippedLabel.get());
        return out;
    }

    GameObject* canvas = nullptr;
};

}  // namespace qm::test
