#pragma once
// The engine object: clocks, the frame loop, scenes, live components, routines
// and deferred destruction. One is created in main (or per test) and becomes
// the current engine; engine layers reach it through Engine::Current().
//
// Frame order: input -> fixed steps of 0.02 s (physics, trigger callbacks,
// FixedUpdate) -> Update -> routines -> tweens -> animation -> LateUpdate ->
// render -> end-of-frame routines -> destruction -> pending scene load.
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/Signal.h"

namespace qm {

struct EngineConfig {
    bool virtualClock = false;  // every frame advances by virtualFrameDt, real time included
    double virtualFrameDt = 1.0 / 60.0;
    uint32_t seed = 0;
    int screenWidth = 1280;
    int screenHeight = 590;
    /// Off: particle effects emit nothing. The game plays the same either way.
    bool visualEffects = true;
};

/// Where a system hook runs within the frame.
enum class Phase { Input, FixedStep, AfterFixedStep, Tweens, Animation, Render, EndOfFrame };

/// Base of engine layers that keep per-engine state (physics world, renderer...).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    /// Called for every scene about to be unloaded, before its objects are destroyed.
    virtual void OnSceneUnloading(Scene&) {}
};

class Engine {
public:
    explicit Engine(EngineConfig cfg = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Inline: engine layers and game code ask for it on nearly every call.
    static Engine& Current() {
        if (!current_) [[unlikely]]
            return Fallback();
        return *current_;
    }
    static Engine* CurrentOrNull() { return current_; }

    const EngineConfig& config() const { return cfg_; }

    // ---- clocks
    double time() const { return time_; }
    double unscaledTime() const { return realTime_; }
    /// Inside FixedUpdate this is the fixed step.
    float deltaTime() const { return inFixed_ ? fixedDeltaTime : deltaTime_; }
    float unscaledDeltaTime() const { return realDelta_; }
    double fixedTime() const { return fixedTime_; }
    float timeScale() const { return timeScale_; }
    void SetTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    uint64_t frameCount() const { return frame_; }
    bool inFixedStep() const { return inFixed_; }
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;

    // ---- loop
    /// Runs one frame; on the virtual clock the argument is ignored.
    void Frame(double realDt = 0);
    void RunFrames(int n);
    /// Runs frames until this much real (or virtual) time has passed.
    void RunSeconds(double s);
    bool quitRequested = false;

    using Hook = std::function<void(float dt)>;
    /// Registers a callback for a phase; lower order runs first. Returns an id for RemoveHook.
    /// The callable is kept as it is and called straight, not through a Hook.
    template <class F>
    int AddHook(Phase phase, int order, F&& fn) {
        using Fn = std::decay_t<F>;
        if constexpr (sizeof(Fn) <= sizeof(void*) && alignof(Fn) <= alignof(void*) &&
                      std::is_trivially_copyable_v<Fn> && std::is_invocable_v<const Fn&, float>) {
            // A small capture (most hooks hold just `this`) rides in the context itself, so a call
            // reads nothing beyond the hook's entry.
            void* ctx = nullptr;
            std::memcpy(&ctx, static_cast<const void*>(std::addressof(fn)), sizeof(Fn));
            return AddHookCall(
                phase, order,
                [](void* c, float dt) {
                    alignas(Fn) unsigned char raw[sizeof(Fn)];
                    std::memcpy(raw, &c, sizeof(Fn));
                    (*std::launder(reinterpret_cast<const Fn*>(raw)))(dt);
                },
                ctx, nullptr);
        } else {
            auto keep = std::make_shared<Fn>(std::forward<F>(fn));
            void* ctx = keep.get();
            return AddHookCall(
                phase, order, [](void* c, float dt) { (*static_cast<Fn*>(c))(dt); }, ctx, std::move(keep));
        }
    }
    void RemoveHook(int id);

    /// The per-engine instance of an engine layer, created on first use.
    template <class T>
    T& System() {
        if (T* found = FindSystem<T>()) return *found;
        if (auto it = systems_.find(std::type_index(typeid(T))); it != systems_.end())
            return static_cast<T&>(*it->second);  // only while the engine is torn down
        auto sys = std::make_unique<T>(*this);
        T& ref = *sys;
        systems_.emplace(std::type_index(typeid(T)), std::move(sys));
        systemOrder_.push_back(&ref);
        const auto slot = static_cast<size_t>(SystemSlot<T>());
        if (slot >= bySlot_.size()) bySlot_.resize(slot + 1, nullptr);
        bySlot_[slot] = &ref;
        return ref;
    }
    template <class T>
    T* FindSystem() {
        const auto slot = static_cast<size_t>(SystemSlot<T>());
        return slot < bySlot_.size() ? static_cast<T*>(bySlot_[slot]) : nullptr;
    }

    // ---- scenes
    void RegisterScene(const std::string& name, SceneBuilder builder);
    bool HasScene(const std::string& name) const { return builders_.count(name) > 0; }
    std::vector<std::string> SceneNames() const;
    /// Replaces the active scene at the end of this frame. Unknown names are logged.
    bool LoadScene(const std::string& name);
    /// Replaces the active scene at once (between frames, start-up, tests).
    bool LoadSceneNow(const std::string& name);
    Scene* activeScene() const { return active_.get(); }
    Scene& persistentScene() { return *persistent_; }
    /// Raised after a loaded scene went live.
    Signal<Scene&> sceneLoaded;
    /// Raised when the active scene changes (old, new).
    Signal<Scene*, Scene&> activeSceneChanged;

    // ---- objects
    /// A live root object in the active scene.
    GameObject* CreateObject(std::string name);
    /// The first component castable to T in scene order (persistent scene first, depth-first).
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) {
        FindByType(detail::TypesCastingTo<T>(), includeInactive, true);
        return found_.empty() ? nullptr : ComponentCast<T>(found_.front());
    }
    /// Every component castable to T, in scene order.
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
        FindByType(detail::TypesCastingTo<T>(), includeInactive, false);
        std::vector<T*> out;
        out.reserve(found_.size());
        for (Component* c : found_) out.push_back(ComponentCast<T>(c));
        return out;
    }
    /// True when some attached component castable to T passes the test, live or not (templates and
    /// inactive objects included), in no particular order: a cheap screen before a search in
    /// scene order that is needed only when something passes.
    template <class T, class Pred>
    static bool AnyAttached(Pred&& pred) {
        const auto& census = detail::CensusByType();
        for (int32_t t : detail::TypesCastingTo<T>()) {
            const auto& members = census[static_cast<size_t>(t)];
            if (members.empty()) continue;
            // One concrete type: T sits at the same offset in every member.
            const std::ptrdiff_t at = reinterpret_cast<char*>(ComponentCast<T>(members.front())) -
                                      reinterpret_cast<char*>(members.front());
            for (Component* c : members)
                if (pred(*reinterpret_cast<T*>(reinterpret_cast<char*>(c) + at))) return true;
        }
        return false;
    }
    /// Calls fn on every attached component castable to T, as AnyAttached visits them.
    template <class T, class Fn>
    static void ForEachAttached(Fn&& fn) {
        AnyAttached<T>([&fn](T& c) {
            fn(c);
            return false;
        });
    }
    /// Every object of the persistent and the active scene, depth-first.
    void ForEachObject(const std::function<void(GameObject&)>& fn);
    GameObject* FindObjectByName(std::string_view name, bool includeInactive = false);

    // ---- input and screen
    InputState input;
    int screenWidth() const { return screenW_; }
    int screenHeight() const { return screenH_; }
    void SetScreenSize(int w, int h) {
        screenW_ = w;
        screenH_ = h;
    }

    std::mt19937& rng() { return rng_; }
    /// The stream for looks (particles): never the game's, so effects cannot change a battle.
    FastRandom& fxRandom() { return fxRng_; }
    bool visualEffects() const { return cfg_.visualEffects; }
    void SetVisualEffects(bool on) { cfg_.visualEffects = on; }

    // ---- internals used by GameObject/Component
    void RegisterLive(Component* c);
    void UnregisterLive(Component* c);
    void QueueStart(Component* c);
    void QueueDestroy(GameObject* go, float delay);
    void QueueDestroy(Component* c);
    RoutineId StartRoutine(Component* owner, Routine r, std::string invokeName = {});
    void StopRoutine(RoutineId id);
    void StopRoutines(Component* owner);
    void StopInvokes(Component* owner, std::string_view name);
    bool HasInvoke(const Component* owner, std::string_view name) const;
    size_t routineCount() const;
    size_t liveComponentCount() const { return live_.size(); }

private:
    using HookCall = void (*)(void* ctx, float dt);
    struct HookEntry {
        HookCall call;
        void* ctx;
        int id;
        Phase phase;
        int order;
        std::shared_ptr<void> keep;  // owns what ctx points at, if anything
    };
    int AddHookCall(Phase phase, int order, HookCall call, void* ctx, std::shared_ptr<void> keep);
    static Engine& Fallback();
    static inline Engine* current_ = nullptr;
    struct RoutineRec {
        RoutineId id;
        Component* owner;
        Routine::Handle handle;
        std::string invokeName;
        bool running = false;
        bool stopped = false;
    };
    // The wait of a routine's innermost level, kept when it was found not over: nothing changes it
    // until the routine runs again, so the frames in between read this dense list alone and reach
    // into neither the record nor the routine. Kind None: not parked.
    struct Park {
        WaitKind kind = WaitKind::None;
        double until = 0;
        uint64_t frame = 0;
    };
    bool WaitOver(WaitKind kind, double until, uint64_t frame, bool endOfFrame) const;
    void RunHooks(Phase p, float dt);
    void RunStarts();
    void RunRoutines(bool endOfFrame);
    bool ResumeRoutine(size_t index, bool endOfFrame);  // true when finished
    void ProcessDestroys();
    void CompactLive();
    void DoLoadScene(const std::string& name);
    /// Fills found_ with the scenes' components of these concrete types, in scene order.
    void FindByType(const std::vector<int32_t>& types, bool includeInactive, bool firstOnly);
    void FindByWalk(const std::vector<int32_t>& types, bool includeInactive, bool firstOnly);
    void SortByScenePlace(bool firstOnly);

    EngineConfig cfg_;
    Engine* previous_ = nullptr;
    double time_ = 0, realTime_ = 0, fixedTime_ = 0, fixedAccum_ = 0;
    float deltaTime_ = 0, realDelta_ = 0, timeScale_ = 1;
    uint64_t frame_ = 0;
    bool inFixed_ = false;
    int screenW_, screenH_;
    std::mt19937 rng_;
    FastRandom fxRng_;

    std::vector<HookEntry> hooks_;
    // Where each phase's hooks begin in hooks_, worked out again after hooks come or go.
    static constexpr size_t kPhaseCount = static_cast<size_t>(Phase::EndOfFrame) + 1;
    size_t phaseStart_[kPhaseCount] = {};
    bool hooksChanged_ = false;
    int nextHook_ = 0;
    // Hooks removed while a pass runs, kept until it ends: one of them may be mid-call.
    int hookDepth_ = 0;
    std::vector<std::shared_ptr<void>> retiredHooks_;
    std::unordered_map<std::type_index, std::unique_ptr<EngineSystem>> systems_;
    std::vector<EngineSystem*> systemOrder_;
    // The systems by a number per type, so a look-up hashes no type name.
    std::vector<EngineSystem*> bySlot_;
    static int32_t NextSystemSlot();
    template <class T>
    static int32_t SystemSlot() {
        static const int32_t slot = NextSystemSlot();
        return slot;
    }

    std::map<std::string, SceneBuilder> builders_;
    std::unique_ptr<Scene> persistent_;
    std::unique_ptr<Scene> active_;
    std::string pendingScene_;
    bool hasPendingScene_ = false;

    // Every live component, in no particular order.
    std::vector<Component*> live_;
    // The live components that may override FixedUpdate, Update and LateUpdate, each in the order
    // they went live. One that turns out not to (the base call marks it) leaves its list for good.
    struct PhaseList {
        std::vector<Component*> list;
        size_t holes = 0;
    };
    PhaseList phases_[3];
    template <int K>
    void RunPhase();
    void Unlist(Component* c, int k);
    std::vector<Ref<Component>> startQueue_;
    std::vector<std::unique_ptr<RoutineRec>> routines_;
    std::vector<Park> parks_;  // one per record of routines_, in step with it
    // Each record's owner, in step with routines_: stopping one component's routines reads this
    // dense list and reaches only into that component's records.
    std::vector<Component*> owners_;
    bool routineEnded_ = false;  // some record is over and waits to be released
    RoutineId nextRoutine_ = 0;
    std::vector<Ref<GameObject>> destroyQueue_;
    std::vector<std::pair<Ref<GameObject>, double>> delayedDestroys_;
    std::vector<Ref<Component>> componentDestroyQueue_;
    std::vector<Ref<GameObject>> destroyScratch_;
    std::vector<Ref<Component>> componentDestroyScratch_;
    int destroyDepth_ = 0;

    // Scratch of the searches by type, kept to spare allocations.
    std::vector<Component*> found_;
    std::vector<uint32_t> placeKeys_;
    std::vector<std::pair<uint32_t, uint32_t>> placeSpans_;
    std::vector<uint32_t> placeOrder_;
    std::vector<char> wantedType_;
};

/// Class-wide time readings of the current engine, as the game code expects them.
namespace Time {
inline float deltaTime() { return Engine::Current().deltaTime(); }
inline float unscaledDeltaTime() { return Engine::Current().unscaledDeltaTime(); }
inline double time() { return Engine::Current().time(); }
inline double unscaledTime() { return Engine::Current().unscaledTime(); }
inline float timeScale() { return Engine::Current().timeScale(); }
inline void SetTimeScale(float s) { Engine::Current().SetTimeScale(s); }
inline float fixedDeltaTime() { return Engine::Current().fixedDeltaTime; }
inline uint64_t frameCount() { return Engine::Current().frameCount(); }
}  // namespace Time

/// Seeded random numbers of the current engine, so runs with one seed repeat.
namespace Random {
/// Uniform in [a, b) from the game's stream (either order; a when a == b).
float Range(float a, float b);
/// Uniform integer in [a, b) (b excluded), a when b <= a.
int Range(int a, int b);
/// Uniform in [0, 1).
float value();
}  // namespace Random

}  // namespace qm
