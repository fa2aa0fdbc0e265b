// The engine spine: a bus send to ten listeners, and a frame of the loop with many idle components.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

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
}  // namespace

BENCHMARK_MAIN();
