// The results window: the coin video, the paid continue and its price, the video continue.
#include "game/progress/GameOver.h"

#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiTestDriver.h"
#include "game/platform/DesktopRewardedVideo.h"
#include "tests/game/progress/ProgressFixture.h"

namespace qm::test {
namespace {

using S = StatisticsManager;

/// A window like the battle's: the two video offers and the paid-continue button.
class GameOverTest : public ProgressTest {
protected:
    void SetUp() override {
        ProgressTest::SetUp();
        // The continue flags are class-wide and outlive a window, so they are cleared before and
        // after each test; a leftover dieBefore would make the next paid-continue button remove
        // itself.
        ButtonContinueGame::ResetStatics();
        GameOverWindowController::ResetStatics();
        engine.System<EventSystem>();
        // This GameScene holds nothing but NewBattle, so finding that object shows that a continue
        // really loaded the scene.
        engine.RegisterScene("GameScene", [](Scene& s) { s.CreateObject("NewBattle"); });
    }
    void TearDown() override {
        ButtonContinueGame::ResetStatics();
        GameOverWindowController::ResetStatics();
        ProgressTest::TearDown();
    }
    void BuildWindow() {
        GameObject* canvas = CreateCanvas("Canvas", 0);
        window = UI::Element(canvas, "Window", {1000, 500})->AddComponent<GameOverWindowController>();
        // The coin video's button sits inside RewardInfo, so hiding the info takes the button with
        // it. The video continue hangs directly on the window and is shown or hidden on its own.
        GameObject* info = UI::Element(window->gameObject(), "RewardInfo", {300, 80}, {-300, -150});
        UI::MakeButton(info, "CoinVideo", "", {300, 80});
        window->RewardInfo = info;
        window->RewardContinueGame =
            UI::MakeButton(window->gameObject(), "VideoContinue", "", {300, 80}, {0, -150})->gameObject();
        window->Coins = UI::MakeLabel(window->gameObject(), "Coins", "", 20, {100, 40}, {0, 100});
        window->CoinsAds = UI::MakeLabel(window->gameObject(), "CoinsAds", "", 20, {100, 40}, {0, 50});
        paid = UI::MakeButton(window->gameObject(), "PaidContinue", "", {300, 80}, {300, -150}, "price")
                   ->gameObject()
                   ->AddComponent<ButtonContinueGame>();
        // The new components need a frame before a death is sent. It is also the frame in which a
        // paid-continue button that follows a continue removes itself.
        engine.Frame();
    }
    // Call it before BuildWindow. The video is ready after 0.1 s, hence the Run(0.2) in the tests,
    // and then takes `watch` seconds to play through.
    DesktopRewardedVideo& Video(float watch = 2) {
        DesktopVideoSettings s;
        s.LoadSeconds = 0.1f;
        s.WatchSeconds = watch;
        return InstallDesktopRewardedVideo(s);
    }
    // Both balances are set before the event, because the death is what makes the window work out
    // its offers. The coins are written directly, so no kills are counted for them.
    void Die(int battleCoins, int money) {
        PlayerManager::Items.SetMoney(money);
        S::CoinsCollectedLastLevel = battleCoins;
        Send(Events::PlayerDead);
    }
    void Run(double seconds) {
        // Counts unscaled time, so the wait ends even with the game clock stopped. The small
        // tolerance keeps rounding in the summed frame steps from adding a frame.
        double end = engine.unscaledTime() + seconds;
        while (engine.unscaledTime() < end - 1e-9) engine.Frame();
    }
    bool Alive(const Ref<GameObject>& go) const { return go && go->activeInHierarchy(); }

    GameOverWindowController* window = nullptr;
    // A raw pointer, so a test in which the button may be removed takes a Ref to its object first
    // and checks that instead.
    ButtonContinueGame* paid = nullptr;
    UiTestDriver ui{engine};
};

TEST(ContinuePriceTest, OffersAndPricesFromBattleCoinsAndMoney) {
    struct Case {
        int coins, money;
        bool shown;
        int price;
        bool payable;
        int coinsAfter, moneyAfter;  // after paying, when payable
    };
    // The rows fix the rule: below 10 coins no offer; from 10 to 20 coins a flat 20; above that
    // one and a half times the coins, rounded down, so 21 gives 31 and 35 gives 52. It is payable
    // when coins and money together reach the price.
    const Case cases[] = {
        {9, 1000, false, 0, false, 0, 0}, {10, 0, true, 20, false, 0, 0},   {10, 10, true, 20, true, 0, 0},
        {20, 0, true, 20, true, 0, 0},    {21, 0, true, 31, false, 0, 0},   {21, 10, true, 31, true, 0, 0},
        {15, 0, true, 20, false, 0, 0},   {35, 0, true, 52, false, 0, 0},   {30, 20, true, 45, true, 0, 5},
        {30, 10, true, 45, false, 0, 0},  {35, 100, true, 52, true, 0, 83}, {12, 0, true, 20, false, 0, 0},
        {11, 0, true, 20, false, 0, 0},   {60, 0, true, 90, false, 0, 0},   {100, 0, true, 150, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.coins << " coins, " << c.money << " money");
        ContinueOffer o = OfferContinue(c.coins, c.money);
        EXPECT_EQ(o.shown, c.shown);
        if (c.coins > 9) {
            EXPECT_EQ(o.price, c.price);
        }
        EXPECT_EQ(o.interactable, c.payable);
        if (!c.payable) continue;
        ContinuePayment p = PayContinue(c.coins, c.money, o.price);
        // Battle coins go first and money covers the rest: with 30 coins and 20 money, a price of
        // 45 takes all 30 coins and 15 money, leaving 5.
        EXPECT_EQ(p.battleCoins, c.coinsAfter);
        EXPECT_EQ(p.money, c.moneyAfter);
    }
}

TEST(CoinVideoRewardTest, TopsUpSmallBattlesAndDoublesTheRest) {
    // Below 20 coins the video adds 20, from there on it doubles; at 20 both rules would give 40,
    // so there is no jump.
    const std::pair<int, int> cases[] = {{0, 20}, {19, 39}, {20, 40}, {33, 66}};
    for (auto [coins, reward] : cases) EXPECT_EQ(CoinVideoReward(coins), reward) << coins;
}

TEST_F(GameOverTest, ThePaidContinueShowsItsPriceAndPaysBattleCoinsFirst) {
    BuildWindow();
    Ref<GameObject> button = paid->gameObject();
    Die(30, 20);
    EXPECT_EQ(paid->_tf->text, "-45");
    engine.Frame();
    EXPECT_TRUE(paid->_btn->IsInteractable());
    ASSERT_TRUE(ui.Tap(button.get()));
    ui.Tap(button.get());  // a second tap before the load
    engine.Frame();
    EXPECT_EQ(PlayerManager::Items.Money(), 5);
    EXPECT_EQ(S::CoinsCollectedLastLevel, 0);
    EXPECT_TRUE(ButtonContinueGame::dieBefore);
    EXPECT_TRUE(GameOverWindowController::continuePending);
    EXPECT_TRUE(engine.FindObjectByName("NewBattle"));
}

TEST_F(GameOverTest, TooFewCoinsRemoveTheButtonOrLeaveItShut) {
    BuildWindow();
    Ref<GameObject> button = paid->gameObject();
    Die(9, 1000);
    EXPECT_FALSE(button) << "no paid continue below 10 battle coins";

    // The second half needs a clean start: balances are reset, the scene load drops the first
    // window, and BuildWindow points `paid` at a new button.
    ResetStatics();
    engine.LoadSceneNow("GameScene");
    BuildWindow();
    Ref<GameObject> second = paid->gameObject();
    Die(30, 10);
    engine.Frame();
    ASSERT_TRUE(second);
    EXPECT_FALSE(paid->_btn->IsInteractable());
    // 30 coins and 10 money fall 5 short of the price of 45, so this tap must leave both balances
    // as they were.
    ui.Tap(second.get());
    EXPECT_EQ(PlayerManager::Items.Money(), 10);
    EXPECT_EQ(S::CoinsCollectedLastLevel, 30);
}

TEST_F(GameOverTest, TheCoinVideoPaysOnceAndCanMakeTheContinueAffordable) {
    Video();
    BuildWindow();
    Run(0.2);
    Die(15, 0);
    engine.Frame();
    ASSERT_TRUE(Alive(window->RewardInfo));
    EXPECT_EQ(window->CoinsAds->text, "35");
    EXPECT_FALSE(paid->_btn->IsInteractable());

    ASSERT_TRUE(ui.Tap("CoinVideo"));
    ui.Tap("CoinVideo");  // double tap: the second lands on the video's cover
    Run(2.5);
    EXPECT_EQ(S::CoinsCollectedLastLevel, 35);
    EXPECT_EQ(window->Coins->text, "35");
    EXPECT_FALSE(Alive(window->RewardInfo));
    EXPECT_TRUE(paid->_btn->IsInteractable());

    ASSERT_TRUE(ui.Tap("PaidContinue"));
    // The price stays the 20 set at death for 15 coins, so 35 - 20 leaves 15. Priced again from
    // the topped-up 35 coins it would be 52, and the video could not make it affordable.
    EXPECT_EQ(S::CoinsCollectedLastLevel, 15);
    EXPECT_EQ(PlayerManager::Items.Money(), 0);
}

TEST_F(GameOverTest, AKillAfterTheMagesDeathReachesTheWindow) {
    BuildWindow();
    window->Killed = UI::MakeLabel(window->gameObject(), "Killed", "", 20, {100, 40}, {0, 150});
    S::EnemyKilledLastLevel = 3;
    Die(7, 0);
    EXPECT_EQ(window->Killed->text, "3");
    EXPECT_EQ(window->CoinsAds->text, "27");
    Send(Events::EnemyDie);  // the mage's last ball lands after it has fallen
    EXPECT_EQ(window->Killed->text, "4");
    EXPECT_EQ(window->Coins->text, "8");
    EXPECT_EQ(window->CoinsAds->text, "28");
    EXPECT_EQ(window->reward(), 28);
}

TEST_F(GameOverTest, AVideoClosedEarlyGrantsNothing) {
    Video(3);
    BuildWindow();
    Run(0.2);
    Die(12, 0);
    ASSERT_TRUE(ui.Tap("CoinVideo"));
    Run(1);
    ASSERT_TRUE(ui.Tap("VideoCloseButton"));
    // Longer than the whole video, so a reward that still arrived after the early close would show
    // up here.
    Run(4);
    EXPECT_EQ(S::CoinsCollectedLastLevel, 12);
    EXPECT_TRUE(Alive(window->RewardInfo));
}

TEST_F(GameOverTest, WithoutAVideoTheOffersWaitAndAppearWhenOneLoads) {
    DesktopVideoSettings s;
    s.LoadSeconds = 2;
    InstallDesktopRewardedVideo(s);
    BuildWindow();
    Die(5, 0);
    EXPECT_FALSE(Alive(window->RewardInfo));
    EXPECT_FALSE(Alive(window->RewardContinueGame));
    // No further event is sent: the window itself has to notice that the video finished loading, 2
    // s after it was installed.
    Run(2.2);
    EXPECT_TRUE(Alive(window->RewardInfo));
    EXPECT_TRUE(Alive(window->RewardContinueGame));
}

TEST_F(GameOverTest, TheVideoButtonsOpenOnlyWithAVideoLoadedAndAReplacedOneIsKeptUpToo) {
    DesktopVideoSettings s;
    s.LoadSeconds = 1;
    InstallDesktopRewardedVideo(s);
    BuildWindow();
    // Searched again on each call, because the button is destroyed further down and a kept pointer
    // would be left dangling.
    auto coinButton = [&] { return window->RewardInfo->GetComponentInChildren<Button>(true); };
    Button* continueButton = window->RewardContinueGame->GetComponent<Button>();
    EXPECT_FALSE(coinButton()->interactable);
    EXPECT_FALSE(continueButton->interactable);
    Run(1.2);
    EXPECT_TRUE(coinButton()->interactable);
    EXPECT_TRUE(continueButton->interactable);

    Destroy(coinButton()->gameObject());
    engine.Frame();
    Button* replaced = UI::MakeButton(window->RewardInfo.get(), "CoinVideo2", "", {300, 80});
    // Starts shut, so only a window that looks for its current button, not one remembered from the
    // start, can open it.
    replaced->interactable = false;
    engine.Frame();
    EXPECT_TRUE(replaced->interactable);
}

TEST_F(GameOverTest, TheVideoContinueTakesNoCoinsAndTheNextBattleHasNoPaidContinue) {
    Video();
    BuildWindow();
    Run(0.2);
    Die(25, 7);
    ASSERT_TRUE(ui.Tap("CoinVideo"));
    Run(2.5);
    EXPECT_EQ(S::CoinsCollectedLastLevel, 50);
    Run(0.2);  // the next video loads
    ASSERT_TRUE(ui.Tap("VideoContinue"));
    Run(2.5);
    EXPECT_TRUE(engine.FindObjectByName("NewBattle"));
    EXPECT_EQ(S::CoinsCollectedLastLevel, 50);
    EXPECT_EQ(PlayerManager::Items.Money(), 7);
    // The total counts the 25 collected coins and leaves out the 25 the video added. Two more
    // kills later bring it to 27, although the battle coins then stand at 52.
    EXPECT_EQ(S::CoinsCollectedTotal, 25);

    // The battle after the continue: its paid-continue button removes itself.
    BuildWindow();
    EXPECT_FALSE(engine.FindObjectByName("PaidContinue"));
    // The flag lasts for one battle: the button that removes itself also leaves it cleared, so the
    // window after that can offer the continue again.
    EXPECT_FALSE(ButtonContinueGame::dieBefore);
    // Coins the video granted were not collected: the next death counts only the new kills.
    Send(Events::EnemyDie, 2);
    Send(Events::PlayerDead);
    EXPECT_EQ(S::CoinsCollectedTotal, 27);
    // The battle after that offers it again.
    engine.LoadSceneNow("GameScene");
    BuildWindow();
    EXPECT_TRUE(engine.FindObjectByName("PaidContinue"));
}

}  // namespace
}  // namespace qm::test
