#include "game/progress/GameOver.h"

#include <random>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/core/EventManager.h"
#include "game/core/GameEvents.h"
#include "game/core/ScenesLoader.h"
#include "game/platform/Interstitial.h"
#include "game/player/PlayerManager.h"
#include "game/presentation/SoundsManager.h"
#include "game/progress/StatisticsManager.h"

namespace qm {

bool GameOverWindowController::continuePending = false;
bool ButtonContinueGame::dieBefore = false;

int CoinVideoReward(int c) { return c < 20 ? c + 20 : 2 * c; }

int ContinuePrice(int c) { return c <= 20 ? 20 : static_cast<int>(static_cast<float>(c) * 1.5f); }

ContinueOffer OfferContinue(int c, int m) {
    ContinueOffer o;
    if (c <= 9) return o;  // no paid continue below 10 battle coins
    o.price = ContinuePrice(c);
    // Shown when the coin video could make it affordable; payable when it is now.
    o.shown = m + 2 * c >= o.price;
    o.interactable = o.shown && c + m >= o.price;
    return o;
}

ContinuePayment PayContinue(int c, int m, int p) {
    if (c < p) return {0, m + c - p};
    return {c - p, m};
}

namespace {
void LoadBattle() {
    SoundsManager::PlaySound("ButtonPlayClick");
    if (Tolm_ScenesLoader* loader = Tolm_ScenesLoader::Instance.get())
        loader->Load_Scene("GameScene", true);
    else
        Engine::Current().LoadScene("GameScene");
}

void SetLabel(const Ref<Text>& t, std::string s) {
    if (t) t->SetText(std::move(s));
}
}  // namespace

void GameOverWindowController::AddClickHandlers() {
    // Each once: a handler added on every activation would pay once per activation.
    Ref<GameOverWindowController> self(this);
    Button* coinButton = RewardInfo ? RewardInfo->GetComponentInChildren<Button>(true) : nullptr;
    if (coinButton && !coinHooked_) {
        coinHooked_ = true;
        coinButton->onClick.AddListener([self] {
            if (self) self->WatchVideos();
        });
    }
    Button* continueButton = RewardContinueGame ? RewardContinueGame->GetComponent<Button>() : nullptr;
    if (continueButton && !continueHooked_) {
        continueHooked_ = true;
        continueButton->onClick.AddListener([self] {
            if (self) self->WatchVideosContinue();
        });
    }
}

void GameOverWindowController::Start() { AddClickHandlers(); }

void GameOverWindowController::OnEnable() {
    AddClickHandlers();
    EventManager::StartListening(Events::PlayerDead, this, &GameOverWindowController::UpdateInfo);
}

void GameOverWindowController::OnDisable() {
    EventManager::StopListening(Events::PlayerDead, this, &GameOverWindowController::UpdateInfo);
    if (readyHook_) Interstitial::onRewardedVideoReady.Disconnect(readyHook_);
    readyHook_ = 0;
    if (figuresHook_) StatisticsManager::onChanged.Disconnect(figuresHook_);
    figuresHook_ = 0;
}

void GameOverWindowController::UpdateInfo() {
    if (Interstitial::isRewardedVideoReady()) {
        ShowRewardButton();
    } else if (!readyHook_) {
        Ref<GameOverWindowController> self(this);
        readyHook_ = Interstitial::onRewardedVideoReady.Connect([self] {
            if (self) self->ShowRewardButton();
        });
    }
    bool ready = Interstitial::isRewardedVideoReady();
    // With an advert layer, its present state decides (the facade's flag never falls back).
    if (Interstitial::Provider()) ready = Interstitial::Stat_RewardIsLoaded();
    if (RewardInfo) RewardInfo->SetActive(ready);
    if (RewardContinueGame) RewardContinueGame->SetActive(ready);
    ShowFigures();
    // A ball still in flight or a fire still burning may kill after the mage has fallen: the
    // window keeps up with the score and coins the battle will be left with.
    if (!figuresHook_) {
        Ref<GameOverWindowController> self(this);
        figuresHook_ = StatisticsManager::onChanged.Connect([self] {
            if (self) self->ShowFigures();
        });
    }
}

void GameOverWindowController::ShowFigures() {
    using S = StatisticsManager;
    SetLabel(Headshots, std::to_string(S::HeadshotsLastLevel));
    SetLabel(Combos, std::to_string(S::HeadshotsComboLastLevel));
    SetLabel(Shoots, GeneralNumber(S::BallShootedLastLevel));
    SetLabel(Accuracy, GeneralNumber(S::AccuracyLastLevel()) + "%");
    SetLabel(Killed, std::to_string(S::EnemyKilledLastLevel));
    SetLabel(Coins, std::to_string(S::CoinsCollectedLastLevel));
    reward_ = CoinVideoReward(S::CoinsCollectedLastLevel);
    SetLabel(CoinsAds, std::to_string(reward_));
}

void GameOverWindowController::ShowRewardButton() {
    if (readyHook_) Interstitial::onRewardedVideoReady.Disconnect(readyHook_);
    readyHook_ = 0;
    if (RewardInfo) RewardInfo->SetActive(true);
    if (RewardContinueGame) RewardContinueGame->SetActive(true);
}

Button* GameOverWindowController::FoundButton::In(GameObject& on, bool below) {
    Button* b = button.get();
    const bool still =
        b && under == &on && (below ? b->transform().IsChildOf(on.transform()) : b->gameObject() == &on);
    if (!still) {
        button = below ? on.GetComponentInChildren<Button>(true) : on.GetComponent<Button>();
        under = &on;
    }
    return button.get();
}

namespace {
// Repainted only on a change: a live button repaints itself after every Update, and a hidden
// one's look follows from the flag alone.
void KeepInteractable(Button& b, bool on) {
    if (b.interactable != on) b.SetInteractable(on);
}
}  // namespace

void GameOverWindowController::Update() {
    // The video offers answer only while a video can actually be shown.
    bool loaded = Interstitial::Stat_RewardIsLoaded();
    if (RewardContinueGame)
        if (Button* b = continueButton_.In(*RewardContinueGame, false))
            KeepInteractable(*b, loaded && !continued_);
    if (RewardInfo)
        if (Button* b = rewardButton_.In(*RewardInfo, true)) KeepInteractable(*b, loaded);
}

void GameOverWindowController::WatchVideos() {
    Ref<GameOverWindowController> self(this);
    Interstitial::ShowRewardedVideo();
    Interstitial::OnRewardedVideoRewarded([self] {
        if (self) self->GiveReward();
    });
}

void GameOverWindowController::WatchVideosContinue() {
    if (continued_) return;
    Ref<GameOverWindowController> self(this);
    Interstitial::ShowRewardedVideo();
    Interstitial::OnRewardedVideoRewarded([self] {
        if (self) self->GiveRewardContinue();
    });
}

void GameOverWindowController::GiveReward() {
    if (RewardInfo) RewardInfo->SetActive(false);
    // The reward replaces the battle's coins; they reach Money when the battle is left.
    StatisticsManager::SetBattleCoins(reward_);
    SetLabel(Coins, std::to_string(StatisticsManager::CoinsCollectedLastLevel));
    SoundsManager::PlaySound("CoinsReward", 1);
}

void GameOverWindowController::GiveRewardContinue() {
    if (continued_) return;
    continued_ = true;
    if (RewardContinueGame) RewardContinueGame->SetActive(false);
    ButtonContinueGame::dieBefore = true;
    continuePending = true;
    LoadBattle();
}

void ButtonContinueGame::Awake() {
    if (dieBefore) {
        dieBefore = false;
        Destroy(gameObject());  // no paid continue in the battle after a continue
        return;
    }
    _tf = gameObject()->GetComponentInChildren<Text>(true);
    _btn = gameObject()->GetComponentInChildren<Button>(true);
    if (_btn) {
        Ref<ButtonContinueGame> self(this);
        _btn->onClick.AddListener([self] {
            if (self) self->ContinueGame();
        });
    }
}

void ButtonContinueGame::OnEnable() {
    EventManager::StartListening(Events::PlayerDead, this, &ButtonContinueGame::CalculateContinuePrice);
}

void ButtonContinueGame::OnDisable() {
    EventManager::StopListening(Events::PlayerDead, this, &ButtonContinueGame::CalculateContinuePrice);
}

void ButtonContinueGame::CalculateContinuePrice() {
    ContinueOffer o = OfferContinue(StatisticsManager::CoinsCollectedLastLevel, PlayerManager::Items.Money());
    if (!o.shown) {
        Destroy(gameObject());
        return;
    }
    _price = o.price;
    if (_tf) _tf->SetText(std::string("-").append(std::to_string(_price)));
}

void ButtonContinueGame::Update() {
    if (!_btn || _price <= 0) return;
    int c = StatisticsManager::CoinsCollectedLastLevel, m = PlayerManager::Items.Money();
    _btn->SetInteractable(!paid_ && c + m >= _price);
}

void ButtonContinueGame::ContinueGame() {
    int c = StatisticsManager::CoinsCollectedLastLevel, m = PlayerManager::Items.Money();
    // A second tap before the load, or a tap the price has outgrown, must not pay.
    if (paid_ || _price <= 0 || c + m < _price) return;
    paid_ = true;
    dieBefore = true;
    GameOverWindowController::continuePending = true;
    ContinuePayment pay = PayContinue(c, m, _price);
    if (pay.money != m) PlayerManager::Items.SetMoney(pay.money);
    StatisticsManager::SetBattleCoins(pay.battleCoins);
    LoadBattle();
}

void GameOverSkullImage::Start() {
    if (!image) image = gameObject()->GetComponent<UIImage>();
    if (!image || Sprites.empty()) return;
    // A picture is decoration: its own stream, so it never shifts the battle's random numbers.
    static std::mt19937 pick(Engine::Current().config().seed ^ 0x5c011u);
    image->SetSprite(Sprites[Random::Index(pick, Sprites.size())]);
}

}  // namespace qm
