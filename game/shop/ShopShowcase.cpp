/*
 * Fills a strip with cards built from catalogue rows and scrolls it by pages or drags. Each Show
 * method first asks Skip, then lets Begin clear and size the strip, and adds one card per row,
 * giving it its ID before Init looks the row up. Arrows and finished drags only set
 * _scrollDestination, a position from 0 to 1; Update eases the scroll rect towards it and holds
 * still during a drag. Sizes, arrows and paging all depend on itemCount, so it has to be right
 * before Resize runs.
 */
#include "game/shop/ShopShowcase.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "game/core/EventManager.h"
#include "game/core/GameEvents.h"
#include "game/player/OwnershipManagers.h"
#include "game/shop/ShopItem.h"

namespace qm {

float ShopShowcase::PageStep(float n) {
    // Three cards or fewer fit the window: there is nothing to page through.
    if (n <= kCardsPerPage) return 0;
    // Position 1 means that n - 3 cards have gone past the left edge, so a page of three is 3 / (n
    // - 3). With 7 cards that is 0.75: the first press goes to 0.75 and the second is clamped to
    // 1.
    return kCardsPerPage / (n - kCardsPerPage);
}

float ShopShowcase::SnapDestination(float pos, float n) {
    // Also keeps the span below from being 0, by which the index is divided.
    if (n <= kCardsPerPage) return 0;
    float span = n - kCardsPerPage;
    // With 7 cards the span is 4. A drag ending at 0.6 gives 2.4, so card 2 and position 0.5. One
    // pulled past the end to 1.2 gives 4.8, then 5 / 4, which the clamp brings back to 1.
    float index = std::nearbyint(pos * span);  // the default rounding mode sends halves to even
    return std::clamp(index / span, 0.0f, 1.0f);
}

RectTransform* ShopShowcase::Rect() {
    if (!_rt) _rt = GetComponent<RectTransform>();
    return _rt.get();
}

ScrollRect* ShopShowcase::Scroll() {
    if (!_scroll) _scroll = GetComponentInParent<ScrollRect>();
    return _scroll.get();
}

float ShopShowcase::ItemWidth() {
    // A third of the parent's width, so 900 gives 300. It is kept once positive; a width of 0 is
    // not, so a call made before the parent has its size is tried again later.
    if (_itemWidth <= 0) {
        RectTransform* rt = Rect();
        RectTransform* window = rt ? rt->parentRect() : nullptr;
        if (window) _itemWidth = window->rect().w / kCardsPerPage;
    }
    return _itemWidth;
}

bool ShopShowcase::Skip(CurrentView view, Toggle* toggle) const {
    // A toggle that has just been switched off must not fill the strip; only the one now on may.
    // The second test spares a rebuild of the view already shown.
    if (toggle && !toggle->isOn()) return true;
    return viewShown_ && currentView_ == view;
}

void ShopShowcase::Reset() {
    for (auto& card : _currentItems)
        if (card) Destroy(card.get());
    // The item info may belong to a card just destroyed, so it is hidden along with them.
    EventManager::SendEvent(Events::HideItemInfo);
    _currentItems.clear();
    _scrollDestination = 0;
    // Position and destination go to 0 together. If only the destination did, Update would slide
    // the new strip in from the old position.
    if (ScrollRect* s = Scroll()) s->SetHorizontalNormalizedPosition(0);
}

void ShopShowcase::Begin(CurrentView view, float count) {
    // Reset comes first, while the old cards are still listed, and Resize last, since it reads the
    // new itemCount.
    Reset();
    currentView_ = view;
    viewShown_ = true;
    itemCount = count;
    Resize();
}

void ShopShowcase::Resize() {
    if (RectTransform* rt = Rect())
        rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, ItemWidth() * itemCount);
    bool pages = PageStep(itemCount) > 0;
    if (leftArrow) leftArrow->SetActive(pages);
    if (rightArrow) rightArrow->SetActive(pages);
}

GameObject* ShopShowcase::AddCard(GameObject* prefab) {
    if (!prefab) return nullptr;
    GameObject* card = Instantiate(*prefab, &transform());
    card->SetActive(true);
    if (auto* rt = card->GetComponent<RectTransform>()) {
        float w = ItemWidth();
        rt->SetAnchors({0, 0.5f}, {0, 0.5f});
        // The index is the number of cards already listed, so this must run before the card is
        // added below. At a width of 300 the first card sits at 150 and the second at 450, the
        // middle of their slots.
        rt->SetAnchoredPosition({w * (static_cast<float>(_currentItems.size()) + 0.5f), 0});
    }
    _currentItems.emplace_back(card);
    return card;
}

void ShopShowcase::ShowStaffs(Toggle* toggle) {
    // With no toggle (the first fill) it always runs.
    if (toggle && Skip(CurrentView::STAFFS, toggle)) return;
    auto staffs = StaffsManager::GetAllStaffs();
    Begin(CurrentView::STAFFS, static_cast<float>(staffs.size()));
    for (StaffItem* s : staffs) {
        GameObject* card = AddCard(staffItemPrefab.get());
        auto* item = card ? card->GetComponent<ShopItemStaff>() : nullptr;
        // A card without the expected component stays in the strip uninitialised and keeps its
        // place.
        if (!item) continue;
        item->StaffID = s->ID;
        item->Prefab = card;
        item->Init();
    }
}

void ShopShowcase::ShowBalls(Toggle* toggle) {
    if (Skip(CurrentView::BALLS, toggle)) return;
    auto& balls = ProjectilesManager::GetAllMagicBalls();
    Begin(CurrentView::BALLS, static_cast<float>(balls.size()));
    for (ProjectileItem& b : balls) {
        GameObject* card = AddCard(ballItemPrefab.get());
        auto* item = card ? card->GetComponent<ShopItemBall>() : nullptr;
        if (!item) continue;
        item->BallID = b.ID;
        item->Prefab = card;
        item->Init();
    }
}

void ShopShowcase::ShowSkills(Toggle* toggle) {
    if (Skip(CurrentView::SKILLS, toggle)) return;
    auto& skills = SkillsManager::GetAllSkills();
    Begin(CurrentView::SKILLS, static_cast<float>(skills.size()));
    for (SkillInfo& k : skills) {
        GameObject* card = AddCard(skillItemPrefab.get());
        auto* item = card ? card->GetComponent<ShopItemSkill>() : nullptr;
        if (!item) continue;
        item->SkillID = k.ID;
        item->Prefab = card;
        item->Init();
    }
}

void ShopShowcase::ShowHelmets(Toggle* toggle) {
    if (Skip(CurrentView::HELMETS, toggle)) return;
    auto& helmets = ArmorManager::HelmetsList();
    Begin(CurrentView::HELMETS, static_cast<float>(helmets.size()));
    for (Helmet& h : helmets) {
        GameObject* card = AddCard(armorItemPrefab.get());
        auto* item = card ? card->GetComponent<ShopItemArmor>() : nullptr;
        if (!item) continue;
        item->armorType = ArmorSetType::HEAD;
        item->ID = h.ID;
        item->Prefab = card;
        item->Init();
    }
}

void ShopShowcase::ShowBreastplates(Toggle* toggle) {
    if (Skip(CurrentView::BODY, toggle)) return;
    // ShowArmor has no Skip test of its own and rebuilds on each call, so the check belongs to the
    // callers.
    ShowArmor(ArmorSetType::BODY);
}

void ShopShowcase::ShowArms(Toggle* toggle) {
    if (Skip(CurrentView::ARMS, toggle)) return;
    ShowArmor(ArmorSetType::ARMS);
}

void ShopShowcase::ShowLegs(Toggle* toggle) {
    if (Skip(CurrentView::LEGS, toggle)) return;
    ShowArmor(ArmorSetType::LEGS);
}

void ShopShowcase::ShowArmor(ArmorSetType type) {
    CurrentView view = type == ArmorSetType::BODY   ? CurrentView::BODY
                       : type == ArmorSetType::ARMS ? CurrentView::ARMS
                                                    : CurrentView::LEGS;
    auto& sets = ArmorManager::ArmorsList();
    Begin(view, static_cast<float>(sets.size()));
    for (ArmorSet& set : sets) {
        if (!set.Piece(type)) {
            // Begin sized the strip for all sets. With 6 sets, 2 of them lacking the piece, the
            // count falls to 4, and the Resize after the loop corrects the width and the arrows.
            // The cards leave no gap, as AddCard places them by the cards already added.
            itemCount -= 1;  // a set without this piece gets no card
            continue;
        }
        GameObject* card = AddCard(armorItemPrefab.get());
        auto* item = card ? card->GetComponent<ShopItemArmor>() : nullptr;
        if (!item) continue;
        item->armorType = type;
        item->ID = set.ID;
        item->Prefab = card;
        item->Init();
    }
    Resize();
}

void ShopShowcase::ScrollRight() {
    // Clamped, so the last press may move less than a page: with 10 cards the stops are about
    // 0.43, 0.86 and 1.
    _scrollDestination = std::clamp(_scrollDestination + PageStep(itemCount), 0.0f, 1.0f);
}

void ShopShowcase::ScrollLeft() {
    _scrollDestination = std::clamp(_scrollDestination - PageStep(itemCount), 0.0f, 1.0f);
}

void ShopShowcase::Start() { ShowStaffs(nullptr); }

void ShopShowcase::OnEnable() {
    ScrollRect* s = Scroll();
    if (!s) return;
    Ref<ShopShowcase> self(this);
    beginConn_ = s->onBeginDrag.AddListener([self] {
        if (self) self->OnBeginDrag();
    });
    endConn_ = s->onEndDrag.AddListener([self] {
        if (self) self->OnEndDrag();
    });
}

void ShopShowcase::OnDisable() {
    // Uses the stored scroll rect without a new lookup, so the listeners are taken off the one
    // they were added to.
    if (ScrollRect* s = _scroll.get()) {
        if (beginConn_) s->onBeginDrag.RemoveListener(beginConn_);
        if (endConn_) s->onEndDrag.RemoveListener(endConn_);
    }
    beginConn_ = endConn_ = 0;
}

void ShopShowcase::Update() {
    ScrollRect* s = _scroll.get();
    if (isScrolling || !s || itemCount <= kCardsPerPage) return;
    // The share of the remaining way covered in this frame: elasticity 0.1 and a 0.02 s frame give
    // 0.2. The clamp makes a long frame land on the destination instead of passing it.
    float k = std::clamp(s->elasticity * 100.0f * Time::deltaTime(), 0.0f, 1.0f);
    float pos = s->horizontalNormalizedPosition();
    s->SetHorizontalNormalizedPosition(Lerp(pos, _scrollDestination, k));
}

void ShopShowcase::OnBeginDrag() { isScrolling = true; }

void ShopShowcase::OnEndDrag() {
    if (ScrollRect* s = Scroll()) {
        _scrollDestination = SnapDestination(s->horizontalNormalizedPosition(), itemCount);
        // Leftover drag speed would work against the easing in Update.
        s->StopMovement();
    }
    isScrolling = false;
}

void ShopShowcaseCoins::Start() { ShowCoins(); }

void ShopShowcaseCoins::ShowCoins() {
    // Begin isn't used, as coins have no CurrentView value. One item also means that Resize hides
    // the arrows.
    Reset();
    itemCount = 1;
    viewShown_ = true;
    Resize();
    GameObject* card = AddCard(coinsItemPrefab.get());
    if (auto* item = card ? card->GetComponent<ShopItemCoins>() : nullptr) {
        item->offerIndex = 0;
        item->Prefab = card;
        item->Init();
    }
}

}  // namespace qm
