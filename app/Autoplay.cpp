#include "app/Autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/AutoplayShop.h"
#include "app/AutoplaySkills.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/combat/Character.h"
#include "game/combat/CharacterEnemy.h"
#include "game/combat/PlayerMageController.h"
#include "game/combat/TrajectoryController.h"
#include "game/core/ScenesLoadManager.h"
#include "game/enemies/Spawning.h"
#include "game/platform/Interstitial.h"
#include "game/progress/GameOver.h"
#include "game/progress/StatisticsManager.h"
#include "game/projectiles/Markers.h"
#include "game/scenes/BattleUi.h"

namespace qm::app {

namespace {
constexpr float kFullDrag = 10.0f;  // drag length of full force
}

void Autoplay::Awake() {}

void Autoplay::Push(int phase, Vec2 world) {
    Camera* cam = Camera::main();
    if (!cam) return;
    Vec2 screen = cam->WorldToScreenPoint(world);
    Engine::Current().input.Push({static_cast<PointerPhase>(phase), screen, 0});
}

void Autoplay::Update() {
    Scene* s = Engine::Current().activeScene();
    if (!s) return;
    if (ScenesLoadManager::alpha() > 0.05f) return;  // wait for fades, as a person would
    if (Interstitial::IsShowing()) return Video();
    if (inVideo_) {
        inVideo_ = false;
        ++(closedEarly_ ? videosClosed : videosWatched);
        closedEarly_ = false;
    }
    if (RunHooks()) return;
    if (s->name() == "GameScene") {
        game::BattleSession* session = game::BattleSession::instance.get();
        if (session && session->resultsShown()) {
            Results();
        } else {
            resultsOf_ = nullptr;
            Battle();
        }
    } else {
        Menu();
    }
}

bool Autoplay::RunHooks() {
    // Behaviours from other files (skills, shop, ...): one line each, in the order they
    // should get the first chance to act, e.g.
    //     if (AutoplaySkills(*this)) return true;
    return false;
}

float Autoplay::Roll() { return Random::Unit(rng_); }

bool Autoplay::TapButton(const char* name) {
    Engine& e = Engine::Current();
    GameObject* go = e.FindObjectByName(name);
    if (!go || !go->activeInHierarchy()) return false;
    auto* button = go->GetComponent<Button>();
    if (!button) button = go->GetComponentInChildren<Button>();
    auto* rt = button ? button->GetComponent<RectTransform>() : nullptr;
    if (!rt || !button->IsInteractable()) return false;
    Vec2 c = rt->ScreenCenter();
    e.input.Push({PointerPhase::Down, c, 0});
    e.input.Push({PointerPhase::Up, c, 0});
    return true;
}

void Autoplay::Video() {
    Engine& e = Engine::Current();
    if (pressed_) {
        Push(static_cast<int>(PointerPhase::Up), current_);
        pressed_ = false;
        state_ = State::Idle;
    }
    if (!inVideo_) {
        inVideo_ = true;
        // Most people sit through it; now and then one gives up after a few seconds.
        videoCloseAt_ = Roll() < 0.12f ? e.unscaledTime() + 1.0 + 2.0 * Roll() : -1;
    }
    if (videoCloseAt_ >= 0 && e.unscaledTime() >= videoCloseAt_ && TapButton("VideoCloseButton")) {
        closedEarly_ = true;
        videoCloseAt_ = -1;
    }
}

void Autoplay::Results() {
    Engine& e = Engine::Current();
    const void* window = game::BattleSession::instance.get();
    if (window != resultsOf_) {
        resultsOf_ = window;
        resultsStep_ = 0;
        waitUntil_ = e.time() + 1.0 + Roll();  // reading the figures
    }
    if (e.time() < waitUntil_) return;
    waitUntil_ = e.time() + 0.8 + 0.6 * Roll();
    if (resultsStep_ == 0) {
        resultsStep_ = 1;
        // Coins for a video: taken about half the time when offered.
        if (Roll() < 0.5f && TapButton("CoinVideoButton")) return;
    }
    if (resultsStep_ == 1) {
        resultsStep_ = 2;
        int kills = StatisticsManager::EnemyKilledLastLevel;
        // A good run is worth carrying on, but not for ever.
        if (continuesThisBattle_ < 2 && kills >= 5) {
            if (Roll() < 0.6f && TapButton("PaidContinueButton")) {
                ++continuesThisBattle_;
                ++continuesTaken;
                return;
            }
            if (Roll() < 0.5f && TapButton("VideoContinueButton")) {
                ++continuesThisBattle_;
                ++continuesTaken;
                resultsStep_ = 3;  // the load follows the video
                return;
            }
        }
    }
    if (resultsStep_ == 3) {
        // The video continue was closed early or no video played: decide again.
        resultsStep_ = 2;
        return;
    }
    continuesThisBattle_ = 0;
    if (Roll() < menuChance) {
        if (TapButton("ResultsMenuButton")) ++exitsToMenu;
    } else if (TapButton("ResultsRestartButton")) {
        ++restarts;
    }
    waitUntil_ = e.time() + 3.0;
}

void Autoplay::Menu() {
    Engine& e = Engine::Current();
    if (e.time() < waitUntil_) return;
    waitUntil_ = e.time() + 1.0;
    if (AutoplayShopStep()) return;  // shop first, play on the next look
    // Now and then a battle without charging, as the menu offers.
    GameObject* play = e.FindObjectByName(Roll() < 0.15f ? "PlayNoChargeButton" : "PlayButton");
    if (!play) play = e.FindObjectByName("PlayButton");
    if (!play) return;
    auto* rt = play->GetComponent<RectTransform>();
    auto* button = play->GetComponent<Button>();
    if (!rt || !button || !button->IsInteractable()) return;
    Vec2 c = rt->ScreenCenter();
    e.input.Push({PointerPhase::Down, c, 0});
    e.input.Push({PointerPhase::Up, c, 0});
    waitUntil_ = e.time() + 3.0;
}

bool Autoplay::TargetPoint(Vec2& out) {
    Engine& e = Engine::Current();
    auto enemies = e.FindObjectsOfType<CharacterEnemy>();
    CharacterEnemy* best = nullptr;
    float bestX = 1e9f;
    for (CharacterEnemy* c : enemies) {
        // The player's mage shares the enemy class chain; only the other side is a target.
        if (!c->isAlive() || ComponentCast<PlayerMageController>(c) || c->gameObject()->CompareTag("Player"))
            continue;
        float x = c->transform().position().x;
        if (x < bestX) {  // the nearest threat first
            bestX = x;
            best = c;
        }
    }
    if (!best) {
        // The tutorial's practice target stands in before the battle begins.
        auto* dummy = e.FindObjectOfType<TutorialDummy>();
        if (!dummy) return false;
        out = dummy->transform().position().xy() + Vec2{0, 4};
        return true;
    }
    HeadMarker* head = best->HeadPart();
    Vec2 p = head ? head->transform().position().xy() : best->transform().position().xy() + Vec2{0, 4};
    // A person aims at the head some of the time and at the body otherwise.
    if (Roll() > 0.45f) p.y -= 1.2f;
    out = p;
    return true;
}

void Autoplay::Battle() {
    Engine& e = Engine::Current();
    // Looked up again only when the cached ones are gone (a new battle).
    if (!mage_) mage_ = e.FindObjectOfType<PlayerMageController>();
    if (!traj_) traj_ = e.FindObjectOfType<TrajectoryController>(true);
    PlayerMageController* mage = mage_.get();
    TrajectoryController* traj = traj_.get();
    if (!mage || !mage->isAlive() || !traj) {
        if (pressed_) {
            Push(static_cast<int>(PointerPhase::Up), current_);
            pressed_ = false;
        }
        state_ = State::Idle;
        return;
    }
    if (e.time() < waitUntil_) return;

    auto dirNow = [&] { return traj->transform().right(); };
    auto dragTo = [&](float angleDeg, float len) {
        // Pull back to the left; the angle tilts the pull below (positive) or above the left axis.
        Vec2 d = Vec2::FromAngleDeg(180.0f + angleDeg) * len;
        current_ = start_ + d;
        Push(static_cast<int>(PointerPhase::Move), current_);
    };

    switch (state_) {
        case State::Idle: {
            if (!TargetPoint(target_)) return;
            Vec3 mp = mage->transform().position();
            start_ = {mp.x + 16.0f, mp.y + 6.0f};
            current_ = start_;
            Push(static_cast<int>(PointerPhase::Down), start_);
            // A finger first slides a little: the drag (and the aim's start point) begins there.
            start_ = start_ + Vec2::FromAngleDeg(180.0f + 15.0f) * 0.8f;
            Push(static_cast<int>(PointerPhase::Move), start_);
            pressed_ = true;
            angle_ = 15.0f;
            tries_ = 0;
            steps_ = 0;
            dragTo(angle_, kFullDrag);
            lastDir_ = {};
            state_ = State::Settle;
            waitUntil_ = e.time() + 0.3;
            break;
        }
        case State::Settle: {
            Vec2 dir = dirNow();
            if (Vec2::Dot(dir, lastDir_) < 0.99996f && tries_ < 12) {  // the body is still turning
                lastDir_ = dir;
                ++tries_;
                waitUntil_ = e.time() + 0.05;
                return;
            }
            Vec2 p0 = traj->transform().position().xy();
            float g = -Physics2D::gravity().y;
            float dx = target_.x - p0.x, dy = target_.y - p0.y;
            float s = TrajectoryController::CurrentBallSpeed();
            // The launch angle that reaches the target on a low arc at 85 % force.
            float v = 0.85f * s;
            float disc = v * v * v * v - g * (g * dx * dx + 2 * dy * v * v);
            float wantDeg =
                disc >= 0 && dx > 0 ? std::atan((v * v - std::sqrt(disc)) / (g * dx)) * kRad2Deg : 40.0f;
            float haveDeg = dir.AngleDeg();
            // The speed that carries a ball through the target along the direction it has now.
            float need = -1;
            if (dir.x > 0.05f && dx > 0) {
                float tanA = dir.y / dir.x;
                float denom = dir.x * dir.x * (dy - dx * tanA);
                if (denom < 0) need = std::sqrt(-0.5f * g * dx * dx / denom);
            }
            float f = s > 0 && need > 0 ? need / s : -1;
            if (std::getenv("QM_AUTOPLAY_DEBUG"))
                std::fprintf(stderr,
                             "autoplay: drag angle %.1f, launch %.1f, wanted %.1f, force %.2f, step %d\n",
                             angle_, haveDeg, wantDeg, f, steps_);
            bool good = f > 0.15f && f <= 1.0f && std::fabs(haveDeg - wantDeg) < 6.0f;
            if (good || steps_ >= 7) {
                float force = f > 0 ? std::clamp(f, 0.12f, 1.0f) : 1.0f;
                force *= 1.0f + (Roll() - 0.5f) * 0.04f;  // a finger is never exact
                dragTo(angle_, std::clamp(force, 0.1f, 1.0f) * kFullDrag);
                state_ = State::Charging;
                waitUntil_ = e.time() + 0.9 + Roll() * 0.3;
                return;
            }
            // Steer the drag angle by what the last change did to the launch direction.
            if (steps_ > 0) {
                float da = angle_ - lastAngle_, dd = WrapAngle(haveDeg - lastHaveDeg_);
                if (std::fabs(da) > 0.5f && std::fabs(dd) > 0.2f) gain_ = dd / da;
            }
            lastAngle_ = angle_;
            lastHaveDeg_ = haveDeg;
            float g2 = std::fabs(gain_) < 0.2f ? (gain_ < 0 ? -0.2f : 0.2f) : gain_;
            angle_ = std::clamp(angle_ + std::clamp((wantDeg - haveDeg) / g2, -25.0f, 25.0f), -20.0f, 50.0f);
            ++steps_;
            dragTo(angle_, kFullDrag);
            tries_ = 0;
            lastDir_ = {};
            waitUntil_ = e.time() + 0.1;
            break;
        }
        case State::Charging:
        case State::Final: {
            Push(static_cast<int>(PointerPhase::Up), current_);
            pressed_ = false;
            ++shotsReleased;
            state_ = State::Idle;
            waitUntil_ = e.time() + 0.35 + Roll() * 0.4;
            break;
        }
    }
}

Autoplay& StartAutoplay(uint32_t seed) {
    GameObject* go = Engine::Current().persistentScene().CreateObject("[AUTOPLAY]");
    auto* a = go->AddComponent<Autoplay>();
    a->Seed(seed);
    go->AddComponent<AutoplaySkills>();
    return *a;
}

}  // namespace qm::app
