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
    void Seed(uint32_t seed) { rng_.seed(seed); }

private:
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
    Ref<PlayerMageController> mage_;
    Ref<TrajectoryController> traj_;
    std::mt19937 rng_{7};
};

/// Adds the player to the persistent scene.
void StartAutoplay(uint32_t seed);

}  // namespace qm::app
