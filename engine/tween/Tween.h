#pragma once
// Tweens: values that move from where they are to a target over time, on an
// easing curve. A tween starts by itself on the next tween pass of the frame
// (after Update and routines), reads its start value when its delay has run
// out, and is removed when it completes or is killed.
//
//     DOMove(t, {3, 1, 0}, 0.5f).SetEase(Ease::OutBounce).OnComplete([] { ... });
//     DOValue<float>([&] { return w; }, [&](float v) { w = v; }, 1.0f, 1.0f).SetTarget(go);
//
// `Tween` is a weak handle: every call on a finished, killed or default one is
// a harmless no-op. Tweens bound to a GameObject (all transform tweens, or any
// tween after SetTarget) die silently with it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/tween/Ease.h"

namespace qm {

enum class LoopType : uint8_t {
    Restart,  // every pass runs from the start value to the end value
    Yoyo,     // passes alternate forward and backward
};

struct TweenCore;

/// Handle of a running tween or sequence.
class Tween {
public:
    Tween() = default;
    explicit Tween(uint64_t id) : id_(id) {}

    /// Easing curve; OutQuad when never set.
    Tween& SetEase(Ease e);
    /// Seconds to wait before the tween reads its start value and begins.
    Tween& SetDelay(float seconds);
    /// Number of passes (-1 endless) and how they follow each other.
    Tween& SetLoops(int count, LoopType type = LoopType::Restart);
    /// The target value is an offset from the start value.
    Tween& SetRelative(bool relative = true);
    /// True: runs on real time, ignoring the engine's time scale and pauses.
    Tween& SetUpdate(bool realTime);
    /// Own speed factor on top of the clock it runs on.
    Tween& SetTimeScale(float scale);
    /// The duration given at creation is a speed (units or degrees per second).
    Tween& SetSpeedBased(bool speedBased = true);
    /// Binds the tween to an object: killed with it, reached by per-target calls.
    Tween& SetTarget(GameObject* target);
    /// A key for Tweens::Kill / Pause / Play by id.
    Tween& SetId(std::string id);
    Tween& OnStart(std::function<void()> fn);
    Tween& OnUpdate(std::function<void()> fn);
    /// After every finished pass, the last one included.
    Tween& OnStepComplete(std::function<void()> fn);
    /// Once, when the last pass ends (or on Kill(true)).
    Tween& OnComplete(std::function<void()> fn);

    /// Removes the tween; with complete = true it first jumps to its end and completes.
    void Kill(bool complete = false);
    /// Jumps to the end and completes.
    void Complete() { Kill(true); }
    void Pause();
    void Play();
    /// Re-runs from the beginning (start values as first read).
    void Restart();

    /// Not yet completed or killed.
    bool IsActive() const;
    /// Active and not paused.
    bool IsPlaying() const;
    /// Seconds since the tween started, delay included, on its own clock.
    float Elapsed() const;
    /// One pass, without the delay.
    float Duration() const;
    float timeScale() const;
    int CompletedLoops() const;
    uint64_t id() const { return id_; }
    explicit operator bool() const { return IsActive(); }

protected:
    TweenCore* core() const;
    uint64_t id_ = 0;
};

/// Tweens and callbacks laid out on one time line, played as one tween.
class Sequence : public Tween {
public:
    Sequence() = default;
    explicit Sequence(uint64_t id) : Tween(id) {}
    /// A new, empty sequence (it starts with the next tween pass).
    static Sequence Create();
    /// Places the tween at the end of the time line.
    Sequence& Append(Tween t);
    /// Places the tween at the start of the last appended one.
    Sequence& Join(Tween t);
    /// Places the tween at an absolute time.
    Sequence& Insert(float at, Tween t);
    Sequence& AppendInterval(float seconds);
    Sequence& PrependInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> fn);
    Sequence& InsertCallback(float at, std::function<void()> fn);
};

namespace detail {
using TweenApplier = std::function<void(float eased)>;
struct TweenStart {
    TweenApplier apply;
    float distance = 0;  // for speed-based tweens
};
/// Reads the start values; receives whether the target is relative.
using TweenStarter = std::function<TweenStart(bool relative)>;

// Written as a*(1-t) + b*t so that t = 1 gives b exactly: a finished tween sits on its target.
inline float LerpValue(float a, float b, float t) { return a * (1.0f - t) + b * t; }
inline Vec2 LerpValue(Vec2 a, Vec2 b, float t) { return {LerpValue(a.x, b.x, t), LerpValue(a.y, b.y, t)}; }
inline Vec3 LerpValue(Vec3 a, Vec3 b, float t) {
    return {LerpValue(a.x, b.x, t), LerpValue(a.y, b.y, t), LerpValue(a.z, b.z, t)};
}
// Unclamped, so overshooting easings overshoot colours too.
inline Color LerpValue(Color a, Color b, float t) {
    return {LerpValue(a.r, b.r, t), LerpValue(a.g, b.g, t), LerpValue(a.b, b.b, t), LerpValue(a.a, b.a, t)};
}
inline float Distance(float a, float b) { return std::fabs(b - a); }
inline float Distance(Vec2 a, Vec2 b) { return Vec2::Distance(a, b); }
inline float Distance(Vec3 a, Vec3 b) { return Vec3::Distance(a, b); }
inline float Distance(Color a, Color b) {
    return std::max({std::fabs(b.r - a.r), std::fabs(b.g - a.g), std::fabs(b.b - a.b), std::fabs(b.a - a.a)});
}
inline float Add(float a, float b) { return a + b; }
inline Vec2 Add(Vec2 a, Vec2 b) { return a + b; }
inline Vec3 Add(Vec3 a, Vec3 b) { return a + b; }
inline Color Add(Color a, Color b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
}  // namespace detail

/// The per-engine tween runner (Phase::Tweens hook).
class TweenSystem : public EngineSystem {
public:
    explicit TweenSystem(Engine& engine);
    ~TweenSystem() override;

    /// Creates a tween from a starter; the building block of every DO* function.
    Tween Create(float duration, detail::TweenStarter starter, GameObject* target = nullptr);
    Sequence CreateSequence();

    TweenCore* Find(uint64_t id) const;
    /// Applies fn to every active tween (sequence members included) bound to the target.
    int ForTarget(const GameObject* target, const std::function<void(Tween)>& fn);
    int ForId(std::string_view id, const std::function<void(Tween)>& fn);
    /// Active tweens, sequence members included.
    int ActiveCount() const;
    void KillAll(bool complete = false);

    // Internals used by the handles.
    void Advance(TweenCore& c, double position);
    void KillCore(TweenCore& c, bool complete);
    void AdoptIntoSequence(TweenCore& seq, TweenCore& child, float at);

private:
    void Update(float scaledDt, float realDt);
    void Start(TweenCore& c);
    void Render(TweenCore& c, int loop, float t);
    void DriveSequence(TweenCore& seq, float time);
    void ResetForReplay(TweenCore& c);
    void Sweep();

    Engine& engine_;
    int hook_ = 0;
    std::vector<std::unique_ptr<TweenCore>> cores_;
    std::unordered_map<uint64_t, TweenCore*> byId_;
    bool updating_ = false;
};

/// Per-target and per-id control of the current engine's tweens.
namespace Tweens {
TweenSystem& System();
/// Kills every tween bound to the object; returns how many.
int Kill(const GameObject* target, bool complete = false);
int Pause(const GameObject* target);
int Play(const GameObject* target);
bool IsTweening(const GameObject* target);
int Kill(std::string_view id, bool complete = false);
int Pause(std::string_view id);
int Play(std::string_view id);
void KillAll(bool complete = false);
}  // namespace Tweens

/// Tweens a value through a getter and a setter (float, Vec2, Vec3 or Color).
template <class T>
Tween DOValue(std::function<T()> getter, std::function<void(T)> setter, T to, float duration,
              GameObject* target = nullptr) {
    auto starter = [getter = std::move(getter), setter = std::move(setter), to](bool relative) {
        T from = getter();
        T end = relative ? detail::Add(from, to) : to;
        return detail::TweenStart{[setter, from, end](float e) { setter(detail::LerpValue(from, end, e)); },
                                  detail::Distance(from, end)};
    };
    return Tweens::System().Create(duration, std::move(starter), target);
}

/// A tween of nothing but time (for delays with callbacks).
Tween DOVirtualDelay(float seconds, std::function<void()> fn, bool realTime = false);

}  // namespace qm
