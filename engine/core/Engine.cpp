#include "engine/core/Engine.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "engine/core/Log.h"
#include "engine/core/Random.h"

namespace qm {

namespace detail {
double EngineTimeNow() {
    const Engine* e = Engine::CurrentOrNull();
    return e ? e->time() : 0;
}
double RealTimeNow() {
    const Engine* e = Engine::CurrentOrNull();
    return e ? e->unscaledTime() : 0;
}
uint64_t FrameNow() {
    const Engine* e = Engine::CurrentOrNull();
    return e ? e->frameCount() : 0;
}
}  // namespace detail

Engine::Engine(EngineConfig cfg)
    : cfg_(cfg),
      screenW_(cfg.screenWidth),
      screenH_(cfg.screenHeight),
      rng_(cfg.seed),
      fxRng_(cfg.seed ^ 0xF00DFACEull) {
    previous_ = current_;
    current_ = this;
    persistent_ = std::make_unique<Scene>("DontDestroyOnLoad");
    persistent_->GoLive();
    active_ = std::make_unique<Scene>("Untitled");
    active_->GoLive();
}

Engine::~Engine() {
    if (active_) active_->DestroyAll();
    if (persistent_) persistent_->DestroyAll();
    active_.reset();
    persistent_.reset();
    for (auto& r : routines_)
        if (r->handle) r->handle.destroy();
    routines_.clear();
    parks_.clear();
    owners_.clear();
    // Systems go in reverse order of creation: later layers may depend on earlier ones.
    for (auto it = systemOrder_.rbegin(); it != systemOrder_.rend(); ++it) {
        // Gone from the look-ups before its destructor runs, as the owning pointer is.
        std::replace(bySlot_.begin(), bySlot_.end(), *it, static_cast<EngineSystem*>(nullptr));
        for (auto& [k, v] : systems_)
            if (v.get() == *it) {
                v.reset();
                break;
            }
    }
    systems_.clear();
    current_ = previous_;
}

int32_t Engine::NextSystemSlot() {
    static int32_t next = 0;
    return next++;
}

Engine& Engine::Fallback() {
    Log::Error("No engine exists; creating a default one");
    static Engine fallback;
    return fallback;
}

int Engine::AddHookCall(Phase phase, int order, HookCall call, void* ctx, std::shared_ptr<void> keep) {
    HookEntry e{call, ctx, ++nextHook_, phase, order, std::move(keep)};
    auto pos = std::upper_bound(hooks_.begin(), hooks_.end(), e, [](const HookEntry& a, const HookEntry& b) {
        return a.phase != b.phase ? a.phase < b.phase : a.order < b.order;
    });
    hooks_.insert(pos, std::move(e));
    hooksChanged_ = true;
    return nextHook_;
}

void Engine::RemoveHook(int id) {
    std::erase_if(hooks_, [&](HookEntry& h) {
        if (h.id != id) return false;
        // A hook removed while hooks run may be the one running: it lives to the end of the pass.
        if (hookDepth_ > 0 && h.keep) retiredHooks_.push_back(std::move(h.keep));
        return true;
    });
    hooksChanged_ = true;
}

void Engine::RunHooks(Phase p, float dt) {
    // Hooks are sorted by phase: this phase's run from the first of them up to the next phase.
    if (hooksChanged_) {
        hooksChanged_ = false;
        size_t at = 0;
        for (size_t k = 0; k < kPhaseCount; ++k) {
            while (at < hooks_.size() && static_cast<size_t>(hooks_[at].phase) < k) ++at;
            phaseStart_[k] = at;
        }
    }
    size_t i = phaseStart_[static_cast<size_t>(p)];
    ++hookDepth_;
    for (; i < hooks_.size(); ++i) {
        if (hooks_[i].phase != p) {
            if (hooks_[i].phase > p) break;
            continue;
        }
        // The entry is read before the call only: a hook added meanwhile may move the entries.
        const HookEntry& h = hooks_[i];
        h.call(h.ctx, dt);
    }
    if (--hookDepth_ == 0) retiredHooks_.clear();
}

namespace {
constexpr size_t kPhaseAhead = 4;
constexpr size_t kTableAhead = 2;
// Where the phase calls sit in a component's table under the common C++ ABI; were it elsewhere,
// the fetch would only be wasted.
constexpr size_t kPhaseEntries = 8 * sizeof(void*);
constexpr uint32_t kPhaseSkip[3] = {Component::kNoFixedUpdate, Component::kNoUpdate,
                                    Component::kNoLateUpdate};
}  // namespace

void Engine::RegisterLive(Component* c) {
    c->slot_ = static_cast<int32_t>(live_.size());
    live_.push_back(c);
    for (int k = 0; k < 3; ++k) {
        if (c->flags_ & kPhaseSkip[k]) continue;
        c->phaseSlot_[k] = static_cast<int32_t>(phases_[k].list.size());
        phases_[k].list.push_back(c);
    }
}

void Engine::Unlist(Component* c, int k) {
    PhaseList& p = phases_[k];
    int32_t s = c->phaseSlot_[k];
    c->phaseSlot_[k] = -1;
    if (s < 0 || s >= static_cast<int32_t>(p.list.size()) || p.list[s] != c) return;
    p.list[s] = nullptr;
    ++p.holes;
}

void Engine::UnregisterLive(Component* c) {
    for (int k = 0; k < 3; ++k) Unlist(c, k);
    if (c->slot_ < 0 || c->slot_ >= static_cast<int32_t>(live_.size()) || live_[c->slot_] != c) {
        c->slot_ = -1;
        return;
    }
    // Nothing walks live_ in order, so the last one fills the gap: no holes to close up later,
    // and no pass over every live component to renumber them.
    Component* last = live_.back();
    live_[c->slot_] = last;
    last->slot_ = c->slot_;
    live_.pop_back();
    c->slot_ = -1;
}

namespace {
// Holes cost the passes little: a list is closed up once they are an eighth of it, not every frame.
bool WorthCompacting(size_t holes, size_t size) { return holes > 0 && holes * 8 >= size; }
}  // namespace

void Engine::CompactLive() {
    for (int k = 0; k < 3; ++k) {
        PhaseList& p = phases_[k];
        if (!WorthCompacting(p.holes, p.list.size())) continue;
        // Only the components behind the first hole move, and only they are renumbered.
        size_t w = std::find(p.list.begin(), p.list.end(), nullptr) - p.list.begin();
        for (size_t r = w; r < p.list.size(); ++r) {
            if (!p.list[r]) continue;
            p.list[r]->phaseSlot_[k] = static_cast<int32_t>(w);
            p.list[w++] = p.list[r];
        }
        p.list.resize(w);
        p.holes = 0;
    }
}

template <int K>
void Engine::RunPhase() {
    // Components listed meanwhile wait for the next pass, as they would have in live_.
    std::vector<Component*>& list = phases_[K].list;
    size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        // Later components are fetched while this one runs: the walk is otherwise two cache misses
        // per component (its header, then its class's table of calls), as what ran between two
        // passes pushed them out. Headers go first; a few steps on, their tables follow.
        if (i + kPhaseAhead < n)
            if (const Component* ahead = list[i + kPhaseAhead]) {
                __builtin_prefetch(ahead);
                __builtin_prefetch(&ahead->flags_);
            }
        if (i + kTableAhead < n)
            if (const Component* ahead = list[i + kTableAhead]) {
                const char* table;
                std::memcpy(&table, static_cast<const void*>(ahead), sizeof table);
                __builtin_prefetch(table + kPhaseEntries);
            }
        Component* c = list[i];
        if (!c || !(c->flags_ & Component::kStarted)) continue;
        if constexpr (K == 0)
            c->FixedUpdate();
        else if constexpr (K == 1)
            c->Update();
        else
            c->LateUpdate();
        if ((c->flags_ & kPhaseSkip[K]) && list[i] == c) Unlist(c, K);
    }
}

void Engine::QueueStart(Component* c) {
    if (c->flags_ & Component::kStartQueued) return;
    c->flags_ |= Component::kStartQueued;
    startQueue_.emplace_back(c);
}

void Engine::RunStarts() {
    // Start may enable further components; they start in the same pass.
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = startQueue_[i].get();
        if (!c) continue;
        c->flags_ &= ~Component::kStartQueued;
        if (!(c->flags_ & Component::kLive) || (c->flags_ & Component::kStarted)) continue;
        c->flags_ |= Component::kStarted;
        c->Start();
    }
    startQueue_.clear();
}

void Engine::Frame(double realDt) {
    double dt = cfg_.virtualClock ? cfg_.virtualFrameDt : std::max(0.0, realDt);
    ++frame_;
    realDelta_ = static_cast<float>(dt);
    realTime_ += dt;
    deltaTime_ = static_cast<float>(std::min<double>(dt, maximumDeltaTime)) * timeScale_;
    time_ += deltaTime_;

    RunHooks(Phase::Input, realDelta_);
    RunStarts();

    fixedAccum_ += deltaTime_;
    int steps = 0;
    while (fixedAccum_ >= fixedDeltaTime - 1e-7 && steps < 16) {
        fixedAccum_ -= fixedDeltaTime;
        fixedTime_ += fixedDeltaTime;
        ++steps;
        inFixed_ = true;
        RunHooks(Phase::FixedStep, fixedDeltaTime);
        RunPhase<0>();
        RunHooks(Phase::AfterFixedStep, fixedDeltaTime);
        inFixed_ = false;
    }
    if (fixedAccum_ > fixedDeltaTime) fixedAccum_ = 0;  // too far behind: drop the backlog

    RunStarts();
    RunPhase<1>();
    RunRoutines(false);
    RunHooks(Phase::Tweens, deltaTime_);
    RunHooks(Phase::Animation, deltaTime_);
    RunPhase<2>();
    RunHooks(Phase::Render, deltaTime_);
    RunRoutines(true);
    RunHooks(Phase::EndOfFrame, deltaTime_);
    ProcessDestroys();
    CompactLive();
    if (hasPendingScene_) {
        hasPendingScene_ = false;
        DoLoadScene(pendingScene_);
    }
}

void Engine::RunFrames(int n) {
    for (int i = 0; i < n; ++i) Frame(cfg_.virtualFrameDt);
}

void Engine::RunSeconds(double s) {
    double end = realTime_ + s - 1e-9;
    while (realTime_ < end && !quitRequested) Frame(cfg_.virtualFrameDt);
}

// ------------------------------------------------------------------ scenes

void Engine::RegisterScene(const std::string& name, SceneBuilder builder) {
    builders_[name] = std::move(builder);
}

std::vector<std::string> Engine::SceneNames() const {
    std::vector<std::string> out;
    for (auto& [k, v] : builders_) out.push_back(k);
    return out;
}

bool Engine::LoadScene(const std::string& name) {
    if (!HasScene(name)) {
        Log::Error("Scene '{}' couldn't be loaded because it has not been added to the build settings", name);
        return false;
    }
    pendingScene_ = name;
    hasPendingScene_ = true;
    return true;
}

bool Engine::LoadSceneNow(const std::string& name) {
    if (!HasScene(name)) {
        Log::Error("Scene '{}' couldn't be loaded because it has not been added to the build settings", name);
        return false;
    }
    DoLoadScene(name);
    return true;
}

void Engine::DoLoadScene(const std::string& name) {
    if (active_) {
        for (EngineSystem* s : systemOrder_) s->OnSceneUnloading(*active_);
        active_->DestroyAll();
        ProcessDestroys();
    }
    active_ = std::make_unique<Scene>(name);
    SceneBuilder builder = builders_[name];
    builder(*active_);
    active_->GoLive();
    sceneLoaded(*active_);
    activeSceneChanged(nullptr, *active_);
}

GameObject* Engine::CreateObject(std::string name) { return active_->CreateObject(std::move(name)); }

void Engine::ForEachObject(const std::function<void(GameObject&)>& fn) {
    for (Scene* s : {persistent_.get(), active_.get()}) {
        if (!s) continue;
        for (size_t i = 0; i < s->roots().size(); ++i) s->roots()[i]->ForEachInTree(fn);
    }
}

namespace {
// Above this many candidates, one walk of the scenes is cheaper than placing each one.
constexpr size_t kWalkAbove = 64;

void WalkTree(GameObject& g, const std::vector<char>& wanted, bool includeInactive, bool firstOnly,
              std::vector<Component*>& out) {
    if (firstOnly && !out.empty()) return;
    if (includeInactive || g.activeInHierarchy()) {
        for (const auto& c : g.components()) {
            const auto t = static_cast<size_t>(c->typeIndex_);
            if (t < wanted.size() && wanted[t]) {
                out.push_back(c.get());
                if (firstOnly) return;
            }
        }
    }
    for (size_t i = 0; i < g.transform().childCount(); ++i)
        WalkTree(*g.transform().GetChild(i).gameObject(), wanted, includeInactive, firstOnly, out);
}
}  // namespace

void Engine::FindByType(const std::vector<int32_t>& types, bool includeInactive, bool firstOnly) {
    found_.clear();
    const auto& census = detail::CensusByType();
    size_t total = 0;
    for (int32_t t : types) total += census[static_cast<size_t>(t)].size();
    if (total == 0) return;
    if (total > kWalkAbove) return FindByWalk(types, includeInactive, firstOnly);
    for (int32_t t : types)
        for (Component* c : census[static_cast<size_t>(t)]) {
            GameObject* g = c->gameObject();
            if (!g || (!includeInactive && !g->activeInHierarchy())) continue;
            Scene* s = g->listedIn();
            if (!s || (s != persistent_.get() && s != active_.get())) continue;
            found_.push_back(c);
        }
    if (found_.size() > 1) SortByScenePlace(firstOnly);
}

void Engine::FindByWalk(const std::vector<int32_t>& types, bool includeInactive, bool firstOnly) {
    wantedType_.assign(detail::CensusByType().size(), 0);
    for (int32_t t : types) wantedType_[static_cast<size_t>(t)] = 1;
    for (Scene* s : {persistent_.get(), active_.get()}) {
        if (!s) continue;
        for (size_t i = 0; i < s->roots().size(); ++i)
            WalkTree(*s->roots()[i], wantedType_, includeInactive, firstOnly, found_);
    }
}

void Engine::SortByScenePlace(bool firstOnly) {
    // A place is the path from the scene down: scene, root index, then child index + 1 per level,
    // then 0 and the component's index, so an object's components come before its children's.
    placeKeys_.clear();
    placeSpans_.clear();
    for (Component* c : found_) {
        const auto begin = static_cast<uint32_t>(placeKeys_.size());
        GameObject* g = c->gameObject();
        const auto& comps = g->components();
        uint32_t ci = 0;
        while (ci < comps.size() && comps[ci].get() != c) ++ci;
        placeKeys_.push_back(ci);
        placeKeys_.push_back(0);
        GameObject* top = g;
        for (Transform* p = g->transform().parent(); p; p = p->parent()) {
            placeKeys_.push_back(static_cast<uint32_t>(top->transform().GetSiblingIndex()) + 1);
            top = p->gameObject();
        }
        placeKeys_.push_back(static_cast<uint32_t>(top->transform().GetSiblingIndex()));
        placeKeys_.push_back(top->listedIn() == persistent_.get() ? 0 : 1);
        std::reverse(placeKeys_.begin() + begin, placeKeys_.end());
        placeSpans_.emplace_back(begin, static_cast<uint32_t>(placeKeys_.size()));
    }
    auto before = [&](uint32_t a, uint32_t b) {
        const auto [a0, a1] = placeSpans_[a];
        const auto [b0, b1] = placeSpans_[b];
        return std::lexicographical_compare(placeKeys_.begin() + a0, placeKeys_.begin() + a1,
                                            placeKeys_.begin() + b0, placeKeys_.begin() + b1);
    };
    placeOrder_.resize(found_.size());
    for (uint32_t i = 0; i < placeOrder_.size(); ++i) placeOrder_[i] = i;
    if (firstOnly) {
        const uint32_t first = *std::min_element(placeOrder_.begin(), placeOrder_.end(), before);
        Component* c = found_[first];
        found_.assign(1, c);
        return;
    }
    std::sort(placeOrder_.begin(), placeOrder_.end(), before);
    std::vector<Component*> sorted;
    sorted.reserve(found_.size());
    for (uint32_t i : placeOrder_) sorted.push_back(found_[i]);
    found_.swap(sorted);
}

GameObject* Engine::FindObjectByName(std::string_view name, bool includeInactive) {
    GameObject* found = nullptr;
    ForEachObject([&](GameObject& g) {
        if (!found && g.name == name && (includeInactive || g.activeInHierarchy())) found = &g;
    });
    return found;
}

// ------------------------------------------------------------- destruction

void Engine::QueueDestroy(GameObject* go, float delay) {
    if (delay > 0) {
        delayedDestroys_.emplace_back(go, time_ + delay);
        return;
    }
    if (go->destroyPending()) return;
    go->MarkDestroyPending();
    destroyQueue_.emplace_back(go);
}

void Engine::QueueDestroy(Component* c) { componentDestroyQueue_.emplace_back(c); }

void Engine::ProcessDestroys() {
    if (!delayedDestroys_.empty()) {
        // The list is closed up only in a frame in which one fell due; until then the entries of
        // objects already gone just wait there, doing nothing.
        bool due = false;
        for (auto& [ref, at] : delayedDestroys_) {
            if (time_ >= at) {
                due = true;
                if (ref) QueueDestroy(ref.get(), 0);
                ref = nullptr;
            }
        }
        if (due) std::erase_if(delayedDestroys_, [](auto& p) { return !p.first; });
    }

    for (int guard = 0; guard < 16 && (!destroyQueue_.empty() || !componentDestroyQueue_.empty()); ++guard) {
        // Swapped with kept scratch lists: OnDestroy may queue more, and no pass reallocates. A pass
        // reached from inside another (a scene loaded now from OnDestroy) keeps lists of its own.
        std::vector<Ref<Component>> nestedComps;
        std::vector<Ref<GameObject>> nestedObjs;
        const bool outer = destroyDepth_ == 0;
        ++destroyDepth_;
        std::vector<Ref<Component>>& comps = outer ? componentDestroyScratch_ : nestedComps;
        comps.swap(componentDestroyQueue_);
        for (auto& c : comps)
            if (Component* raw = c.get(); raw && raw->gameObject()) raw->gameObject()->RemoveComponent(raw);
        comps.clear();

        std::vector<Ref<GameObject>>& objs = outer ? destroyScratch_ : nestedObjs;
        objs.swap(destroyQueue_);
        for (auto& r : objs) {
            GameObject* go = r.get();
            if (!go) continue;
            // A child whose ancestor is also going is removed with it.
            bool ancestorGoing = false;
            for (Transform* p = go->transform().parent(); p; p = p->parent())
                if (p->gameObject()->destroyPending()) {
                    ancestorGoing = true;
                    break;
                }
            if (ancestorGoing) continue;
            go->DeliverDestroy();
            std::unique_ptr<GameObject> owned;
            if (Transform* p = go->transform().parent()) {
                auto& v = p->gameObject()->transform_.children_;
                auto it = std::find_if(v.begin(), v.end(), [&](auto& q) { return q.get() == go; });
                if (it != v.end()) {
                    owned = std::move(*it);
                    v.erase(it);
                }
            } else if (go->scene()) {
                owned = go->scene()->Release(go);
            }
            owned.reset();
        }
        objs.clear();
        --destroyDepth_;
    }
}

// ---------------------------------------------------------------- routines

RoutineId Engine::StartRoutine(Component* owner, Routine r, std::string invokeName) {
    if (!r.valid()) return 0;
    if (!owner->gameObject() || !owner->gameObject()->activeInHierarchy()) {
        Log::Error("Coroutine couldn't be started because the game object '{}' is inactive!",
                   owner->gameObject() ? owner->gameObject()->name : std::string("?"));
        return 0;
    }
    auto rec = std::make_unique<RoutineRec>();
    rec->id = ++nextRoutine_;
    rec->owner = owner;
    rec->handle = r.release();
    rec->invokeName = std::move(invokeName);
    RoutineRec* raw = rec.get();
    const size_t index = routines_.size();
    routines_.push_back(std::move(rec));
    parks_.emplace_back();
    owners_.push_back(owner);
    ++owner->routineCount_;
    RoutineId id = raw->id;
    raw->running = true;
    raw->handle.resume();
    raw->running = false;
    // It may have finished, or been stopped from inside its first step.
    if (raw->stopped || raw->handle.done()) {
        if (!raw->stopped) {
            raw->stopped = true;
            routineEnded_ = true;
            --owner->routineCount_;
        }
        if (raw->handle) raw->handle.destroy();
        raw->handle = {};
    } else if (!raw->handle.promise().child) {
        const WaitState& w = raw->handle.promise().wait;
        parks_[index] = {w.kind, w.until, w.frame};
    }
    return id;
}

bool Engine::ResumeRoutine(size_t index, bool endOfFrame) {
    // Returns true once the routine is over (finished or stopped); the record is then released.
    RoutineRec& r = *routines_[index];
    auto finish = [&] {
        routineEnded_ = true;
        if (!r.stopped) {
            r.stopped = true;
            if (r.owner) --r.owner->routineCount_;
        }
        if (r.handle) r.handle.destroy();
        r.handle = {};
        return true;
    };
    if (r.stopped || !r.handle) return finish();
    for (;;) {
        // Innermost running routine (at most 32 levels down) and its parent.
        Routine::Handle leaf = r.handle, parent;
        for (int depth = 1; depth < 32 && leaf.promise().child; ++depth) {
            parent = leaf;
            leaf = leaf.promise().child;
        }
        if (leaf.done()) {
            if (!parent) return finish();
            parent.promise().child = {};
            leaf.destroy();
            parent.promise().wait = {};
            r.running = true;
            parent.resume();
            r.running = false;
            if (r.stopped) return finish();
            continue;
        }
        WaitState& w = leaf.promise().wait;
        const bool ready = w.kind == WaitKind::Until ? !endOfFrame && (!w.pred || w.pred())
                                                     : WaitOver(w.kind, w.until, w.frame, endOfFrame);
        if (!ready) {
            // A condition is kept too: the pass at the end of a frame never asks it.
            parks_[index] = {w.kind, w.until, w.frame};
            return false;
        }
        // Cleared field by field: no empty state to build and move in on every resume.
        w.kind = WaitKind::None;
        w.until = 0;
        w.frame = 0;
        if (w.pred) w.pred = nullptr;
        r.running = true;
        leaf.resume();
        r.running = false;
        if (r.stopped) return finish();
        if (!leaf.done()) {
            // Kept at once: the next pass then reads the wait without reaching into the routine.
            if (!leaf.promise().child) {
                const WaitState& next = leaf.promise().wait;
                parks_[index] = {next.kind, next.until, next.frame};
            }
            return false;
        }
        // finished leaf: loop unwinds into the parent at once
    }
}

bool Engine::WaitOver(WaitKind kind, double until, uint64_t frame, bool endOfFrame) const {
    switch (kind) {
        case WaitKind::Seconds:
            return !endOfFrame && time_ >= until;
        case WaitKind::RealSeconds:
            return !endOfFrame && realTime_ >= until;
        case WaitKind::NextFrame:
            return !endOfFrame && frame_ > frame;
        case WaitKind::EndOfFrame:
            return endOfFrame;
        default:
            return false;
    }
}

void Engine::RunRoutines(bool endOfFrame) {
    // Each pass is built apart: after drawing, only a wait for the end of the frame can be over, and
    // a kept condition is asked in the frame's first pass alone.
    auto pass = [this](auto end) {
        constexpr bool kEnd = decltype(end)::value;
        const size_t n = routines_.size();
        for (size_t i = 0; i < n; ++i) {
            const Park& park = parks_[i];
            if (park.kind != WaitKind::None) {
                if constexpr (kEnd) {
                    if (park.kind != WaitKind::EndOfFrame) continue;
                } else if (park.kind == WaitKind::Seconds) {  // the common wait, asked first
                    if (time_ < park.until) continue;
                } else if (park.kind != WaitKind::Until &&
                           !WaitOver(park.kind, park.until, park.frame, false)) {
                    continue;
                }
            }
            if (routines_[i]->stopped) continue;
            parks_[i].kind = WaitKind::None;
            ResumeRoutine(i, kEnd);
        }
    };
    if (endOfFrame)
        pass(std::true_type{});
    else
        pass(std::false_type{});
    if (!routineEnded_) return;
    routineEnded_ = false;
    size_t w = 0;
    for (size_t r = 0; r < routines_.size(); ++r) {
        RoutineRec& rec = *routines_[r];
        if (rec.stopped && !rec.running) continue;
        if (rec.stopped) routineEnded_ = true;  // still on the stack: released by a later pass
        if (w != r) {
            routines_[w] = std::move(routines_[r]);
            parks_[w] = parks_[r];
            owners_[w] = owners_[r];
        }
        ++w;
    }
    routines_.resize(w);
    parks_.resize(w);
    owners_.resize(w);
}

void Engine::StopRoutine(RoutineId id) {
    for (auto& r : routines_) {
        if (r->id != id || r->stopped) continue;
        r->stopped = true;
        routineEnded_ = true;
        if (r->owner) --r->owner->routineCount_;
        if (!r->running && r->handle) {
            r->handle.destroy();
            r->handle = {};
        }
    }
}

void Engine::StopRoutines(Component* owner) {
    // routineCount_ counts the owner's records not yet stopped: the walk ends with the last of them.
    for (size_t i = 0; i < owners_.size() && owner->routineCount_ > 0; ++i) {
        if (owners_[i] != owner) continue;
        RoutineRec& r = *routines_[i];
        if (r.stopped) continue;
        r.stopped = true;
        routineEnded_ = true;
        --owner->routineCount_;
        if (!r.running && r.handle) {
            r.handle.destroy();
            r.handle = {};
        }
    }
}

void Engine::StopInvokes(Component* owner, std::string_view name) {
    for (size_t i = 0; i < owners_.size(); ++i) {
        if (owners_[i] != owner) continue;
        RoutineRec& r = *routines_[i];
        if (r.stopped || r.invokeName.empty()) continue;
        if (!name.empty() && r.invokeName != name) continue;
        r.stopped = true;
        routineEnded_ = true;
        --owner->routineCount_;
        if (!r.running && r.handle) {
            r.handle.destroy();
            r.handle = {};
        }
    }
}

bool Engine::HasInvoke(const Component* owner, std::string_view name) const {
    for (size_t i = 0; i < owners_.size(); ++i) {
        if (owners_[i] != owner) continue;
        const RoutineRec& r = *routines_[i];
        if (r.stopped || r.invokeName.empty()) continue;
        if (name.empty() || r.invokeName == name) return true;
    }
    return false;
}

size_t Engine::routineCount() const {
    size_t n = 0;
    for (auto& r : routines_)
        if (!r->stopped) ++n;
    return n;
}

// ------------------------------------------------------------------ random

namespace Random {
float Range(float a, float b) {
    if (b < a) std::swap(a, b);
    return Float(Engine::Current().rng(), a, b);
}
int Range(int a, int b) {
    if (b <= a) return a;
    return IntInclusive(Engine::Current().rng(), a, b - 1);
}
float value() { return Range(0.0f, 1.0f); }
}  // namespace Random

}  // namespace qm
