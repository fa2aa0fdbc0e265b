/*
 * Assembles small interface pieces entirely in code and connects buff descriptions to the string
 * table. The two money labels share one panel layout and differ only in the component added on
 * top, which decides whose coins are shown. The battle selectors are two rows of three slots; each
 * slot's parts are built first, handed to the slot component through its public fields, and the
 * slot is then appended to its row's controller. Nothing is drawn or decided here: the controllers
 * work from the lists filled by these functions.
 */
#include "game/shop/ShopBuilders.h"

#include "engine/core/GameObject.h"
#include "engine/l10n/Localization.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiFactory.h"
#include "game/player/buffs/BuffsManager.h"
#include "game/shop/EquipSlots.h"
#include "game/shop/ShopItem.h"

namespace qm {

// The hook captures nothing, so it stays valid however long it is kept, and calling this again
// merely replaces it with an equal one. Each string argument is turned into a LocalizationArg
// before the look-up in the "Shop" table.
void InstallShopHooks() {
    BuffsManager::LocalizedShopString = [](std::string_view key, const std::vector<std::string>& args) {
        std::vector<LocalizationArg> a(args.begin(), args.end());
        return Localization::System().GetString("Shop", key, a);
    };
}

namespace {
// Both anchors are the same point, so the panel keeps its fixed size. With the pivot at the middle
// of the right edge, pos says where that edge sits and the panel extends 200 units to the left of
// it.
GameObject* CoinLabel(GameObject* parent, const char* name, Vec2 anchor, Vec2 pos) {
    GameObject* go = CreateUIObject(name, parent);
    auto* rt = go->GetComponent<RectTransform>();
    rt->SetAnchors(anchor, anchor);
    rt->pivot = {1, 0.5f};
    rt->sizeDelta = {200, 56};
    rt->SetAnchoredPosition(pos);
    auto* bg = go->AddComponent<UIImage>("ui/panel_dark");
    // Slicing needs border data, so a sprite without a border keeps the image's default type.
    if (bg->sprite().hasBorder()) bg->type = UIImage::Type::Sliced;
    // The label is only for show; neither panel nor coin may catch taps meant for what lies
    // beneath.
    bg->raycastTarget = false;
    UIImage* coin = UI::MakeImage(go, "Coin", "ui/price_coin", {40, 40});
    coin->GetComponent<RectTransform>()->SetAnchors({0, 0.5f}, {0, 0.5f});
    coin->GetComponent<RectTransform>()->SetAnchoredPosition({30, 0});
    coin->raycastTarget = false;
    Text* t = UI::MakeLabel(go, "Text", "0", 32, {140, 50}, {22, 0}, TextAnchor::MiddleRight,
                            Color::FromHex("#ffd35a"));
    t->outlineWidth = 2;
    t->outlineColor = Color::FromHex("#1b1b24");
    return go;
}
}  // namespace

// The text reads "0" until the added component writes the real amount.
GameObject* AddMoneyIcon(GameObject* parent, Vec2 anchor, Vec2 pos) {
    GameObject* go = CoinLabel(parent, "PlayerMoney", anchor, pos);
    go->AddComponent<PlayerMoneyIcon>();
    return go;
}

GameObject* AddBattleMoneyCounter(GameObject* parent, Vec2 anchor, Vec2 pos) {
    GameObject* go = CoinLabel(parent, "BattleMoney", anchor, pos);
    go->AddComponent<MoneyCounter>();
    return go;
}

void AddBattleSelectors(GameObject* hud) {
    // Both rows of three along the bottom left, below the mage's feet; the four skill buttons
    // take the bottom right. Together they fit the narrowest canvas (4:3, about 1000 units).
    constexpr float kPitch = 84, kRow = 3 * kPitch, kMargin = 16, kGap = 6;
    // The row is 3 * 84 = 252 units wide and starts 16 from the left edge, so it ends at 268.
    GameObject* balls = CreateUIObject("BallSelector", hud);
    auto* rt = balls->GetComponent<RectTransform>();
    rt->SetAnchors({0, 0}, {0, 0});
    rt->pivot = {0, 0};
    rt->sizeDelta = {kRow, 90};
    rt->SetAnchoredPosition({kMargin, 12});
    auto* selector = balls->AddComponent<EquipSlotsGame>();
    for (int i = 0; i < 3; ++i) {
        // The offsets are -84, 0 and 84 for i = 0, 1 and 2; a 76 wide button on an 84 pitch leaves
        // 8 units between neighbours.
        Button* b = UI::MakeButton(balls, "Ball" + std::to_string(i), "ui/slot_empty", {76, 76},
                                   {-kPitch + kPitch * static_cast<float>(i), 0});
        auto* icon = b->gameObject()->AddComponent<GameEquipmentIcon>();
        icon->Button_ = b;
        UIImage* pic = UI::MakeImage(b->gameObject(), "Icon", "", {58, 58});
        // Without this the picture would take the tap in place of the button under it.
        pic->raycastTarget = false;
        icon->Icon = pic;
        GameObject* fx = b->gameObject()->CreateChild("Particles");
        auto* ps = fx->AddComponent<ParticleSystem>();
        // The particles must not start by themselves when the selector appears.
        ps->playOnAwake = false;
        icon->Particles = ps;
        selector->Icons.emplace_back(icon);
    }

    GameObject* staffs = CreateUIObject("StaffSelector", hud);
    auto* srt = staffs->GetComponent<RectTransform>();
    srt->SetAnchors({0, 0}, {0, 0});
    srt->pivot = {0, 0};
    srt->sizeDelta = {kRow, 90};
    // Starts at 16 + 252 + 6 = 274, just right of the balls, and ends at 526. Changing kPitch
    // moves and widens both rows together.
    srt->SetAnchoredPosition({kMargin + kRow + kGap, 12});
    auto* ctrl = staffs->AddComponent<StaffEquipSlotsController>();
    for (int i = 0; i < 3; ++i) {
        UIImage* frame = UI::MakeImage(staffs, "Staff" + std::to_string(i), "ui/slot_empty", {76, 76},
                                       {-kPitch + kPitch * static_cast<float>(i), 0});
        // Only ButtonSelect is assigned below; ButtonDelete stays empty, so these slots offer no
        // removal.
        auto* slot = frame->gameObject()->AddComponent<StaffEquipSlot>();
        UIImage* pic = UI::MakeImage(frame->gameObject(), "ImageHolder", "", {62, 62});
        pic->preserveAspect = true;
        pic->raycastTarget = false;
        pic->transform().localRotation = -35;
        slot->ImageHolder = pic;
        UIImage* reg = UI::MakeImage(frame->gameObject(), "FrameRegular", "ui/card_frame_common", {76, 76});
        UIImage* sel = UI::MakeImage(frame->gameObject(), "FrameSelected", "ui/card_frame_epic", {76, 76});
        // The frames cover the whole slot and would otherwise block its select button.
        reg->raycastTarget = sel->raycastTarget = false;
        slot->FrameRegular = reg->gameObject();
        slot->FrameSelected = sel->gameObject();
        // The picture was created before the two frames, so it has to be moved last to be drawn
        // over them.
        pic->transform().SetAsLastSibling();
        // The whole slot is the select button in battle.
        Button* select = frame->gameObject()->AddComponent<Button>();
        select->targetGraphic = frame;
        slot->ButtonSelect = select;
        ctrl->Slots.emplace_back(slot);
    }
}

}  // namespace qm
