// The main menu: home, the shop with its seven tabs and the coins page, the equipment
// slots, the skill slot chooser and the settings screen. Laid out with anchors so every
// landscape phone shape from 4:3 to 21:9 fits.
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/l10n/Localization.h"
#include "engine/l10n/LocalizationFont.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIOpenClose.h"
#include "engine/ui/UiFactory.h"
#include "game/combat/MageWidgets.h"
#include "game/core/EventManager.h"
#include "game/core/GameEvents.h"
#include "game/core/ScenesLoadManager.h"
#include "game/enemies/Defences.h"
#include "game/player/PlayerManager.h"
#include "game/presentation/BackgroundsManager.h"
#include "game/presentation/InterfaceDressing.h"
#include "game/presentation/MenuNavigator.h"
#include "game/presentation/SettingsScreens.h"
#include "game/presentation/SoundsManager.h"
#include "game/progress/StatisticsManager.h"
#include "game/scenes/Rigs.h"
#include "game/scenes/SceneBuilders.h"
#include "game/scenes/Templates.h"
#include "game/scenes/UIButtons.h"
#include "game/shop/EquipSlots.h"
#include "game/shop/ShopBuilders.h"
#include "game/shop/ShopItem.h"
#include "game/shop/ShopShowcase.h"

namespace qm::game {

// Scales the art to the wanted width and lifts it so that its ground line falls on y = 0. For a
// width of 48, k is 2: the picture is 20 high, its middle is at y = 6, it reaches from -4 to 16,
// and 80 % down from the top is 0.
GameObject* AddBackground(Scene& s, const std::string& sprite, float width) {
    GameObject* bg = s.CreateObject("Background");
    auto* sr = bg->AddComponent<SpriteRenderer>();
    sr->SetSprite(sprite);
    sr->sortingLayerName = "Background";
    // The art is 24 x 10 units with its ground line at 80 % of the height.
    float k = width / 24.0f;
    bg->transform().localScale = {k, k, 1};
    bg->transform().localPosition = {0, 3.0f * k, 0};
    return bg;
}

// Marks the places on a rig where armour can be shown. PlaceMage and ShopMage both call it on the
// template before copying it, so the battle mage and the shop mage get the same set of parts.
void AddArmorParts(const FigureRig& rig) {
    // place receives the ArmorPart, and limb is the object whose picture it refers to. A rig
    // without that bone is simply skipped, and a null limb leaves the part without a picture.
    auto put = [](GameObject* place, ArmorPartType type, GameObject* limb) {
        if (!place) return;
        auto* part = place->AddComponent<ArmorPart>();
        part->Type = type;
        // The limb's picture sits on the bone itself or, for the torso, on a child.
        SpriteRenderer* own = limb ? limb->GetComponent<SpriteRenderer>() : nullptr;
        // Looks at direct children only and stops at the first one that has a SpriteRenderer, so
        // the order of the children decides when there are several.
        if (!own && limb)
            for (size_t i = 0; i < limb->transform().childCount() && !own; ++i)
                own = limb->transform().GetChild(i).gameObject()->GetComponent<SpriteRenderer>();
        part->limb = own;
    };
    using T = ArmorPartType;
    GameObject* torso = rig.Part(RigPart::Torso);
    Transform* torsoArt = torso ? torso->transform().Find("TorsoArt") : nullptr;
    // The helmet is the one part whose place differs from its picture: it sits on the helmet point
    // but refers to the head.
    put(rig.helmetPoint.get(), T::HELMET, rig.Head());
    // The body armour goes on the TorsoArt child when there is one, and on the torso bone itself
    // otherwise.
    put(torsoArt ? torsoArt->gameObject() : torso, T::BODY, torsoArt ? torsoArt->gameObject() : torso);
    // "L" is the far side of the rig, "R" the near one.
    const std::pair<RigPart, T> limbs[] = {
        {RigPart::UpperArmFar, T::L_ARM_TOP},  {RigPart::LowerArmFar, T::L_ARM_BOTTOM},
        {RigPart::UpperArmNear, T::R_ARM_TOP}, {RigPart::LowerArmNear, T::R_ARM_BOTTOM},
        {RigPart::UpperLegFar, T::L_LEG_TOP},  {RigPart::LowerLegFar, T::L_LEG_BOTTOM},
        {RigPart::UpperLegNear, T::R_LEG_TOP}, {RigPart::LowerLegNear, T::R_LEG_BOTTOM},
    };
    for (const auto& [p, type] : limbs) put(rig.Part(p), type, rig.Part(p));
    // The hips get a part with no limb picture.
    put(rig.hips.get(), T::BODY_BOTTOM, nullptr);
}

namespace {

// Shared palette: ink for outlines and for text on light panels, paper for the description on the
// dark panel, gold for item names, prices and the best score.
const Color kInk = Color::FromHex("#1b1b24");
const Color kPaper = Color::FromHex("#f4efe4");
const Color kGold = Color::FromHex("#ffd35a");

/// A label that follows the selected language.
Text* Loc(GameObject* parent, const std::string& name, const std::string& table, const std::string& entry,
          int size, Vec2 box, Vec2 pos = {}, TextAnchor align = TextAnchor::MiddleCenter,
          Color color = Color::White(), std::vector<std::string> args = {}) {
    // Makes the label with the entry's text in the current language, then attaches LocalizedText,
    // which holds the table and entry for later. The arguments go only to that component, so
    // filling in a text like "Slot {0}" is its job and not MakeLabel's.
    Text* t =
        UI::MakeLabel(parent, name, Localization::GetString(table, entry), size, box, pos, align, color);
    // Lets longer translations shrink to fit the box, down to size 12, instead of spilling over.
    t->bestFit = true;
    t->bestFitMinSize = 12;
    auto* lt = t->gameObject()->AddComponent<LocalizedText>();
    lt->SetEntry(table, entry, std::move(args));
    return t;
}

// Sets a whole rectangle at once, replacing whatever the widget's maker chose. When the two
// anchors differ, size is added to the span between them: a height of -200 between anchors 0 and 1
// means the parent's height less 200. The position goes last because it is relative to the anchors
// and pivot.
RectTransform* Place(GameObject* go, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 size, Vec2 pos) {
    auto* rt = go->GetComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->pivot = pivot;
    rt->sizeDelta = size;
    rt->SetAnchoredPosition(pos);
    return rt;
}

/// A button whose label follows the language; clicks play the click sound first.
Button* LocButton(GameObject* parent, const std::string& name, std::string_view sprite, Vec2 size, Vec2 pos,
                  const std::string& entry, int fontSize = 28, const std::string& table = "Game") {
    // Connects no click action itself; each caller adds its own to onClick.
    Button* b = UI::MakeButton(parent, name, sprite, size, pos);
    Text* t = Loc(b->gameObject(), "Text", table, entry, fontSize, size);
    // Stretches the label over the button, so it follows when a caller later resizes the button
    // with Place.
    t->GetComponent<RectTransform>()->Stretch();
    t->outlineWidth = 2;
    t->outlineColor = kInk;
    return b;
}

void ClickSound() { SoundsManager::PlaySound("ButtonClick", 1); }

GameObject* Panel(GameObject* parent, const std::string& name, std::string_view sprite) {
    GameObject* go = CreateUIObject(name, parent);
    auto* img = go->AddComponent<UIImage>(sprite);
    // Slices only when the sprite was found and has a border; any other picture keeps the default
    // image type.
    if (img->sprite().valid() && img->sprite().hasBorder()) img->type = UIImage::Type::Sliced;
    return go;
}

/// The screen's top bar: Back on the left, a title, the coins on the right.
void TopBar(GameObject* screen, const std::string& titleEntry) {
    GameObject* bar = CreateUIObject("TopBar", screen);
    // Spans the full width of the screen and hangs 84 high from its top edge. The settings and
    // statistics panels leave room for this height.
    Place(bar, {0, 1}, {1, 1}, {0.5f, 1}, {0, 84}, {0, 0});
    Button* back = UI::MakeButton(bar, "BackButton", "ui/button_round", {72, 72}, {});
    Place(back->gameObject(), {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {72, 72}, {16, 0});
    UI::MakeImage(back->gameObject(), "Icon", "ui/icons/icon_back", {44, 44})->raycastTarget = false;
    // Goes to a static function, so the listener holds no pointer to the screen or the navigator.
    back->onClick.AddListener([] { MenuNavigator::HandleBack(); });
    Text* title = Loc(bar, "Title", "Game", titleEntry, 44, {420, 70});
    title->outlineWidth = 3;
    title->outlineColor = kInk;
    AddMoneyIcon(bar, {1, 0.5f}, {-20, 0});
}

/// One card template: frames, picture, price, equipped mark and the three buttons.
template <class Kind>
GameObject* CardTemplate(GameObject* holder, const std::string& name) {
    // Kind is one of the shop item components and must have the frame, label, image and button
    // members assigned below. The result is a hidden pattern that ShopScreen hands to the showcase
    // as a prefab, not a card to be shown itself.
    GameObject* card = CreateUIObject(name, holder);
    auto* rt = card->GetComponent<RectTransform>();
    rt->sizeDelta = {150, 230};
    auto* bg = card->AddComponent<UIImage>("ui/panel");
    if (bg->sprite().hasBorder()) bg->type = UIImage::Type::Sliced;
    card->AddComponent<Button>()->targetGraphic = bg;
    auto* item = card->AddComponent<Kind>();

    // The frames fill the card and lie on top of each other, and the picture is made after them.
    // They ignore raycasts, so a press reaches the card's own button.
    auto frame = [&](const char* n, const char* sprite) {
        GameObject* f = CreateUIObject(n, card);
        f->GetComponent<RectTransform>()->Stretch();
        auto* img = f->AddComponent<UIImage>(sprite);
        if (img->sprite().hasBorder()) img->type = UIImage::Type::Sliced;
        img->raycastTarget = false;
        return f;
    };
    item->RegularFrame = frame("RegularFrame", "ui/card_frame_common");
    item->BoughtFrame = frame("BoughtFrame", "ui/card_frame_rare");
    item->EquippedFrame = frame("EquippedFrame", "ui/card_frame_epic");

    GameObject* pic = CreateUIObject("ItemImage", card);
    // Fills a share of the card instead of a fixed size: on a 150 x 230 card it is 105 wide and
    // 126.5 high, and the picture keeps its proportions inside.
    Place(pic, {0.15f, 0.35f}, {0.85f, 0.9f}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto* img = pic->AddComponent<UIImage>();
    img->preserveAspect = true;
    img->raycastTarget = false;
    item->ItemImage = img;

    GameObject* price = CreateUIObject("PriceLabel", card);
    Place(price, {0.5f, 0.22f}, {0.5f, 0.22f}, {0.5f, 0.5f}, {130, 34}, {0, 0});
    UI::MakeImage(price, "Coin", "ui/price_coin", {30, 30}, {-40, 0})->raycastTarget = false;
    Text* pt = UI::MakeLabel(price, "Text", "0", 26, {90, 34}, {18, 0}, TextAnchor::MiddleLeft, kGold);
    pt->outlineWidth = 2;
    pt->outlineColor = kInk;
    item->PriceLabel = price;

    GameObject* eq = CreateUIObject("EquippedLabel", card);
    // Takes the same spot as the price label, so only one of the two can be shown sensibly at a
    // time.
    Place(eq, {0.5f, 0.22f}, {0.5f, 0.22f}, {0.5f, 0.5f}, {140, 34}, {0, 0});
    Text* et = Loc(eq, "Text", "Game", "Equipped", 22, {140, 34}, {}, TextAnchor::MiddleCenter,
                   Color::FromHex("#9cf29c"));
    et->outlineWidth = 2;
    et->outlineColor = kInk;
    item->EquippedLabel = eq;

    // LocButton's position is replaced at once by Place, which puts all three buttons on the same
    // spot, 6 above the card's bottom edge. The item component holds each of them separately.
    auto button = [&](const char* n, const char* sprite, const char* entry) {
        Button* b = LocButton(card, n, sprite, {130, 40}, {}, entry, 22);
        Place(b->gameObject(), {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {130, 40}, {0, 6});
        return b;
    };
    item->BuyButton = button("BuyButton", "ui/button_green", "Buy");
    item->EquipButton = button("EquipButton", "ui/button", "Equip");
    item->UnequipButton = button("UnequipButton", "ui/button_red", "Unequip");
    // Hidden last, when every child exists, so the pattern itself never appears among the cards.
    card->SetActive(false);
    return card;
}

// The coins card has its own builder because it has no frames, no price and no equipping, just a
// picture, an amount and one button.
GameObject* CoinsCardTemplate(GameObject* holder) {
    GameObject* card = CreateUIObject("CoinsCard", holder);
    card->GetComponent<RectTransform>()->sizeDelta = {150, 230};
    auto* bg = card->AddComponent<UIImage>("ui/panel");
    if (bg->sprite().hasBorder()) bg->type = UIImage::Type::Sliced;
    auto* item = card->AddComponent<ShopItemCoins>();
    GameObject* pic = CreateUIObject("ItemImage", card);
    Place(pic, {0.2f, 0.45f}, {0.8f, 0.85f}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto* img = pic->AddComponent<UIImage>("items/coins/coin_stack");
    img->preserveAspect = true;
    img->raycastTarget = false;
    item->ItemImage = img;
    Text* name =
        UI::MakeLabel(card, "ItemName", "100", 36, {140, 44}, {0, -10}, TextAnchor::MiddleCenter, kGold);
    // Replaces the position given to MakeLabel, so the amount stays at 35 % of the card's height.
    Place(name->gameObject(), {0.5f, 0.35f}, {0.5f, 0.35f}, {0.5f, 0.5f}, {140, 44}, {0, 0});
    name->outlineWidth = 3;
    name->outlineColor = kInk;
    item->ItemName = name;
    Button* buy = UI::MakeButton(card, "BuyButton", "ui/button_orange", {130, 44});
    Place(buy->gameObject(), {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {130, 44}, {0, 8});
    Text* watch = UI::MakeLabel(buy->gameObject(), "Text", "Watch", 24, {130, 44});
    watch->GetComponent<RectTransform>()->Stretch();
    watch->bestFit = true;
    // The button's caption doubles as the item's description, so the item can change what the
    // button says. "100" and "Watch" are only the starting texts.
    item->ItemDescription = watch;
    item->BuyButton = buy;
    card->SetActive(false);
    return card;
}

/// A strip of cards in a scroll view between two arrows; returns the content's showcase.
template <class Showcase>
Showcase* Strip(GameObject* parent, const std::string& name, Vec2 offsetMin, Vec2 offsetMax) {
    // Builds three nested layers: an area inset from its parent, a viewport that clips, and a
    // content strip that scrolls inside it. Both the goods and the coins page use it, each with
    // its own showcase type, which must offer ScrollLeft, ScrollRight and the two arrow members.
    GameObject* area = CreateUIObject(name, parent);
    auto* art = area->GetComponent<RectTransform>();
    art->Stretch();
    art->SetOffsetMin(offsetMin);
    art->SetOffsetMax(offsetMax);

    GameObject* view = CreateUIObject("Viewport", area);
    auto* vrt = view->GetComponent<RectTransform>();
    vrt->Stretch();
    // Leaves 56 free on each side for the arrows, which are 52 wide, so 4 remain between arrow and
    // cards.
    vrt->SetOffsetMin({56, 0});
    vrt->SetOffsetMax({-56, 0});
    view->AddComponent<RectMask2D>();
    // Darkens the strip lightly, and gives the whole viewport a graphic, so the gaps between cards
    // are covered as well.
    auto* catcher = view->AddComponent<UIImage>();
    catcher->color = Color(0, 0, 0, 0.18f);
    auto* scroll = view->AddComponent<ScrollRect>();
    scroll->vertical = false;
    scroll->movementType = ScrollRect::MovementType::Elastic;

    GameObject* content = CreateUIObject("Content", view);
    auto* crt = content->GetComponent<RectTransform>();
    // Pinned to the left edge at full height, with its pivot on the left: when the width grows
    // from 0, the strip extends to the right and the first card stays in place.
    crt->anchorMin = {0, 0};
    crt->anchorMax = {0, 1};
    crt->pivot = {0, 0.5f};
    crt->sizeDelta = {0, 0};
    crt->SetAnchoredPosition({0, 0});
    scroll->content = crt;
    scroll->viewport = vrt;
    auto* showcase = content->AddComponent<Showcase>();

    Button* left = UI::MakeButton(area, "ArrowLeft", "ui/button_round", {52, 52});
    Place(left->gameObject(), {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {52, 52}, {0, 0});
    Text* lt = UI::MakeLabel(left->gameObject(), "Text", "<", 34, {52, 52});
    lt->GetComponent<RectTransform>()->Stretch();
    Button* right = UI::MakeButton(area, "ArrowRight", "ui/button_round", {52, 52});
    Place(right->gameObject(), {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {52, 52}, {0, 0});
    Text* rtx = UI::MakeLabel(right->gameObject(), "Text", ">", 34, {52, 52});
    rtx->GetComponent<RectTransform>()->Stretch();
    // The arrows capture a Ref and test it on each click, so a click does nothing once the
    // showcase is gone.
    Ref<Showcase> sc(showcase);
    left->onClick.AddListener([sc] {
        ClickSound();
        if (sc) sc->ScrollLeft();
    });
    right->onClick.AddListener([sc] {
        ClickSound();
        if (sc) sc->ScrollRight();
    });
    // The showcase gets the arrows as whole objects, not as buttons, so it can hide them
    // completely.
    showcase->leftArrow = left->gameObject();
    showcase->rightArrow = right->gameObject();
    return showcase;
}

/// The information panel on the right of the shop.
void InfoPanel(GameObject* screen) {
    // Its parent is the goods page, so the panel disappears together with the goods when the coins
    // tab is chosen.
    GameObject* panel = Panel(screen, "ItemInfo", "ui/panel_dark");
    // Stays 300 wide and follows the screen's height. With 200 taken off and a shift of -40, it
    // starts 140 below the parent's top and ends 60 above its bottom.
    Place(panel, {1, 0}, {1, 1}, {1, 0.5f}, {300, -200}, {-12, -40});
    auto* info = panel->AddComponent<ShopItemInfoController>();
    Text* name = UI::MakeLabel(panel, "TextName", "", 30, {280, 44}, {}, TextAnchor::MiddleCenter, kGold);
    Place(name->gameObject(), {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {280, 44}, {0, -6});
    name->bestFit = true;
    name->outlineWidth = 2;
    name->outlineColor = kInk;
    info->TextName = name;
    GameObject* holder = CreateUIObject("ItemImageHolder", panel);
    Place(holder, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {150, 200}, {0, -52});
    info->ItemImageHolder = holder;
    // Same numbers as the holder's size two lines up; change both together or the shown copy will
    // not match its place.
    info->copySize = {150, 200};
    Text* desc =
        UI::MakeLabel(panel, "TextDescription", "", 18, {280, 120}, {}, TextAnchor::UpperCenter, kPaper);
    // Stretches between the other parts of the panel. The picture ends 52 + 200 = 252 below the
    // top and the text starts at 258; the button's top is at 8 + 48 = 56 and the text stops at 60.
    auto* drt = desc->GetComponent<RectTransform>();
    drt->anchorMin = {0, 0};
    drt->anchorMax = {1, 1};
    drt->SetOffsetMin({10, 60});
    drt->SetOffsetMax({-10, -258});
    desc->bestFit = true;
    desc->bestFitMinSize = 11;
    info->TextDescription = desc;
    Button* up = LocButton(panel, "UpgradeButton", "ui/button_orange", {170, 48}, {}, "Upgrade", 24);
    Place(up->gameObject(), {0, 0}, {0, 0}, {0, 0}, {170, 48}, {10, 8});
    info->UpgradeButton = up;
    GameObject* price = CreateUIObject("PriceHolder", panel);
    Place(price, {1, 0}, {1, 0}, {1, 0}, {110, 48}, {-8, 8});
    UI::MakeImage(price, "Coin", "ui/price_coin", {30, 30}, {-36, 0})->raycastTarget = false;
    Text* pt = UI::MakeLabel(price, "PriceText", "0", 26, {80, 40}, {14, 0}, TextAnchor::MiddleLeft, kGold);
    pt->outlineWidth = 2;
    pt->outlineColor = kInk;
    info->PriceHolder = price;
}

/// The skill slot chooser: a dialog over a blurred backdrop.
GameObject* SkillChooser(GameObject* canvas, MenuNavigator* nav) {
    // The root covers the canvas and carries the helper; the dialog proper is the Holder inside
    // it. Opening and closing act on the Holder, while the veil behind it has its own show and
    // hide state.
    GameObject* root = CreateUIObject("SkillChooser", canvas);
    root->GetComponent<RectTransform>()->Stretch();
    auto* helper = root->AddComponent<ShopEquipSkillHelper>();

    // Made before the Holder, so it lies behind the dialog. It starts fully transparent but is a
    // raycast target.
    UIImage* veil = UI::FullScreenImage(root, "BlurredBackground", Color(0.05f, 0.06f, 0.1f, 0), true);
    auto* blur = veil->gameObject()->AddComponent<ShowHideBlurredBackground>();
    blur->tweenDuration = 0.3f;

    GameObject* holder = Panel(root, "Holder", "ui/panel");
    Place(holder, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {720, 330}, {0, 0});
    auto* oc = holder->AddComponent<UIOpenClose>();
    Ref<ShowHideBlurredBackground> b(blur);
    oc->onOpened.AddListener([] {});
    helper->Holder = holder;
    Loc(holder, "Title", "Game", "Choose a slot", 36, {600, 50}, {0, 120}, TextAnchor::MiddleCenter, kInk);
    helper->Name = UI::MakeLabel(holder, "Name", "", 28, {600, 40}, {0, 74}, TextAnchor::MiddleCenter, kInk);
    Button* slots[4];
    for (int i = 0; i < 4; ++i) {
        // The four slots are 130 wide and 150 apart, at x = -225, -75, 75 and 225, which centres
        // the row in the dialog.
        Button* s = UI::MakeButton(holder, "ButtonSlot" + std::to_string(i), "ui/slot_empty", {130, 130},
                                   {-225.0f + 150.0f * static_cast<float>(i), -40});
        UIImage* icon = UI::MakeImage(s->gameObject(), "Icon", "", {96, 96}, {0, 8});
        icon->raycastTarget = false;
        icon->preserveAspect = true;
        // The caption counts from 1 while the buttons and the helper's fields count from 0, so
        // ButtonSlot0 reads "Slot 1".
        Text* label = Loc(s->gameObject(), "Label", "Game", "Slot {0}", 20, {120, 28}, {0, -50},
                          TextAnchor::MiddleCenter, Color::White(), {std::to_string(i + 1)});
        label->outlineWidth = 2;
        label->outlineColor = kInk;
        slots[i] = s;
    }
    helper->ButtonSlot0 = slots[0];
    helper->ButtonSlot1 = slots[1];
    helper->ButtonSlot2 = slots[2];
    helper->ButtonSlot3 = slots[3];
    // The icon component gets the same four buttons in the same order as the helper, so an index
    // means the same slot in both.
    root->AddComponent<SkillSlotIcons>()->slots = {slots[0], slots[1], slots[2], slots[3]};
    Button* close = UI::MakeButton(holder, "CloseButton", "ui/button_round", {60, 60}, {330, 135});
    UI::MakeImage(close->gameObject(), "Icon", "ui/icons/icon_close", {36, 36})->raycastTarget = false;
    Ref<GameObject> h(holder);
    close->onClick.AddListener([h] {
        ClickSound();
        // Closes through the navigator when there is one, since the dialog is on its list;
        // otherwise the Holder is just switched off.
        if (h) MenuNavigator::instance ? MenuNavigator::instance->CloseDialog(h.get()) : h->SetActive(false);
    });
    // The backdrop follows the dialog.
    oc->onClosed.AddListener([b] {
        // The same ShowHide(0) call serves for showing and hiding, so each caller tests isOpened
        // first to avoid flipping the veil the wrong way.
        if (b && b->isOpened) b->ShowHide(0);
    });
    helper->onOpened = [b] {
        if (b && !b->isOpened) b->ShowHide(0);
    };
    // Hides the veil as soon as closing begins. When onClosed follows, isOpened is already false
    // and the second call is skipped; onClosed covers the ways of closing that do not pass through
    // the helper.
    helper->onClosing = [b] {
        if (b && b->isOpened) b->ShowHide(0);
    };
    // It is the Holder that is registered, not the root, to match what the close button passes to
    // CloseDialog.
    nav->dialogs.emplace_back(holder);
    return root;
}

/// Staff, ball slots under the shop mage.
void EquipmentColumn(GameObject* screen) {
    // A block of 250 x 200 in the lower left corner. The ball row takes y = 14 to 88 and the staff
    // row 100 to 174, so 12 stay free between them.
    GameObject* col = CreateUIObject("Equipment", screen);
    Place(col, {0, 0}, {0, 0}, {0, 0}, {250, 200}, {12, 10});

    auto slotRow = [&](const char* name, float y) {
        GameObject* row = CreateUIObject(name, col);
        Place(row, {0, 0}, {0, 0}, {0, 0}, {250, 74}, {0, y});
        return row;
    };
    GameObject* staffRow = slotRow("StaffSlots", 100);
    auto* staffs = staffRow->AddComponent<StaffEquipSlotsController>();
    GameObject* ballRow = slotRow("BallSlots", 14);
    auto* balls = ballRow->AddComponent<ShopEquipBallSlotsController>();
    // One pass builds slot i of both rows. The slots are appended in order, so the position in
    // Slots and in Icons is the slot's number from left to right.
    for (int i = 0; i < 3; ++i) {
        // Centres at 40, 122 and 204. With slots 74 wide this leaves gaps of 8 and fills the row
        // from 3 to 241, inside its 250.
        float x = 40.0f + 82.0f * static_cast<float>(i);
        UIImage* frame = UI::MakeImage(staffRow, "Slot" + std::to_string(i), "ui/slot_empty", {74, 74}, {});
        Place(frame->gameObject(), {0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {74, 74}, {x, 0});
        auto* slot = frame->gameObject()->AddComponent<StaffEquipSlot>();
        UIImage* pic = UI::MakeImage(frame->gameObject(), "ImageHolder", "", {60, 60});
        pic->preserveAspect = true;
        pic->raycastTarget = false;
        pic->transform().localRotation = -35;
        slot->ImageHolder = pic;
        slot->FrameRegular =
            UI::MakeImage(frame->gameObject(), "FrameRegular", "ui/card_frame_common", {74, 74})
                ->gameObject();
        slot->FrameSelected =
            UI::MakeImage(frame->gameObject(), "FrameSelected", "ui/card_frame_epic", {74, 74})->gameObject();
        // The frames cover the slot completely, so they must let presses through to the slot image
        // beneath.
        slot->FrameRegular->GetComponent<UIImage>()->raycastTarget = false;
        slot->FrameSelected->GetComponent<UIImage>()->raycastTarget = false;
        // The frames were created after the picture and would cover it, so it is moved to the
        // front again. The delete button has to be made after this line to end up above the
        // picture.
        pic->transform().SetAsLastSibling();
        Button* del =
            UI::MakeButton(frame->gameObject(), "ButtonDelete", "ui/button_red", {30, 30}, {30, 30}, "x", 20);
        slot->ButtonDelete = del;
        staffs->Slots.emplace_back(slot);

        UIImage* bframe = UI::MakeImage(ballRow, "Slot" + std::to_string(i), "ui/slot_empty", {74, 74}, {});
        Place(bframe->gameObject(), {0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {74, 74}, {x, 0});
        // The ball slot is simpler: an icon and a delete button, without separate frames, so no
        // reordering is needed.
        auto* bslot = bframe->gameObject()->AddComponent<ShopEquipBallSlot>();
        UIImage* icon = UI::MakeImage(bframe->gameObject(), "Icon", "", {56, 56});
        icon->raycastTarget = false;
        bslot->Icon = icon;
        bslot->ButtonDelete = UI::MakeButton(bframe->gameObject(), "ButtonDelete", "ui/button_red", {30, 30},
                                             {30, 30}, "x", 20);
        balls->Icons.emplace_back(bslot);
    }
}

/// The mage that shows the equipment in the shop, standing left of the strip.
GameObject* ShopMage(Scene& s) {
    // Works like the battle mage: the template is completed here, copied by Instantiate and then
    // dropped. It differs in its animation controller, in always holding a staff, and in carrying
    // a MageShopDummy in place of the battle controllers.
    FigureSpec spec = DefaultFigureSpec("mage");
    spec.controller = "mage_shop";
    spec.held = HeldItem::Staff;
    auto tmpl = BuildFigureTemplate(spec);
    GameObject* root = tmpl.get();
    root->name = "ShopMage";
    auto* rig = root->GetComponent<FigureRig>();
    if (GameObject* grip = rig ? rig->Hand() : nullptr) grip->AddComponent<StaffSpawner>();
    root->AddComponent<MageShopDummy>();
    if (rig) AddArmorParts(*rig);
    root->transform().localScale = {kFigureScale * 1.6f, kFigureScale * 1.6f, 1};
    (void)s;
    // A little in from the left edge of the view, whatever the screen's shape.
    Engine& e = Engine::Current();
    // Falls back to an aspect of 2 when the screen has no height, which avoids a division by zero.
    float aspect =
        e.screenHeight() > 0 ? static_cast<float>(e.screenWidth()) / static_cast<float>(e.screenHeight()) : 2;
    // Takes 15 as half the view's height, so -15 * aspect is the left edge: at 16:9 that is about
    // -26.7, and the mage stands at about -19.2. This is worked out once, when the scene is built.
    return Instantiate(*tmpl, Vec3{-15.0f * aspect + 7.5f, 4.5f, 0});
}

/// One settings row: a label on the left, widgets after it.
GameObject* Row(GameObject* panel, const std::string& name, const std::string& entry, float y) {
    // Rows hang from the panel's top edge, with y as the distance down, and are 40 narrower than
    // the panel. SettingsScreen places them 74 apart, which leaves 4 between rows of 70.
    GameObject* row = CreateUIObject(name, panel);
    Place(row, {0, 1}, {1, 1}, {0.5f, 1}, {-40, 70}, {0, y});
    Loc(row, "Label", "Game", entry, 30, {260, 60}, {}, TextAnchor::MiddleLeft, kInk);
    // Loc centres its label, so the anchors, then the pivot, then the position are set again to
    // pin it 20 from the left edge. It ends at 280, and the callers start their widgets at 300.
    row->transform().Find("Label")->gameObject()->GetComponent<RectTransform>()->SetAnchors({0, 0.5f},
                                                                                            {0, 0.5f});
    auto* lrt = row->transform().Find("Label")->gameObject()->GetComponent<RectTransform>();
    lrt->pivot = {0, 0.5f};
    lrt->SetAnchoredPosition({20, 0});
    return row;
}

// Makes one choice of a setting. An empty sprite gives a plain button that turns green when
// chosen; a sprite gives a picture with a frame around it when chosen. type and id tell
// SettingsToggle which setting and which value this toggle stands for.
Toggle* SettingToggle(GameObject* row, ToggleGroup* group, const std::string& name, std::string_view sprite,
                      const std::string& entry, float x, SettingsToggleType type, int id,
                      Vec2 size = {130, 54}) {
    UIImage* bg = UI::MakeImage(row, name, sprite.empty() ? "ui/button_disabled" : sprite, size);
    Place(bg->gameObject(), {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, size, {x, 0});
    if (bg->sprite().hasBorder()) bg->type = UIImage::Type::Sliced;
    auto* t = bg->gameObject()->AddComponent<Toggle>();
    t->targetGraphic = bg;
    UIImage* mark = UI::MakeImage(bg->gameObject(), "Checkmark", "ui/button_green", size);
    mark->GetComponent<RectTransform>()->Stretch();
    if (mark->sprite().hasBorder()) mark->type = UIImage::Type::Sliced;
    mark->raycastTarget = false;
    if (!sprite.empty()) {
        // Picture toggles: the picture stays, the mark is a frame around it.
        mark->SetSprite("ui/card_frame_epic");
        mark->type = UIImage::Type::Sliced;
        // Without its centre the mark is just a border, so the picture beneath stays visible while
        // selected.
        mark->fillCenter = false;
    }
    // The mark is the toggle's graphic, which is the part that shows whether it is on;
    // targetGraphic is the background.
    t->graphic = mark;
    if (!entry.empty()) {
        Text* l = Loc(bg->gameObject(), "Text", "Game", entry, 24, size);
        l->GetComponent<RectTransform>()->Stretch();
        l->outlineWidth = 2;
        l->outlineColor = kInk;
    }
    // Joining the group makes the choices of one row exclude each other.
    t->SetGroup(group);
    auto* st = bg->gameObject()->AddComponent<SettingsToggle>();
    st->Type = type;
    st->ID = id;
    st->thisToggle = t;
    return t;
}

void SettingsScreen(GameObject* screen) {
    TopBar(screen, "Settings");
    GameObject* panel = Panel(screen, "SettingsPanel", "ui/panel");
    // Stretches with the screen's height: with 110 taken off and a shift of -42, it starts 97
    // below the top, which is 13 under the top bar, and ends 13 above the bottom.
    Place(panel, {0.5f, 0}, {0.5f, 1}, {0.5f, 0.5f}, {940, -110}, {0, -42});

    GameObject* aim = Row(panel, "AimingRow", "Aiming aid", -14);
    aim->AddComponent<ToggleGroup>();
    auto* aimGroup = aim->GetComponent<ToggleGroup>();
    // The last number is the stored choice: 0 for none, 1 for points and 2 for a line. The toggles
    // are 130 wide and 140 apart.
    SettingToggle(aim, aimGroup, "TrajectoryNone", "", "None", 300, SettingsToggleType::TRAJECTORY, 0);
    SettingToggle(aim, aimGroup, "TrajectoryPoints", "", "POINT", 440, SettingsToggleType::TRAJECTORY, 1);
    SettingToggle(aim, aimGroup, "TrajectoryLine", "", "LINE", 580, SettingsToggleType::TRAJECTORY, 2);
    // Only the three toggles: a cycling button beside them read as a fourth choice.

    auto onOff = [&](const char* name, const char* entry, float y, SettingsToggleType type) {
        // Each row has its own group, so sound and music are switched independently. On carries
        // the id 1 and Off the id 0.
        GameObject* row = Row(panel, name, entry, y);
        auto* group = row->AddComponent<ToggleGroup>();
        Toggle* on = SettingToggle(row, group, std::string(name) + "On", "", "On", 300, type, 1);
        Toggle* off = SettingToggle(row, group, std::string(name) + "Off", "", "Off", 440, type, 0);
        on->gameObject()->AddComponent<ToggleReinit>()->_toggle = on;
        off->gameObject()->AddComponent<ToggleReinit>()->_toggle = off;
    };
    onOff("SoundRow", "Sound", -88, SettingsToggleType::SOUNDS);
    onOff("MusicRow", "Music", -162, SettingsToggleType::MUSIC);

    GameObject* bgRow = Row(panel, "BackgroundRow", "Background", -236);
    auto* bgGroup = bgRow->AddComponent<ToggleGroup>();
    // Allows every picture to be off, which the other rows do not, because playing without a
    // background is a valid choice.
    bgGroup->allowSwitchOff = true;
    const auto& pictures = BackgroundsManager::Backgrounds();
    // The ids start at 1, so picture i has the id i + 1. The toggles begin at x = 300 and follow
    // every 96, being 88 wide.
    for (size_t i = 0; i < pictures.size(); ++i)
        SettingToggle(bgRow, bgGroup, "Background" + std::to_string(i + 1), pictures[i], "",
                      300 + 96.0f * static_cast<float>(i), SettingsToggleType::BGIMAGE,
                      static_cast<int>(i + 1), {88, 54});
    GameObject* bgRow2 = Row(panel, "BackgroundRow2", "No background", -310);
    // The second background row needs no caption of its own. Row still makes one, so it is hidden
    // here; its text is never seen.
    bgRow2->transform().Find("Label")->gameObject()->SetActive(false);
    Button* bgCycle = UI::MakeButton(bgRow2, "BackgroundButton", "ui/button", {150, 54}, {}, "", 24);
    Place(bgCycle->gameObject(), {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {150, 54}, {300, 0});
    Text* bt = UI::MakeLabel(bgCycle->gameObject(), "Text", "", 24, {150, 54});
    bt->GetComponent<RectTransform>()->Stretch();
    // Both buttons in this row carry the same component, and isNoneBG marks the one that removes
    // the background. The cycling button starts with an empty caption and has a SettingsMirror
    // beside it.
    bgCycle->gameObject()->AddComponent<BackgroundSettings>();
    bgCycle->gameObject()->AddComponent<SettingsMirror>();
    Button* bgNone =
        LocButton(bgRow2, "NoBackgroundButton", "ui/button_red", {240, 54}, {}, "No background", 22);
    Place(bgNone->gameObject(), {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {240, 54}, {470, 0});
    bgNone->gameObject()->AddComponent<BackgroundSettings>()->isNoneBG = true;

    GameObject* lang = Row(panel, "LanguageRow", "Language", -384);
    const auto& locales = Localization::AvailableLocales();
    for (size_t i = 0; i < locales.size(); ++i) {
        std::string code = locales[i].code;
        // Only the caption is put in capitals, so "en" is shown as "EN"; the object's name and
        // LanguageMark keep the code as it was. The cast is needed because toupper is undefined
        // for negative char values.
        for (auto& ch : code) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        Button* b = UI::MakeButton(lang, "Language_" + locales[i].code, "ui/button", {90, 54}, {}, code, 24);
        Place(b->gameObject(), {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {90, 54},
              {300 + 100.0f * static_cast<float>(i), 0});
        b->gameObject()->AddComponent<LanguageMark>()->code = locales[i].code;
        // Copied by value into the listener, since i is gone by the time of a click. It is the
        // position in AvailableLocales, so the buttons must follow that list's order.
        int index = static_cast<int>(i);
        b->onClick.AddListener([index] {
            ClickSound();
            Localization::SelectLocale(index);
        });
    }
}

/// The lifetime statistics: the best score on top, then one row per total.
void StatisticsScreen(GameObject* screen) {
    TopBar(screen, "Statistics");
    GameObject* panel = Panel(screen, "StatisticsPanel", "ui/panel");
    Place(panel, {0.5f, 0}, {0.5f, 1}, {0.5f, 0.5f}, {720, -120}, {0, -46});
    // Sits on the screen and not on the panel; the texts it fills are handed to it below, one by
    // one.
    auto* ui = screen->AddComponent<StatisticsUIController>();
    // The caption is the template the screen fills with the best score.
    Text* best = Loc(panel, "BestScore", "Game", "Best score: {0}", 38, {640, 60}, {},
                     TextAnchor::MiddleCenter, kGold);
    best->outlineWidth = 3;
    best->outlineColor = kInk;
    Place(best->gameObject(), {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {640, 60}, {0, -16});
    ui->BestScore = best;
    // Describes one row: the name of the value's object, the caption's entry and the controller
    // member that receives the value text. The name and the entry may differ, as with "Shoots",
    // which is captioned by "Shots".
    struct RowDef {
        const char* name;
        const char* entry;
        Ref<Text> StatisticsUIController::*field;
    };
    // A further total needs one more line here and a matching member; the height of the rows
    // adapts by itself.
    const RowDef rows[] = {
        {"Kills", "Kills", &StatisticsUIController::Kills},
        {"Deaths", "Deaths", &StatisticsUIController::Deaths},
        {"Shoots", "Shots", &StatisticsUIController::Shoots},
        {"Hits", "Hits", &StatisticsUIController::Hits},
        {"Accuracy", "Accuracy", &StatisticsUIController::Accuracy},
        {"Headshots", "Headshots", &StatisticsUIController::Headshots},
        {"HeadshotsCombo", "Combos", &StatisticsUIController::HeadshotsCombo},
        {"Money", "Coins collected", &StatisticsUIController::Money},
    };
    // The rows share the room below the best score, however tall the screen is.
    GameObject* list = CreateUIObject("Rows", panel);
    auto* lrt = list->GetComponent<RectTransform>();
    lrt->anchorMin = {0, 0};
    lrt->anchorMax = {1, 1};
    lrt->SetOffsetMin({40, 20});
    // The best score ends 16 + 60 = 76 below the panel's top, so the rows begin 10 under it.
    lrt->SetOffsetMax({-40, -86});
    // With 8 rows each gets 0.125 of the list: the first spans 0.875 to 1 and the last 0 to 0.125.
    const float share = 1.0f / static_cast<float>(std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const float top = 1 - share * static_cast<float>(i);
        GameObject* row = CreateUIObject(std::string(rows[i].name) + "Row", list);
        auto* rrt = row->GetComponent<RectTransform>();
        rrt->anchorMin = {0, top - share};
        rrt->anchorMax = {1, top};
        rrt->SetOffsetMin({0, 0});
        rrt->SetOffsetMax({0, 0});
        if (i % 2 == 0) {
            // Every other row on a faint band, so a value is read on its caption's line.
            auto* band = row->AddComponent<UIImage>();
            band->color = kInk.WithAlpha(0.07f);
            band->raycastTarget = false;
        }
        Text* caption =
            Loc(row, "Caption", "Game", rows[i].entry, 28, {400, 44}, {}, TextAnchor::MiddleLeft, kInk);
        Place(caption->gameObject(), {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {400, 44}, {16, 0});
        Text* value = UI::MakeLabel(row, rows[i].name, "0", 30, {220, 44}, {}, TextAnchor::MiddleRight, kInk);
        value->raycastTarget = false;
        Place(value->gameObject(), {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {220, 44}, {-16, 0});
        // Stores the value text in whichever member the table names for this row.
        ui->*(rows[i].field) = value;
    }
}

void ShopScreen(Scene& s, GameObject* screen, GameObject* templates) {
    TopBar(screen, "Shop");
    GameObject* mage = ShopMage(s);
    // The mage is an object of the scene and not a child of the canvas, so hiding the screen would
    // not hide it. ActiveWith on the screen is given the mage as its target, and the mage starts
    // hidden like the screen itself.
    screen->AddComponent<ActiveWith>()->targets.emplace_back(mage);
    mage->SetActive(false);

    // Tabs: seven goods and the coins page.
    GameObject* tabs = CreateUIObject("Tabs", screen);
    Place(tabs, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {980, 58}, {0, -88});
    auto* group = tabs->AddComponent<ToggleGroup>();
    // Each name serves as the tab's caption entry and as part of its object name. The order is
    // tied to the indexes used in the bind calls and to toggles[7] below.
    const char* names[] = {"Staffs",       "Balls",      "Skills",     "Helmets",
                           "Breastplates", "Arm pieces", "Leg pieces", "Coins"};
    Toggle* toggles[8];
    for (int i = 0; i < 8; ++i) {
        // Eight tabs, 118 wide and 122 apart, run from x = -427 to 427. Together they take 972 of
        // the 980 available.
        UIImage* bg = UI::MakeImage(tabs, std::string("Tab_") + names[i], "ui/tab", {118, 54},
                                    {-427.0f + 122.0f * static_cast<float>(i), 0});
        if (bg->sprite().hasBorder()) bg->type = UIImage::Type::Sliced;
        auto* t = bg->gameObject()->AddComponent<Toggle>();
        t->targetGraphic = bg;
        UIImage* on = UI::MakeImage(bg->gameObject(), "Active", "ui/tab_active", {118, 54});
        on->GetComponent<RectTransform>()->Stretch();
        if (on->sprite().hasBorder()) on->type = UIImage::Type::Sliced;
        on->raycastTarget = false;
        t->graphic = on;
        Text* l = Loc(bg->gameObject(), "Text", "Game", names[i], 20, {112, 50});
        l->GetComponent<RectTransform>()->Stretch();
        l->outlineWidth = 2;
        l->outlineColor = kInk;
        t->SetGroup(group);
        toggles[i] = t;
    }
    // Set without notifying: the goods page is the one visible at first anyway, and no click sound
    // should play while building.
    toggles[0]->SetIsOnWithoutNotify(true);

    GameObject* goods = CreateUIObject("Goods", screen);
    goods->GetComponent<RectTransform>()->Stretch();
    // The insets keep clear of the neighbours: the equipment column ends at 12 + 250 = 262 on the
    // left, the information panel takes 300 + 12 = 312 on the right, and the tabs end 88 + 58 =
    // 146 below the top.
    auto* strip = Strip<ShopShowcase>(goods, "Strip", {268, 120}, {-322, -150});
    strip->staffItemPrefab = CardTemplate<ShopItemStaff>(templates, "StaffCard");
    strip->ballItemPrefab = CardTemplate<ShopItemBall>(templates, "BallCard");
    strip->skillItemPrefab = CardTemplate<ShopItemSkill>(templates, "SkillCard");
    // One armour card serves four tabs: helmets, breastplates, arm pieces and leg pieces.
    strip->armorItemPrefab = CardTemplate<ShopItemArmor>(templates, "ArmorCard");
    InfoPanel(goods);

    GameObject* coinsPage = CreateUIObject("CoinsPage", screen);
    coinsPage->GetComponent<RectTransform>()->Stretch();
    auto* coins = Strip<ShopShowcaseCoins>(coinsPage, "CoinsStrip", {268, 120}, {-322, -150});
    coins->coinsItemPrefab = CoinsCardTemplate(templates);
    Loc(coinsPage, "Hint", "Game", "Watch a video for {0} coins", 26, {600, 40}, {0, 0},
        TextAnchor::MiddleCenter, Color::White(), {std::to_string(ShopItemCoins::kVideoReward)});
    // Moves the hint from the centre, where Loc put it, to 70 above the bottom edge. It is found
    // by the name given in the line before.
    Place(coinsPage->transform().Find("Hint")->gameObject(), {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {600, 40},
          {0, 70});
    coinsPage->SetActive(false);

    Ref<ShopShowcase> sc(strip);
    Ref<GameObject> goodsRef(goods), coinsRef(coinsPage);
    // Links a tab to the showcase method that fills the strip. Changing tabs notifies the one
    // going off as well, and that call returns at once. The goods page is switched on before the
    // method runs, so coming back from the coins page works.
    auto bind = [&](int i, void (ShopShowcase::*show)(Toggle*)) {
        Toggle* t = toggles[i];
        t->onValueChanged.AddListener([sc, goodsRef, coinsRef, show, t](bool on) {
            if (!on) return;
            ClickSound();
            if (coinsRef) coinsRef->SetActive(false);
            if (goodsRef) goodsRef->SetActive(true);
            if (sc) ((*sc).*show)(t);
        });
    };
    bind(0, &ShopShowcase::ShowStaffs);
    bind(1, &ShopShowcase::ShowBalls);
    bind(2, &ShopShowcase::ShowSkills);
    bind(3, &ShopShowcase::ShowHelmets);
    bind(4, &ShopShowcase::ShowBreastplates);
    bind(5, &ShopShowcase::ShowArms);
    bind(6, &ShopShowcase::ShowLegs);
    // The coins tab only swaps the two pages; it does not touch the goods strip, whose content
    // remains.
    toggles[7]->onValueChanged.AddListener([goodsRef, coinsRef](bool on) {
        if (!on) return;
        ClickSound();
        if (goodsRef) goodsRef->SetActive(false);
        if (coinsRef) coinsRef->SetActive(true);
    });
    // A second failed purchase within a few seconds brings the coins page.
    Ref<Toggle> coinsTab(toggles[7]);
    screen->AddComponent<CoinsPageOpener>()->coinsTab = coinsTab;

    // Attached to the screen and not to the goods page, so the equipped items stay in view on the
    // coins page too.
    EquipmentColumn(screen);
}

}  // namespace

// Builds every screen once and leaves only home visible; from then on the navigator opens and
// closes them. The shop hooks are installed before any shop widget is made.
void BuildMainMenu(Scene& s) {
    InstallShopHooks();
    GameObject* canvas = AddCanvas(s, "MenuCanvas", 0);
    // A common parent for the card patterns. It is hidden at the end, so they stay out of sight
    // even if one of them were active.
    GameObject* templates = CreateUIObject("CardTemplates", canvas);
    auto* nav = canvas->AddComponent<MenuNavigator>();

    // ---- home
    GameObject* home = CreateUIObject("Home", canvas);
    home->GetComponent<RectTransform>()->Stretch();
    nav->home = home;
    GameObject* title = CreateUIObject("Title", home);
    auto* rt = title->GetComponent<RectTransform>();
    rt->SetAnchor({0.5f, 0.7f});
    rt->sizeDelta = {760, 250};
    auto* img = title->AddComponent<UIImage>("screens/title");
    img->preserveAspect = true;
    img->raycastTarget = false;
    AddMoneyIcon(home, {1, 1}, {-20, -44});

    Button* play = LocButton(home, "PlayButton", "ui/button_green", {300, 110}, {0, -60}, "Play", 44);
    // The flag is the only difference between the two ways to play: true for normal play, false
    // for play without charging.
    play->onClick.AddListener([] { UIButtons::LoadGameScene(true); });
    Button* quick = LocButton(home, "PlayNoChargeButton", "ui/button_orange", {300, 60}, {0, -155},
                              "Play without charging", 22);
    quick->onClick.AddListener([] { UIButtons::LoadGameScene(false); });
    Button* shop = LocButton(home, "ShopButton", "ui/button_orange", {230, 84}, {-280, -60}, "Shop", 34);
    Button* settings = LocButton(home, "SettingsButton", "ui/button", {230, 84}, {280, -60}, "Settings", 34);
    Button* stats =
        LocButton(home, "StatisticsButton", "ui/button", {230, 60}, {280, -155}, "Statistics", 26);
    Button* test = UI::MakeButton(home, "TestButton", "ui/button", {200, 60}, {0, -235}, "Test", 26);
    test->onClick.AddListener([] { ScenesLoadManager::LoadScene("TestScene", true); });

    // ---- shop and settings screens
    GameObject* shopScreen = CreateUIObject("ShopScreen", canvas);
    shopScreen->GetComponent<RectTransform>()->Stretch();
    ShopScreen(s, shopScreen, templates);
    GameObject* settingsScreen = CreateUIObject("SettingsScreen", canvas);
    settingsScreen->GetComponent<RectTransform>()->Stretch();
    SettingsScreen(settingsScreen);
    GameObject* statsScreen = CreateUIObject("StatisticsScreen", canvas);
    statsScreen->GetComponent<RectTransform>()->Stretch();
    StatisticsScreen(statsScreen);
    // Made after all the screens, so the dialog is the last child of the canvas and lies above the
    // shop it is used from.
    GameObject* chooser = SkillChooser(canvas, nav);
    (void)chooser;

    Ref<MenuNavigator> n(nav);
    Ref<GameObject> shopRef(shopScreen), settingsRef(settingsScreen);
    // The listeners hold Refs. The navigator is tested before use, and opening goes through it so
    // that it knows which screen is open when Back is pressed.
    shop->onClick.AddListener([n, shopRef] {
        ClickSound();
        if (n) n->Open(shopRef.get());
    });
    settings->onClick.AddListener([n, settingsRef] {
        ClickSound();
        if (n) n->Open(settingsRef.get());
    });
    Ref<GameObject> statsRef(statsScreen);
    stats->onClick.AddListener([n, statsRef] {
        ClickSound();
        if (n) n->Open(statsRef.get());
    });
    // The screens are hidden only now, after they have been filled and wired. Home is left active
    // as the starting screen.
    templates->SetActive(false);
    statsScreen->SetActive(false);
    shopScreen->SetActive(false);
    settingsScreen->SetActive(false);
    // Added last, when all the texts of the menu exist.
    s.CreateObject("FindAllText")->AddComponent<FindAllText>();
}

}  // namespace qm::game
