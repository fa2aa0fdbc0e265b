#pragma once
// The results window that opens when the mage dies: the battle's figures, coins for a
// rewarded video, and one continue paid with coins or with a video.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace qm {

class Text;
class Button;
class UIImage;
class GameObject;
class EventParam;

/// The coins a rewarded video grants in place of the battle's `battleCoins`.
int CoinVideoReward(int battleCoins);
/// What the paid continue costs after a battle of `battleCoins` coins.
int ContinuePrice(int battleCoins);

/// The paid continue as the window offers it.
struct ContinueOffer {
    bool shown = false;         ///< the button exists at all
    int price = 0;              ///< coins it costs
    bool interactable = false;  ///< the player can pay it now
};
/// With `battleCoins` of this battle and `money` saved.
ContinueOffer OfferContinue(int battleCoins, int money);

/// Coins left after paying a continue: the battle's coins go first, then the money.
struct ContinuePayment {
    int battleCoins = 0;
    int money = 0;
};
ContinuePayment PayContinue(int battleCoins, int money, int price);

class GameOverWindowController : public Component {
public:
    QM_COMPONENT(GameOverWindowController)
    Ref<Text> Headshots, Combos, Shoots, Accuracy, Killed, Coins, CoinsAds;
    /// The coin-video offer, with its button among its children.
    Ref<GameObject> RewardInfo;
    /// The video-continue offer, a button on the object itself.
    Ref<GameObject> RewardContinueGame;

    /// Set by either continue until the next battle scene takes it to carry the battle on.
    static bool continuePending;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    void UpdateInfo();
    void ShowRewardButton();
    void WatchVideos();
    void WatchVideosContinue();
    void GiveReward();
    void GiveRewardContinue();
    int reward() const { return reward_; }

    static void ResetStatics() { continuePending = false; }

private:
    void AddClickHandlers();
    /// The battle's figures and the coin video's amount, from the counters as they are now.
    void ShowFigures();
    int reward_ = 0;
    bool coinHooked_ = false, continueHooked_ = false;
    int readyHook_ = 0, figuresHook_ = 0;
    bool continued_ = false;
    // The video buttons, looked up once per object rather than every frame; a copied window
    // finds its own.
    struct FoundButton {
        FoundButton() = default;
        FoundButton(const FoundButton&) {}
        FoundButton& operator=(const FoundButton&) { return *this; }
        /// The first button on `on` (or, with `below`, in its tree), as the last look found it.
        Button* In(GameObject& on, bool below);
        Ref<Button> button;
        const GameObject* under = nullptr;
    };
    FoundButton continueButton_, rewardButton_;
};

class ButtonContinueGame : public Component {
public:
    QM_COMPONENT(ButtonContinueGame)
    /// A continue was just taken: the next battle scene offers no paid continue.
    static bool dieBefore;

    Ref<Text> _tf;
    Ref<Button> _btn;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    void CalculateContinuePrice();
    void ContinueGame();
    int price() const { return _price; }

    static void ResetStatics() { dieBefore = false; }

private:
    int _price = 0;
    bool paid_ = false;
};

/// A decoration of the window: one of its pictures, chosen at random.
class GameOverSkullImage : public Component {
public:
    QM_COMPONENT(GameOverSkullImage)
    std::vector<std::string> Sprites;
    Ref<UIImage> image;
    void Start() override;
};

}  // namespace qm
