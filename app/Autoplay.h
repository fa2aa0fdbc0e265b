#pragma once
// A built-in player: it taps through the menus and plays battles with the same
// pointer events a finger makes, aiming the way a person uses the aiming aid.
#include <random>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace qm {
class PlayerMageController;
class TrajectoryController;
}  // namespace qm

namespace qm::app {

class Autoplay : public Component {
public:
    QM_COMPONENT(Autoplay)
    void Awake() override;
    void Update() override;

    int shotsReleased = 0;
    int videosWatched = 0, videosClosed = 0;
    int continuesTaken = 0, exitsToMenu = 0, restarts = 0;
    void Seed(uint32_t seed) { rng_.seed(seed); }
    /// Chance to leave a finished battle for the menu rather than restart it.
    float menuChance = 0.65f;

    /// Taps the active, interactable button with this object name (on its own object or
    /// a child) through the pointer queue; false when there is none.
    bool TapButton(const char* name);
    /// Uniform in [0, 1) from the player's own stream.
    float Roll();

private:
    /// Behaviours kept in other files under app/; each returns true when it acted.
    bool RunHooks();
    void Results();
    void Video();
    enum class State { Idle, Settle, Final, Charging };
    void Battle();
    void Menu();
    bool TargetPoint(Vec2& out);
    void Push(int phase, Vec2 world);

    State state_ = State::Idle;
    double waitUntil_ = 0;
    Vec2 start_{}, current_{};
    float angle_ = 0;  // drag direction below the left axis, degrees
    int tries_ = 0;
    int steps_ = 0;
    float gain_ = 1.0f;  // launch-direction degrees per drag-angle degree, learnt while aiming
    float lastAngle_ = 0, lastHaveDeg_ = 0;
    Vec2 lastDir_{};
    Vec2 target_{};
    bool pressed_ = false;
    // The results window of the battle scene being read, and what was decided for it.
    const void* resultsOf_ = nullptr;
    int resultsStep_ = 0;
    int continuesThisBattle_ = 0;
    double videoCloseAt_ = -1;
    bool inVideo_ = false, closedEarly_ = false;
    Ref<PlayerMageController> mage_;
    Ref<TrajectoryController> traj_;
    std::mt19937 rng_{7};
};

/// Adds the player to the persistent scene.
Autoplay& StartAutoplay(uint32_t seed);

}  // namespace qm::app
