/*
 * Plays value animations over time, one by one or laid out on a sequence's time line. TweenSystem
 * owns the cores, and the Tween and Sequence handles carry an id that is looked up on each call,
 * so a handle to a dead tween does nothing. Each frame Update moves the top-level cores through
 * Advance, which runs Start once the delay is over and then Render; for a sequence, Render goes to
 * DriveSequence, which calls Advance on the members. Killing just sets a flag, and Sweep frees the
 * cores after the pass, so callbacks may kill, create or restart tweens while one is running.
 */
#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/tween/Tween.h"

namespace qm {

struct SequenceItem {
    float at = 0;
    uint64_t tween = 0;              // member tween, or 0 for a callback
    std::function<void()> callback;  // fires once per forward pass
    bool fired = false;
};

struct TweenCore {
    // What every pass reads comes first, within two cache lines: the pass walks many cores a frame.
    uint64_t id = 0;
    uint64_t parent = 0;  // owning sequence; members are driven by it, not by the pass
    double position = 0;  // own-clock seconds since creation, delay included
    // Seconds for one pass. With speedBased it holds a speed until Start turns it into seconds. A
    // sequence leaves it at 0 and uses seqLength.
    float duration = 0;
    float delay = 0;
    float timeScale = 1;
    float seqLength = 0;
    // Negative means endless; SetLoops stores either -1 or a count of at least 1.
    int loops = 1;
    // Zero-based index of the pass being played. Advance compares it with the new pass to find out
    // which passes have ended since the last step.
    int lastLoop = 0;
    Ease ease = Ease::OutQuad;
    LoopType loopType = LoopType::Restart;
    bool relative = false;
    bool realTime = false;
    bool speedBased = false;
    // Tells a tween made without a target from one whose target is gone: target reads null in both
    // cases, but only the second must die.
    bool hasTarget = false;
    bool started = false;
    bool paused = false;
    bool killed = false;
    bool finished = false;
    // Set before the completion callbacks run, so that completion is handled once until Restart or
    // ResetForReplay clears it.
    bool completeCalled = false;
    bool isSequence = false;
    Ref<GameObject> target;
    detail::TweenApplier apply;
    std::function<void()> onUpdate;

    std::string key;
    detail::TweenStarter starter;
    std::function<void()> onStart, onStepComplete, onComplete;

    // In the order of adding, not sorted by time; DriveSequence visits them in this order.
    std::vector<SequenceItem> items;
    // Start time of the tween last added by Append or Join, which is where the next Join goes.
    float lastItemAt = 0;

    float PassLength() const { return isSequence ? seqLength : duration; }
    /// Delay plus every pass; endless counts as one pass (inside a sequence).
    float TotalLength() const { return delay + PassLength() * static_cast<float>(std::max(1, loops)); }
};

namespace {
// Incremented before use, so the first id is 1 and 0 stays free to mean no tween.
uint64_t g_nextTweenId = 0;

void Call(const std::function<void()>& fn) {
    if (fn) {
        auto copy = fn;  // the callback may replace itself
        copy();
    }
}
}  // namespace

// ------------------------------------------------------------------- system

TweenSystem::TweenSystem(Engine& engine) : engine_(engine) {
    hook_ = engine_.AddHook(Phase::Tweens, 0, [this](float dt) { Update(dt, engine_.unscaledDeltaTime()); });
}

TweenSystem::~TweenSystem() { engine_.RemoveHook(hook_); }

Tween TweenSystem::Create(float duration, detail::TweenStarter starter, GameObject* target) {
    auto c = std::make_unique<TweenCore>();
    c->id = ++g_nextTweenId;
    c->duration = std::max(0.0f, duration);
    c->starter = std::move(starter);
    if (target) {
        c->hasTarget = true;
        c->target = target;
    }
    // The core goes into both containers: cores_ owns it and byId_ holds a plain pointer. The heap
    // object stays put when cores_ grows, so that pointer remains good until Sweep drops both.
    Tween t(c->id);
    byId_[c->id] = c.get();
    cores_.push_back(std::move(c));
    return t;
}

Sequence TweenSystem::CreateSequence() {
    // The empty starter leaves apply empty as well; a sequence does its work through its items.
    Tween t = Create(0, {}, nullptr);
    TweenCore* c = Find(t.id());
    c->isSequence = true;
    c->ease = Ease::Linear;
    return Sequence(t.id());
}

// Hides killed cores that Sweep has not freed yet, so a kill takes effect for handles at once,
// even in the middle of a pass.
TweenCore* TweenSystem::Find(uint64_t id) const {
    if (id == 0) return nullptr;
    auto it = byId_.find(id);
    if (it == byId_.end() || it->second->killed) return nullptr;
    return it->second;
}

int TweenSystem::ForTarget(const GameObject* target, const std::function<void(Tween)>& fn) {
    if (!target) return 0;
    // Ids are gathered before any call because fn may run user callbacks that create tweens and
    // make cores_ reallocate. The result counts the matches found here, even if an earlier call
    // kills a later one.
    std::vector<uint64_t> ids;
    for (auto& c : cores_)
        if (!c->killed && c->hasTarget && c->target.get() == target) ids.push_back(c->id);
    for (uint64_t id : ids) fn(Tween(id));
    return static_cast<int>(ids.size());
}

int TweenSystem::ForId(std::string_view key, const std::function<void(Tween)>& fn) {
    std::vector<uint64_t> ids;
    for (auto& c : cores_)
        if (!c->killed && c->key == key) ids.push_back(c->id);
    for (uint64_t id : ids) fn(Tween(id));
    return static_cast<int>(ids.size());
}

// Counts paused tweens and sequence members too, but not those whose target is gone and which are
// still waiting to be swept.
int TweenSystem::ActiveCount() const {
    int n = 0;
    for (auto& c : cores_)
        if (!c->killed && !(c->hasTarget && !c->target)) ++n;
    return n;
}

// Members are left out because KillCore on their sequence deals with them. Each id is looked up
// again, since a completion callback may have killed a later one.
void TweenSystem::KillAll(bool complete) {
    std::vector<uint64_t> ids;
    for (auto& c : cores_)
        if (!c->killed && !c->parent) ids.push_back(c->id);
    for (uint64_t id : ids)
        if (TweenCore* c = Find(id)) KillCore(*c, complete);
}

void TweenSystem::Update(float scaledDt, float realDt) {
    updating_ = true;
    // Tweens created by callbacks during this pass wait for the next one.
    size_t n = cores_.size();
    for (size_t i = 0; i < n; ++i) {
        // Cores live apart on the heap: the next ones are fetched while this one runs.
        if (i + 2 < n) {
            const char* ahead = reinterpret_cast<const char*>(cores_[i + 2].get());
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
        }
        // Refers to the core, not to its slot in cores_, so it survives a callback that creates
        // tweens and makes the vector move its slots.
        TweenCore& c = *cores_[i];
        // Members are moved by DriveSequence; stepping them here too would advance them twice.
        if (c.killed || c.parent) continue;
        if (c.hasTarget && !c.target) {
            c.killed = true;
            continue;
        }
        if (c.paused) continue;
        float dt = (c.realTime ? realDt : scaledDt) * c.timeScale;
        Advance(c, c.position + dt);
        // Read after the callbacks have run: an onComplete that calls Restart clears finished, and
        // the tween plays on. Members never get here, so a finished one stays alive for the next
        // pass of its sequence.
        if (c.finished) c.killed = true;
    }
    updating_ = false;
    Sweep();
}

void TweenSystem::Sweep() {
    // A dead sequence takes its members with it. One pass: a sequence already swept is gone from
    // byId_, and one later in the list is looked at as it stands, as it would be before any went.
    std::erase_if(cores_, [this](const std::unique_ptr<TweenCore>& c) {
        if (!c->killed && c->parent) {
            const auto it = byId_.find(c->parent);
            if (it == byId_.end() || it->second->killed) c->killed = true;
        }
        if (!c->killed && c->hasTarget && !c->target) c->killed = true;
        if (!c->killed) return false;
        // The entry goes before the core is freed, so the parent look-up above cannot reach a
        // freed sequence when its members come later in the list.
        byId_.erase(c->id);
        return true;
    });
}

// Runs once, at the first step past the delay. The starter is called here, not at creation, so
// that relative can still be changed until then.
void TweenSystem::Start(TweenCore& c) {
    c.started = true;
    if (c.hasTarget && !c.target) {
        c.killed = true;
        return;
    }
    if (c.starter) {
        detail::TweenStart s = c.starter(c.relative);
        c.apply = std::move(s.apply);
        // A distance of 10 at a speed of 5 gives 2 seconds. A speed near zero gives a length of 0,
        // which avoids the division and ends each pass at once.
        if (c.speedBased) c.duration = c.duration > 1e-6f ? s.distance / c.duration : 0.0f;
    }
    Call(c.onStart);
}

void TweenSystem::Render(TweenCore& c, int loop, float t) {
    // Odd passes run backwards: pass 1 at t 0.25 shows 0.75, and at its end it shows the start
    // value.
    if (c.loopType == LoopType::Yoyo && (loop & 1)) t = 1.0f - t;
    if (c.isSequence) {
        // The sequence passes its time on unshaped; each member applies its own ease.
        DriveSequence(c, t * c.seqLength);
        return;
    }
    if (c.hasTarget && !c.target) {
        c.killed = true;
        return;
    }
    if (c.apply) c.apply(EaseValue(c.ease, t));
}

// Takes an absolute position, not a step, so a sequence can also drive a member backwards.
// Callbacks may kill the core, hence the repeated checks of killed.
void TweenSystem::Advance(TweenCore& c, double position) {
    c.position = position;
    if (c.killed || position < c.delay) return;
    if (!c.started) {
        Start(c);
        if (c.killed) return;
    }
    double local = position - c.delay;
    // Read after Start, which may have just replaced the duration of a speed-based tween.
    const float pass = c.PassLength();
    const bool endless = c.loops < 0;
    const int loops = endless ? INT_MAX : std::max(1, c.loops);
    int loop = 0;
    // Stays 1 for a pass without length and for a finished tween, so both render the end value.
    float t = 1;
    bool finished = false;
    // Handled apart, as the last branch divides by pass. A finite tween jumps to its last pass and
    // finishes; an endless one stays on its current pass and does not finish.
    if (pass <= 0) {
        loop = endless ? c.lastLoop : loops - 1;
        finished = !endless;
    } else if (!endless && local >= static_cast<double>(pass) * loops) {
        // With passes of 2 s, 3 loops and local 6.5, this gives loop 2 at t 1. An exact 6 lands
        // here too, instead of opening a fourth pass.
        loop = loops - 1;
        finished = true;
    } else {
        // With passes of 2 s and local 5, k is 2 and t is 0.5, halfway through the third pass.
        double k = std::floor(local / pass);
        // The cap keeps the conversion to int in range for an endless tween with a very short
        // pass.
        loop = static_cast<int>(std::min<double>(k, INT_MAX - 1));
        t = static_cast<float>((local - k * pass) / pass);
    }
    // Passes that ended since the last step end properly: members complete,
    // callbacks fire, each pass is reported once.
    while (c.lastLoop < loop && !c.killed) {
        Render(c, c.lastLoop, 1.0f);
        Call(c.onStepComplete);
        ++c.lastLoop;
        if (c.isSequence && c.loopType == LoopType::Restart) ResetForReplay(c);
    }
    if (c.killed) return;
    // May also lower the count when a sequence drives a member back; passes undone that way are
    // not reported.
    c.lastLoop = loop;
    Render(c, loop, t);
    if (c.killed) return;
    Call(c.onUpdate);
    if (finished && !c.completeCalled) {
        // Both flags are set before the callbacks so that a Restart from inside them has the last
        // word. The last pass is reported here, not in the loop above: 3 loops give two reports
        // there and one here.
        c.finished = true;
        c.completeCalled = true;
        Call(c.onStepComplete);
        Call(c.onComplete);
    }
}

// Leaves started set, so members keep the apply function they have and neither the starter nor
// onStart runs again.
void TweenSystem::ResetForReplay(TweenCore& seq) {
    for (auto& item : seq.items) {
        item.fired = false;
        if (TweenCore* m = Find(item.tween)) {
            m->position = 0;
            m->lastLoop = 0;
            m->finished = false;
            m->completeCalled = false;
        }
    }
}

void TweenSystem::DriveSequence(TweenCore& seq, float time) {
    // Float sums of item times can fall a hair short of the end; the end of the
    // time line is the end of every member.
    const bool atEnd = time >= seq.seqLength;
    // Goes by index and reads the size each time, because a callback may add items to this very
    // sequence.
    for (size_t i = 0; i < seq.items.size(); ++i) {
        SequenceItem& item = seq.items[i];
        if (item.tween == 0) {
            if (!item.fired && time >= item.at) {
                item.fired = true;
                // Copied out first: if the callback adds items, the vector may reallocate and item
                // would dangle.
                auto fn = item.callback;
                Call(fn);
                if (seq.killed) return;
            }
            continue;
        }
        TweenCore* m = Find(item.tween);
        if (!m) continue;
        // A member that has not started is left alone until its time comes, so its starter does
        // not run early. One that has started is still driven, with its time held at 0.
        if (time < item.at && !m->started) continue;
        double total = m->TotalLength();
        // For a member at 1 s with a total of 2 s, sequence time 2.5 gives 1.5; time 5 gives 4,
        // which the next line holds to 2.
        double local = atEnd ? total : std::max(0.0, static_cast<double>(time - item.at));
        Advance(*m, std::min<double>(local, total));
        if (seq.killed) return;
    }
}

void TweenSystem::AdoptIntoSequence(TweenCore& seq, TweenCore& child, float at) {
    if (child.parent || child.isSequence || child.id == seq.id) {
        Log::Warn("A tween can join one sequence only, and sequences do not nest");
        return;
    }
    // From here on Update skips the child, and Sweep kills it if the sequence is gone.
    child.parent = seq.id;
    child.position = 0;
    if (child.loops < 0) child.loops = 1;  // an endless member would never let the sequence end
    seq.items.push_back({at, child.id, {}, false});
    seq.lastItemAt = at;
    // The length is taken now, so delay and loops count as they stand at joining. A child at 1 s
    // with delay 0.5 and two passes of 1 s reaches to 3.5 s.
    seq.seqLength = std::max(seq.seqLength, at + child.TotalLength());
}

// With complete set, the tween is first brought to its end state and onComplete is called;
// onStepComplete is not called for the passes skipped.
void TweenSystem::KillCore(TweenCore& c, bool complete) {
    if (c.killed) return;
    if (complete && !c.completeCalled) {
        if (!c.started) Start(c);
        if (!c.killed) {
            // An endless tween has no last pass, so it ends at the end of the current one. With 3
            // loops and lastLoop 0, passes 0 and 1 are rendered at their ends, then pass 2.
            int last = c.loops < 0 ? c.lastLoop : std::max(1, c.loops) - 1;
            while (c.lastLoop < last && !c.killed) {
                Render(c, c.lastLoop, 1.0f);
                ++c.lastLoop;
                if (c.isSequence && c.loopType == LoopType::Restart) ResetForReplay(c);
            }
            if (!c.killed) Render(c, last, 1.0f);
            // Set before the callback, so that a Kill(true) from inside onComplete does not
            // complete the tween a second time.
            c.completeCalled = true;
            Call(c.onComplete);
        }
    }
    c.killed = true;
    for (auto& item : c.items)
        if (TweenCore* m = Find(item.tween)) m->killed = true;
    // Removal waits for the end of the pass: a callback up the stack may still use this core.
}

// ------------------------------------------------------------------ handles

TweenCore* Tween::core() const {
    Engine* e = Engine::CurrentOrNull();
    if (!e || id_ == 0) return nullptr;
    TweenSystem* s = e->FindSystem<TweenSystem>();
    return s ? s->Find(id_) : nullptr;
}

Tween& Tween::SetEase(Ease e) {
    if (auto* c = core()) c->ease = e;
    return *this;
}
Tween& Tween::SetDelay(float s) {
    // Fixed once the tween has started: Advance subtracts the delay from the position, so a later
    // change would make playback jump.
    if (auto* c = core(); c && !c->started) c->delay = std::max(0.0f, s);
    return *this;
}
Tween& Tween::SetLoops(int count, LoopType type) {
    if (auto* c = core()) {
        // A count of 0 becomes 1.
        c->loops = count < 0 ? -1 : std::max(1, count);
        c->loopType = type;
    }
    return *this;
}
Tween& Tween::SetRelative(bool r) {
    if (auto* c = core(); c && !c->started) c->relative = r;
    return *this;
}
Tween& Tween::SetUpdate(bool realTime) {
    if (auto* c = core()) c->realTime = realTime;
    return *this;
}
Tween& Tween::SetTimeScale(float s) {
    // 0 holds the tween in place, and negative values are raised to 0. Update is where the scale
    // is read, so a member follows its sequence's scale instead.
    if (auto* c = core()) c->timeScale = std::max(0.0f, s);
    return *this;
}
Tween& Tween::SetSpeedBased(bool on) {
    if (auto* c = core(); c && !c->started) c->speedBased = on;
    return *this;
}
Tween& Tween::SetTarget(GameObject* target) {
    if (auto* c = core()) {
        // Passing null drops the tie to a target, so the tween is not taken for one whose target
        // is gone.
        c->hasTarget = target != nullptr;
        c->target = target;
    }
    return *this;
}
Tween& Tween::SetId(std::string key) {
    if (auto* c = core()) c->key = std::move(key);
    return *this;
}
Tween& Tween::OnStart(std::function<void()> fn) {
    if (auto* c = core()) c->onStart = std::move(fn);
    return *this;
}
Tween& Tween::OnUpdate(std::function<void()> fn) {
    if (auto* c = core()) c->onUpdate = std::move(fn);
    return *this;
}
Tween& Tween::OnStepComplete(std::function<void()> fn) {
    if (auto* c = core()) c->onStepComplete = std::move(fn);
    return *this;
}
Tween& Tween::OnComplete(std::function<void()> fn) {
    if (auto* c = core()) c->onComplete = std::move(fn);
    return *this;
}

void Tween::Kill(bool complete) {
    if (auto* c = core()) Tweens::System().KillCore(*c, complete);
}
void Tween::Pause() {
    if (auto* c = core()) c->paused = true;
}
void Tween::Play() {
    if (auto* c = core()) c->paused = false;
}
void Tween::Restart() {
    auto* c = core();
    if (!c) return;
    c->paused = false;
    c->lastLoop = 0;
    c->finished = false;
    c->completeCalled = false;
    if (c->isSequence) {
        // Relies on lastLoop being 0 already; otherwise the position would count as a step back
        // from a later pass.
        Tweens::System().Advance(*c, c->delay);  // members back at their start
        auto& sys = Tweens::System();
        for (auto& item : c->items) {
            // Cleared after the rewind, not before, so a callback at time 0 that has already fired
            // stays quiet during the rewind and fires in the new run.
            item.fired = false;
            if (TweenCore* m = sys.Find(item.tween)) {
                m->lastLoop = 0;
                m->finished = false;
                m->completeCalled = false;
            }
        }
    }
    c->position = 0;
    // Shows the start at once instead of waiting for the delay to pass again. The starter is not
    // run again.
    if (c->started && !c->isSequence && c->apply) c->apply(0.0f);
}

bool Tween::IsActive() const {
    auto* c = core();
    return c && !(c->hasTarget && !c->target);
}
bool Tween::IsPlaying() const {
    auto* c = core();
    return c && !c->paused && !(c->hasTarget && !c->target);
}
float Tween::Elapsed() const {
    // Counts the delay and all passes so far, while Duration gives a single pass without delay.
    auto* c = core();
    return c ? static_cast<float>(c->position) : 0.0f;
}
float Tween::Duration() const {
    auto* c = core();
    return c ? c->PassLength() : 0.0f;
}
float Tween::timeScale() const {
    auto* c = core();
    return c ? c->timeScale : 1.0f;
}
int Tween::CompletedLoops() const {
    auto* c = core();
    if (!c) return 0;
    // lastLoop leaves out the pass being played, so a finished tween of 3 loops has lastLoop 2 and
    // needs the extra 1.
    return c->lastLoop + (c->completeCalled ? 1 : 0);
}

// ---------------------------------------------------------------- sequences

Sequence Sequence::Create() { return Tweens::System().CreateSequence(); }

// Starts the tween at the current end of the time line, intervals included. After appending a 2 s
// tween A, Join puts B at 0 and the next Append puts C at 2.
Sequence& Sequence::Append(Tween t) {
    auto* s = core();
    auto* m = Tweens::System().Find(t.id());
    if (s && m) Tweens::System().AdoptIntoSequence(*s, *m, s->seqLength);
    return *this;
}
Sequence& Sequence::Join(Tween t) {
    auto* s = core();
    auto* m = Tweens::System().Find(t.id());
    if (s && m) Tweens::System().AdoptIntoSequence(*s, *m, s->lastItemAt);
    return *this;
}
Sequence& Sequence::Insert(float at, Tween t) {
    auto* s = core();
    auto* m = Tweens::System().Find(t.id());
    if (s && m) {
        float last = s->lastItemAt;
        Tweens::System().AdoptIntoSequence(*s, *m, std::max(0.0f, at));
        // Puts back the value that AdoptIntoSequence changed, so a later Join still lines up with
        // the last appended or joined tween.
        s->lastItemAt = last;
    }
    return *this;
}
Sequence& Sequence::AppendInterval(float seconds) {
    // Moves just the end, so the next Append starts later while Join keeps its place.
    if (auto* s = core()) s->seqLength += std::max(0.0f, seconds);
    return *this;
}
Sequence& Sequence::PrependInterval(float seconds) {
    if (auto* s = core()) {
        float d = std::max(0.0f, seconds);
        // All items move by the same amount, lastItemAt included, so their spacing stays and Join
        // still finds its partner.
        for (auto& item : s->items) item.at += d;
        s->seqLength += d;
        s->lastItemAt += d;
    }
    return *this;
}
Sequence& Sequence::AppendCallback(std::function<void()> fn) {
    // Sits at the current end and adds no length; lastItemAt is untouched, so a Join after it
    // still pairs with the last tween.
    if (auto* s = core()) s->items.push_back({s->seqLength, 0, std::move(fn), false});
    return *this;
}
Sequence& Sequence::InsertCallback(float at, std::function<void()> fn) {
    if (auto* s = core()) {
        s->items.push_back({std::max(0.0f, at), 0, std::move(fn), false});
        s->seqLength = std::max(s->seqLength, at);
    }
    return *this;
}

// ------------------------------------------------------------------ control

namespace Tweens {
TweenSystem& System() { return Engine::Current().System<TweenSystem>(); }

int Kill(const GameObject* target, bool complete) {
    return System().ForTarget(target, [&](Tween t) { t.Kill(complete); });
}
int Pause(const GameObject* target) {
    return System().ForTarget(target, [](Tween t) { t.Pause(); });
}
int Play(const GameObject* target) {
    return System().ForTarget(target, [](Tween t) { t.Play(); });
}
bool IsTweening(const GameObject* target) {
    bool any = false;
    // Members of sequences count as well, by their own paused flag.
    System().ForTarget(target, [&](Tween t) { any = any || t.IsPlaying(); });
    return any;
}
int Kill(std::string_view id, bool complete) {
    return System().ForId(id, [&](Tween t) { t.Kill(complete); });
}
int Pause(std::string_view id) {
    return System().ForId(id, [](Tween t) { t.Pause(); });
}
int Play(std::string_view id) {
    return System().ForId(id, [](Tween t) { t.Play(); });
}
void KillAll(bool complete) { System().KillAll(complete); }
}  // namespace Tweens

Tween DOVirtualDelay(float seconds, std::function<void()> fn, bool realTime) {
    // An empty TweenStart gives nothing to apply, so the tween just lets time pass until
    // onComplete. Zero or negative seconds still wait for an Update pass instead of calling fn
    // here.
    Tween t = Tweens::System().Create(seconds, [](bool) { return detail::TweenStart{}; });
    t.SetEase(Ease::Linear).SetUpdate(realTime).OnComplete(std::move(fn));
    return t;
}

}  // namespace qm
