// The engine spine: a bus send to ten listeners, a frame of the loop with many idle components,
// spawning and destroying a small tree, waiting routines, and the animation pass over figures of
// a dozen bones.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <string>

#include "engine/anim/AnimationLibrary.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "game/core/EventManager.h"

using namespace qm;

namespace {
// Counts heap allocations so the bus can be shown not to allocate while sending.
size_t g_allocs = 0;
}  // namespace

void* operator new(size_t n) {
    ++g_allocs;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {
struct Listener : Component {
    QM_COMPONENT(Listener)
    int hits = 0;
    void OnEvent() { ++hits; }
};

struct Idle : Component {
    QM_COMPONENT(Idle)
};

struct Ticking : Component {
    QM_COMPONENT(Ticking)
    int n = 0;
    void Update() override { ++n; }
};

void BM_SendEventToTenListeners(benchmark::State& state) {
    Engine engine{EngineConfig{.virtualClock = true}};
    engine.CreateObject("bus")->AddComponent<EventManager>();
    std::vector<Listener*> ls;
    for (int i = 0; i < 10; ++i) {
        auto* l = engine.CreateObject("l")->AddComponent<Listener>();
        EventManager::StartListening("EnemyHitted", l, &Listener::OnEvent);
        ls.push_back(l);
    }
    EventManager::SendEvent("EnemyHitted");
    size_t before = g_allocs;
    for (auto _ : state) EventManager::SendEvent("EnemyHitted");
    state.counters["allocs_per_send"] =
        static_cast<double>(g_allocs - before) / static_cast<double>(state.iterations());
    benchmark::DoNotOptimize(ls[0]->hits);
}
BENCHMARK(BM_SendEventToTenListeners);

void BM_FrameEmpty(benchmark::State& state) {
    Engine engine{EngineConfig{.virtualClock = true}};
    for (auto _ : state) engine.Frame();
}
BENCHMARK(BM_FrameEmpty);

template <class C>
void BM_FrameWith1000(benchmark::State& state) {
    Engine engine{EngineConfig{.virtualClock = true}};
    for (int i = 0; i < 1000; ++i) engine.CreateObject("o")->AddComponent<C>();
    engine.Frame();
    for (auto _ : state) engine.Frame();
}
BENCHMARK(BM_FrameWith1000<Idle>)->Name("BM_FrameWith1000IdleComponents");
BENCHMARK(BM_FrameWith1000<Ticking>)->Name("BM_FrameWith1000UpdatingComponents");

// A small enemy's shape: a root and eight parts, each with a few idle components and one that
// updates, copied from a template, run for a frame and destroyed at the end of the next.
void BM_SpawnAndDestroyTree(benchmark::State& state) {
    Engine engine{EngineConfig{.virtualClock = true}};
    auto tmpl = MakeTemplate("enemy");
    tmpl->AddComponent<Ticking>();
    for (int p = 0; p < 8; ++p) {
        auto part = MakeTemplate("part");
        part->AddComponent<Idle>();
        part->AddComponent<Ticking>();
        tmpl->AdoptChildRaw(std::move(part));
    }
    engine.Frame();
    size_t before = g_allocs;
    for (auto _ : state) {
        GameObject* go = Instantiate(*tmpl);
        engine.Frame();
        Destroy(go);
        engine.Frame();
    }
    state.counters["allocs_per_spawn"] =
        static_cast<double>(g_allocs - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SpawnAndDestroyTree);

struct Waiting : Component {
    QM_COMPONENT(Waiting)
    static Routine Sleep(double s) {
        for (;;) co_await WaitForSeconds(s);
    }
};

// Two hundred routines waiting out long timers: what a frame's routine pass costs when almost
// nothing is due.
void BM_FrameWith200WaitingRoutines(benchmark::State& state) {
    Engine engine{EngineConfig{.virtualClock = true}};
    for (int i = 0; i < 200; ++i) {
        auto* w = engine.CreateObject("w")->AddComponent<Waiting>();
        w->StartRoutine(Waiting::Sleep(1e9));
    }
    engine.Frame();
    for (auto _ : state) engine.Frame();
}
BENCHMARK(BM_FrameWith200WaitingRoutines);

// A walking figure of twelve bones with a controller of three states.
void RegisterBenchFigure() {
    std::string tracks;
    for (int b = 0; b < 12; ++b)
        tracks +=
            (b ? "," : "") + std::string(R"({"path": "B)") + std::to_string(b) +
            R"(", "rot": [[0, 0], [0.25, 30], [0.5, -10], [0.75, 20], [1, 0]], "pos": [[0, 0, 0], [0.5, 0, 0.2], [1, 0, 0]]})";
    Animations::RegisterClipJson(
        "bench_walk",
        R"({"length": 1, "loop": true, "interpolation": "smooth", "tracks": [)" + tracks + "]}");
    Animations::RegisterClipJson("bench_stand",
                                 R"({"length": 1, "tracks": [{"path": "B0", "rot": [[0, 5]]}]})");
    Animations::RegisterControllerJson("bench_figure", R"({
        "parameters": [{"name": "Speed", "type": "float", "default": 1}, {"name": "Hit", "type": "trigger"},
                       {"name": "Dead", "type": "bool"}],
        "defaultState": "Walk",
        "states": [{"name": "Walk", "clip": "bench_walk", "speedParam": "Speed"}, {"name": "Stand", "clip": "bench_stand"},
                   {"name": "Fall", "clip": "bench_stand"}],
        "transitions": [{"from": "Any", "to": "Fall", "conditions": [{"param": "Dead"}]},
                        {"from": "Walk", "to": "Stand", "conditions": [{"param": "Speed", "op": "Less", "value": 0.1}]},
                        {"from": "Walk", "to": "Stand", "conditions": [{"param": "Hit"}]},
                        {"from": "Stand", "to": "Walk", "conditions": [{"param": "Speed", "op": "Greater", "value": 0.1}]}]})");
}

// Twenty figures walking on a looping clip of twelve smooth bone tracks, with the controller's
// transitions asked every frame: what the animation pass costs a battle.
void BM_FrameWith20AnimatedFigures(benchmark::State& state) {
    RegisterBenchFigure();
    Engine engine{EngineConfig{.virtualClock = true}};
    for (int f = 0; f < 20; ++f) {
        GameObject* fig = engine.CreateObject("fig");
        for (int b = 0; b < 12; ++b) fig->CreateChild("B" + std::to_string(b));
        fig->AddComponent<Animator>("bench_figure");
    }
    engine.Frame();
    for (auto _ : state) engine.Frame();
}
BENCHMARK(BM_FrameWith20AnimatedFigures);

// What a newly spawned figure's animator costs on its first frame: taking up its controller,
// finding its bones and posing them once.
void BM_AnimatorFirstFrame(benchmark::State& state) {
    RegisterBenchFigure();
    Engine engine{EngineConfig{.virtualClock = true}};
    GameObject* fig = engine.CreateObject("fig");
    for (int b = 0; b < 12; ++b) fig->CreateChild("B" + std::to_string(b));
    auto* animator = fig->AddComponent<Animator>("bench_figure");
    engine.Frame();
    for (auto _ : state) {
        animator->SetController("bench_figure");
        animator->Evaluate(1.0f / 60);
    }
}
BENCHMARK(BM_AnimatorFirstFrame);
}  // namespace

BENCHMARK_MAIN();
