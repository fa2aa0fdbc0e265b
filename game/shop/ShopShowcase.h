#pragma once
// The shop's strip of cards, three to the visible width, one category at a time; it
// pages by the arrows and snaps to whole cards after a drag.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/player/CatalogueItems.h"

namespace qm {

class Toggle;
class RectTransform;
class ScrollRect;

class ShopShowcase : public Component {
public:
    QM_COMPONENT(ShopShowcase)
    enum class CurrentView : int {
        STAFFS = 0,
        BALLS = 1,
        SKILLS = 2,
        HELMETS = 3,
        BODY = 4,
        ARMS = 5,
        LEGS = 6
    };
    static constexpr float kCardsPerPage = 3;

    Ref<GameObject> staffItemPrefab, ballItemPrefab, skillItemPrefab, armorItemPrefab;
    /// The paging arrows; hidden when every card fits the window.
    Ref<GameObject> leftArrow, rightArrow;
    std::vector<Ref<GameObject>> _currentItems;
    float _itemWidth = 0;
    float itemCount = 0;
    Ref<RectTransform> _rt;
    Ref<ScrollRect> _scroll;
    float _scrollDestination = 0;
    bool isScrolling = false;

    CurrentView currentView() const { return currentView_; }
    /// Whether a view has been filled yet.
    bool hasView() const { return viewShown_; }

    void ShowStaffs(Toggle* toggle = nullptr);
    void ShowBalls(Toggle* toggle);
    void ShowSkills(Toggle* toggle);
    void ShowHelmets(Toggle* toggle);
    void ShowBreastplates(Toggle* toggle);
    void ShowArms(Toggle* toggle);
    void ShowLegs(Toggle* toggle);
    void ShowArmor(ArmorSetType type);
    void Reset();
    void ScrollLeft();
    void ScrollRight();

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnBeginDrag();
    void OnEndDrag();

    /// Destination change of one arrow press with n cards; 0 when they all fit (n <= 3).
    static float PageStep(float n);
    /// Where a drag ending at position `pos` snaps with n cards: the nearest whole card,
    /// halves to the even one; 0 when they all fit.
    static float SnapDestination(float pos, float n);

protected:
    /// Starts a view: empties the strip and sizes it for `count` cards.
    void Begin(CurrentView view, float count);
    /// Sizes the content for the current item count and shows or hides the arrows.
    void Resize();
    /// Copies a card template under the content area (active, not yet initialised).
    GameObject* AddCard(GameObject* prefab);
    bool Skip(CurrentView view, Toggle* toggle) const;
    RectTransform* Rect();
    ScrollRect* Scroll();
    float ItemWidth();

    CurrentView currentView_ = CurrentView::STAFFS;
    bool viewShown_ = false;
    int beginConn_ = 0, endConn_ = 0;
};

/// The coins page: the rewarded-video offer.
class ShopShowcaseCoins : public ShopShowcase {
public:
    QM_COMPONENT(ShopShowcaseCoins)
    Ref<GameObject> coinsItemPrefab;
    void Start() override;
    void ShowCoins();
};

}  // namespace qm
