#pragma once
// The battle's own interface over the tap zone: the score, the pause button and
// pause screen, and the results window that opens when the mage dies.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace qm {
class Scene;
class GameObject;
class CanvasGroup;
}  // namespace qm

namespace qm::game {

/// Runs the battle scene's interface: pause, the results window, and a continue's carry-over.
class BattleSession : public Component {
public:
    QM_COMPONENT(BattleSession)
    static Ref<BattleSession> instance;
    /// The difficulty the last battle scene reached; a continue starts from it.
    static float lastDifficulty;

    Ref<GameObject> pauseButton;
    Ref<GameObject> pausePanel;
    Ref<CanvasGroup> results;
    /// Engine seconds between the death and the results window.
    float resultsDelay = 1.5f;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    /// The pause button and the back key: pause or resume.
    void TogglePause();
    void SetPaused(bool paused);
    bool resultsShown() const { return resultsShown_; }

    static void ResetStatics();

private:
    void OnPlayerDead();
    void ShowResults();
    bool carried_ = false;
    bool resultsShown_ = false;
};

/// Builds the score label, the pause button and screen, and the results window.
void AddBattleUi(Scene& s);
/// The back key (Escape) in battle: pause or resume, nothing once the results are up.
void BattleBackKey();

}  // namespace qm::game
