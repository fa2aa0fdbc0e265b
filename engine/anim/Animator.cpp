/*
 * Plays a compiled controller as a state machine and writes the resulting pose to the bones below
 * the object. Evaluate is one frame: it advances the current state, and the next one during a
 * cross-fade, gathering events and root motion on the way, then looks for a transition, poses the
 * bones, moves the object and calls event receivers last. EnsureInit sizes the parameter values,
 * bindings, accumulators and curve cursors from the plan, so code that indexes them must run after
 * it has returned true. Parameter writes raise a version number, which lets the transition search
 * be skipped while nothing it reads has changed.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/anim/AnimationLibrary.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/core/Log.h"

namespace qm {

// Copies the settings alone. The copy has no plan, bindings or playing state, so it builds its own
// on first use and finds bones below its own object; registered_ stays false until its own
// OnEnable.
Animator::Animator(const Animator& o)
    : Component(o),
      controllerName(o.controllerName),
      speed(o.speed),
      applyRootMotion(o.applyRootMotion),
      unscaledTime(o.unscaledTime) {}

// The engine or its animation system may already be gone when this runs, hence the two look-ups
// that can come back null. After OnDisable registered_ is false, so nothing is removed twice.
Animator::~Animator() {
    if (registered_)
        if (Engine* e = Engine::CurrentOrNull())
            if (auto* s = e->FindSystem<AnimationSystem>()) s->Remove(this);
}

void Animator::OnEnable() {
    Engine::Current().System<AnimationSystem>().Add(this);
    registered_ = true;
}

void Animator::OnDisable() {
    if (auto* s = Engine::Current().FindSystem<AnimationSystem>()) s->Remove(this);
    registered_ = false;
}

bool Animator::EnsureInit() {
    if (initialised_) return controller_ != nullptr;
    // Set before the look-up, so a missing controller is tried once; later calls return false
    // straight away until SetController clears the flag.
    initialised_ = true;
    plan_ = Animations::Compiled(controllerName);
    if (!plan_) return false;
    controller_ = plan_->source.get();
    const AnimatorController& c = *controller_;
    values_.resize(c.parameters.size());
    for (size_t i = 0; i < c.parameters.size(); ++i) {
        values_[i].f = c.parameters[i].defaultFloat;
        values_[i].i = c.parameters[i].defaultInt;
        values_[i].b = c.parameters[i].defaultBool;
    }
    bindings_.assign(plan_->bonePaths.size(), {});
    cursors_.assign(static_cast<size_t>(plan_->cursorCount), 0);
    acc_.assign(plan_->bonePaths.size(), {});
    // A Play made before this point left its name here. An unknown name falls back to the default
    // state without a warning. values_ has to be filled by now, since Enter may read a cycle
    // offset from it.
    if (!pendingPlay_.empty()) {
        int s = c.FindState(pendingPlay_);
        Enter(current_, s >= 0 ? s : c.FindState(c.defaultState), pendingPlayTime_);
        pendingPlay_.clear();
    } else {
        Enter(current_, c.FindState(c.defaultState), 0);
    }
    return true;
}

int Animator::Param(std::string_view name, const char* use) {
    if (!EnsureInit()) return -1;
    // A remembered index whose name matches is what the search would find: names are the
    // controller's, fixed, and each was remembered as the first of its name.
    const auto& params = controller_->parameters;
    for (const int m : paramMemo_)
        if (m >= 0 && params[static_cast<size_t>(m)].name == name) return m;
    int i = controller_->FindParameter(name);
    // The memo is a ring of four: a fifth name replaces the oldest. Failed searches are not kept.
    // The counter is unsigned and four divides its range, so its wrap does not disturb the order.
    if (i >= 0) paramMemo_[paramMemoNext_++ % paramMemo_.size()] = i;
    // The set holds names already reported, so a bad name used every frame logs once. State and
    // event warnings share the set under the prefixes "state:" and "event:".
    if (i < 0 && warned_.insert(std::string(name)).second)
        Log::Warn("Animator on '{}': parameter '{}' does not exist in controller '{}' ({})",
                  gameObject() ? gameObject()->name : std::string("?"), name, controllerName, use);
    return i;
}

// Stores a value and raises the version on a real change, which is what CheckTransitions relies on
// to look again. The float is compared by its bits: writing the same NaN twice is no change, while
// going from 0 to -0 is one.
void Animator::Write(int i, Value v) {
    Value& o = values_[static_cast<size_t>(i)];
    if (std::memcmp(&o.f, &v.f, sizeof v.f) != 0 || o.i != v.i || o.b != v.b) {
        o = v;
        ++paramsVersion_;
    }
}

void Animator::SetFloat(std::string_view n, float v) {
    int i = Param(n, "SetFloat");
    if (i < 0) return;
    // Starts from the stored value so the other fields survive. An Int parameter takes the float
    // cut toward zero: 2.9 becomes 2 and -2.9 becomes -2.
    Value x = values_[i];
    if (controller_->parameters[i].type == ParamType::Int)
        x.i = static_cast<int>(v);
    else
        x.f = v;
    Write(i, x);
}
void Animator::SetInt(std::string_view n, int v) {
    int i = Param(n, "SetInt");
    if (i < 0) return;
    // Both number fields are written because readers differ: blend weights read the float,
    // conditions on an Int parameter read the integer.
    Write(i, {static_cast<float>(v), v, values_[i].b});
}
void Animator::SetBool(std::string_view n, bool v) {
    int i = Param(n, "SetBool");
    if (i >= 0) Write(i, {values_[i].f, values_[i].i, v});
}
// A trigger is a bool that stays set until a transition with a condition on it is taken or
// ResetTrigger clears it; the end of a frame does not drop it. Setting it again while it is set
// changes nothing.
void Animator::SetTrigger(std::string_view n) {
    int i = Param(n, "SetTrigger");
    if (i >= 0) Write(i, {values_[i].f, values_[i].i, true});
}
void Animator::ResetTrigger(std::string_view n) {
    int i = Param(n, "ResetTrigger");
    if (i >= 0) Write(i, {values_[i].f, values_[i].i, false});
}
float Animator::GetFloat(std::string_view n) {
    int i = Param(n, "GetFloat");
    if (i < 0) return 0;
    return controller_->parameters[i].type == ParamType::Int ? static_cast<float>(values_[i].i)
                                                             : values_[i].f;
}
// A Float parameter is cut toward zero, so 1.9 reads as 1. An unknown name gives 0, after the one
// warning from Param.
int Animator::GetInt(std::string_view n) {
    int i = Param(n, "GetInt");
    if (i < 0) return 0;
    return controller_->parameters[i].type == ParamType::Float ? static_cast<int>(values_[i].f)
                                                               : values_[i].i;
}
bool Animator::GetBool(std::string_view n) {
    int i = Param(n, "GetBool");
    return i >= 0 && values_[i].b;
}
bool Animator::HasParameter(std::string_view n) { return EnsureInit() && controller_->FindParameter(n) >= 0; }

const AnimatorController* Animator::controller() { return EnsureInit() ? controller_ : nullptr; }

void Animator::Play(std::string_view state, float normalizedTime) {
    // Before the controller is loaded the request is only remembered, and a later one replaces it.
    // EnsureInit carries it out, which also makes a Play issued right after SetController act on
    // the new controller.
    if (!initialised_) {
        pendingPlay_ = std::string(state);
        pendingPlayTime_ = normalizedTime;
        return;
    }
    if (!controller_) return;
    int s = controller_->FindState(state);
    if (s < 0) {
        if (warned_.insert("state:" + std::string(state)).second)
            Log::Warn("Animator on '{}': state '{}' does not exist in controller '{}'",
                      gameObject() ? gameObject()->name : std::string("?"), state, controllerName);
        return;
    }
    // Drops a running cross-fade, so the new state has full weight at once. Playing the state that
    // is already current restarts it, and events at its entry point can fire again.
    inTransition_ = false;
    Enter(current_, s, normalizedTime);
}

// Unlike Play this loads the controller at once, since a fade needs a current state to fade from.
// Called during a cross-fade, it replaces the destination and starts the fade again from current_.
void Animator::CrossFade(std::string_view state, float duration, float normalizedTime) {
    if (!EnsureInit()) return;
    int s = controller_->FindState(state);
    if (s < 0) {
        Play(state, normalizedTime);  // logs the unknown name
        return;
    }
    StartTransition(s, duration, normalizedTime);
}

std::string Animator::CurrentStateName() {
    if (!EnsureInit() || current_.state < 0) return {};
    return controller_->states[current_.state].name;
}
bool Animator::IsInState(std::string_view s) { return CurrentStateName() == s; }
float Animator::CurrentNormalizedTime() { return EnsureInit() ? static_cast<float>(current_.time) : 0.0f; }
bool Animator::IsInTransition() { return EnsureInit() && inTransition_; }
std::string Animator::NextStateName() {
    if (!EnsureInit() || !inTransition_ || next_.state < 0) return {};
    return controller_->states[next_.state].name;
}

// Drops whatever was derived from the old plan; the new controller is loaded by the next call that
// needs it. A Play still waiting in pendingPlay_ is kept for it.
void Animator::SetController(std::string name) {
    controllerName = std::move(name);
    initialised_ = false;
    plan_.reset();
    controller_ = nullptr;
    blendState_ = -1;  // its weights point into the old plan
    // These are indices into the old parameter list and could lie outside the new one.
    paramMemo_.fill(-1);
    values_.clear();
    warned_.clear();
    pending_.clear();
    current_ = {};
    next_ = {};
    inTransition_ = false;
    // State keys belong to a plan, so a remembered key could match an unrelated state of the next
    // controller and suppress its transitions.
    settledState_ = -1;
    Rebind();
}

// Clears the entries but keeps the sizes, so slots stay valid. The next time a clip poses a bone,
// FindBone takes the local position and scale it has at that moment as its rest, so call this
// while the rig stands as it should rest.
void Animator::Rebind() {
    for (auto& b : bindings_) b = {};
    for (auto& a : acc_) a = {};
}

void Animator::Enter(Playing& p, int state, float normalizedTime) {
    p.state = state;
    p.time = normalizedTime;
    if (state >= 0)
        if (const int i = plan_->states[state].cycleOffsetParameter; i >= 0) p.time += values_[i].f;
    p.fresh = true;
}

// With no duration the state is swapped in at once. Otherwise current_ keeps playing beside next_
// until Evaluate finds the fade complete. A fade begun by CheckTransitions has weight 0 for the
// rest of that frame, so the old state is still posed in full.
void Animator::StartTransition(int to, float duration, float offset) {
    if (duration <= 0) {
        inTransition_ = false;
        Enter(current_, to, offset);
        return;
    }
    inTransition_ = true;
    transitionElapsed_ = 0;
    transitionDuration_ = duration;
    Enter(next_, to, offset);
}

// The conditions are joined by "and", so an empty list holds, which is how a transition with just
// an exit time passes. Greater and Less are strict: 0.5 is not greater than a threshold of 0.5.
// Equals and NotEqual compare the integer field with the rounded threshold. Triggers are read as
// bools here and are cleared only once the transition is taken.
bool Animator::ConditionsHold(const std::vector<Condition>& conditions) const {
    for (const Condition& c : conditions) {
        if (c.parameter < 0) return false;
        const Value& v = values_[c.parameter];
        float num = c.type == ParamType::Int ? static_cast<float>(v.i) : v.f;
        bool ok = false;
        switch (c.op) {
            case ConditionOp::Greater:
                ok = num > c.threshold;
                break;
            case ConditionOp::Less:
                ok = num < c.threshold;
                break;
            case ConditionOp::Equals:
                ok = v.i == c.rounded;
                break;
            case ConditionOp::NotEqual:
                ok = v.i != c.rounded;
                break;
            case ConditionOp::If:
                ok = v.b;
                break;
            case ConditionOp::IfNot:
                ok = !v.b;
                break;
        }
        if (!ok) return false;
    }
    return true;
}

void Animator::CheckTransitions() {
    // A running cross-fade is not interrupted.
    if (inTransition_ || current_.state < 0) return;
    const auto& states = plan_->states;
    // The key is itself an index into states: it picks the transition list to search, and two
    // states with the same key count as the same state below.
    const int cur = states[current_.state].key;
    // Nothing these conditions read has changed since they last all failed here.
    if (cur == settledState_ && paramsVersion_ == settledVersion_) return;
    // Runs after the conditions have held, so a transition that fails leaves its triggers set for
    // another one or a later frame.
    auto take = [&](const CompiledController::Transition& t) {
        for (const Condition& cond : t.conditions)
            if (cond.parameter >= 0 && cond.type == ParamType::Trigger) {
                values_[cond.parameter].b = false;
                ++paramsVersion_;
            }
        StartTransition(t.to, t.source->duration, t.source->offset);
    };
    // Transitions from this state first, then those from any state.
    for (const int id : states[cur].transitions) {
        const CompiledController::Transition& t = plan_->transitions[id];
        // Time is not wrapped, so an exit time of 1.5 is reached half-way through the second pass
        // and stays reached from then on. The first transition in list order that passes wins.
        if (t.source->hasExitTime && current_.time < t.source->exitTime) continue;
        if (!ConditionsHold(t.conditions)) continue;
        return take(t);
    }
    for (const int id : plan_->anyTransitions) {
        const CompiledController::Transition& t = plan_->transitions[id];
        // Without this a bool that stays true would restart its own state again and again.
        if (t.to >= 0 && states[t.to].key == cur && !t.source->canTransitionToSelf) continue;
        if (t.source->hasExitTime && current_.time < t.source->exitTime) continue;
        if (!ConditionsHold(t.conditions)) continue;
        return take(t);
    }
    // Exit times are reached by time alone: those states look again every frame.
    if (!states[cur].exitTimed) {
        // Reached only when no transition was taken. The next write that changes a parameter moves
        // the version on and reopens the search.
        settledState_ = cur;
        settledVersion_ = paramsVersion_;
    }
}

// The factors multiply: a state speed of 2, an animator speed of 0.5 and a parameter at 1.5 give
// 1.5. A negative product plays backwards.
float Animator::StateSpeed(int state) const {
    const CompiledController::State& st = plan_->states[static_cast<size_t>(state)];
    float s = st.speed * speed;
    if (const int i = st.speedParameter; i >= 0)
        s *= st.speedParameterInt ? static_cast<float>(values_[i].i) : values_[i].f;
    return s;
}

std::span<const Animator::WeightedClip> Animator::BlendClips(int state, float v) const {
    const auto& clips = plan_->states[state].clips;
    const AnimatorState& st = controller_->states[state];
    blendState_ = state;
    blendValue_ = v;
    const auto& ch = st.blend;
    size_t n = ch.size();
    auto& out = blendScratch_;
    out.assign(clips.begin(), clips.end());
    for (auto& c : out) c.weight = 0;
    if (n == 1 || v <= ch[0].threshold) {
        out[0].weight = 1;
    } else if (v >= ch[n - 1].threshold) {
        out[n - 1].weight = 1;
    } else {
        for (size_t i = 0; i + 1 < n; ++i) {
            // Both ends are included, so a value on an inner threshold is taken by the segment
            // below it with k = 1. With thresholds 0, 2, 2 and 6, a value of 2 therefore plays the
            // first of the two children at 2.
            if (v >= ch[i].threshold && v <= ch[i + 1].threshold) {
                float span = ch[i + 1].threshold - ch[i].threshold;
                float k = span > 0 ? (v - ch[i].threshold) / span : 1.0f;
                out[i].weight = 1 - k;
                out[i + 1].weight = k;
                break;
            }
        }
    }
    return out;
}

float Animator::StateLength(std::span<const WeightedClip> clips) {
    // A blend runs its children in step: its length is their weighted mean.
    float len = 0, w = 0;
    for (const WeightedClip& c : clips) {
        len += c.clip->length * c.weight;
        w += c.weight;
    }
    // For clips of 1 and 0.5 seconds at weights 0.75 and 0.25 this is 0.875. With no weight or no
    // length it is 1, so that AdvanceState can divide by it.
    return w > 0 && len > 0 ? len / w : 1.0f;
}

// Moves one state forward and collects the events and root motion of the step. The state's weight
// in a cross-fade scales the motion but not the time, so both states of a fade run at their own
// pace.
void Animator::AdvanceState(Playing& p, float dt, float weight, Vec2& rootMotion) {
    if (p.state < 0) return;
    const auto clips = StateClips(p.state);
    const float len = StateLength(clips);
    const double before = p.time;
    // Seconds become a share of the state's length: 0.1 seconds at speed 1 in a state of 2 seconds
    // adds 0.05.
    const double after = before + static_cast<double>(dt * StateSpeed(p.state)) / len;
    const bool fresh = p.fresh;
    p.fresh = false;
    // Backward playback stops at the start of the state instead of running into negative time.
    p.time = std::max(after, 0.0);

    // Events come from the child that leads the blend, so a blend of two clips that
    // share an event calls it once.
    size_t lead = 0;
    // Strictly greater, so on equal weights the earlier child leads.
    for (size_t i = 1; i < clips.size(); ++i)
        if (clips[i].weight > clips[lead].weight) lead = i;
    float rmScale = 1;
    if (const int i = plan_->states[p.state].rootMotionParameter; i >= 0) rmScale = values_[i].f;
    for (size_t i = 0; i < clips.size(); ++i) {
        const CompiledClip& cc = *clips[i].clip;
        // The same normalised step is turned into each clip's own seconds, which keeps the
        // children in phase: 0.5 is second 1 of a 2-second clip and second 0.4 of a 0.8-second
        // one.
        double a = before * cc.length, b = p.time * cc.length;
        // A state whose weight has reached 0, such as the source on the last step of a fade,
        // raises no events.
        if (i == lead && weight > 0 && cc.hasEvents) {
            // Entering a state includes its first instant, so an event at 0 fires.
            double from = fresh ? a - 1e-6 : a;
            cc.clip->EventsBetween(from, b, [&](const AnimationEvent& e) { pending_.push_back(&e); });
        }
        if (clips[i].weight > 0 && weight > 0)
            rootMotion += (cc.hasRootMotion ? cc.clip->RootMotion(a, b) : Vec2{}) *
                          (clips[i].weight * weight * rmScale);
    }
}

namespace {

// One track's share of its bone's blend at weight w (the accumulators of SampleState).
template <class Acc>
[[gnu::always_inline]] inline void Accumulate(Acc& a, const CompiledTrack& track, float t, float w,
                                              uint16_t* hints) {
    // The three channels carry separate weight sums, because a track may lack any of them. A clip
    // without a scale curve thus does not dilute the scale of the others.
    if (!track.rotation.empty()) {
        float r = track.rotation.Sample(t, 0, hints);
        // Angles are averaged around the first one, so 170 and -170 meet at 180.
        if (a.rotW == 0) a.rotRef = r;
        // With 170 as the reference, -170 is counted as 190, so at weights of 0.5 the sum is 85 +
        // 95 = 180.
        a.rot += (a.rotRef + WrapAngle(r - a.rotRef)) * w;
        a.rotW += w;
    }
    if (!track.position.empty()) {
        a.pos += track.position.Sample2(t, hints) * w;
        a.posW += w;
    }
    if (!track.scale.empty()) {
        a.scl += track.scale.Sample2(t, hints) * w;
        a.sclW += w;
    }
}

}  // namespace

// Adds to the accumulators without clearing them, so both states of a cross-fade can be sampled
// one after the other. ApplyPose must follow, to use the sums and reset them.
void Animator::SampleState(const Playing& p, float weight) {
    if (p.state < 0 || weight <= 0) return;
    for (const WeightedClip& c : StateClips(p.state)) {
        float w = c.weight * weight;
        if (w <= 0) continue;
        float t = c.clip->LocalTime(p.time * c.clip->length);
        for (const CompiledTrack& track : c.clip->tracks)
            Accumulate(acc_[track.slot], track, t, w, cursors_.data());
    }
}

Transform* Animator::FindBone(size_t i) {
    Binding& b = bindings_[i];
    // Set even when the search fails, so a bone the rig lacks is not searched for each frame.
    b.resolved = true;
    b.bone = nullptr;
    b.transform = nullptr;
    if (Transform* t = transform().Find(plan_->bonePaths[i])) {
        b.bone = t->gameObject();
        b.transform = t;
        // The rest pose is taken here, before the clip first writes to the bone; position and
        // scale curves are applied relative to it.
        b.restPosition = t->localPosition;
        b.restScale = t->localScale;
    } else {
        Log::Debug("Animator on '{}': no bone at '{}'", gameObject()->name, plan_->bonePaths[i]);
    }
    return b.transform;
}

const CompiledClip* Animator::LoneClip(const Playing& p) const {
    if (inTransition_ || p.state < 0) return nullptr;
    const CompiledClip* lone = nullptr;
    // As SampleState at weight 1 skips a clip: a NaN weight is sampled (and blends to nothing).
    for (const WeightedClip& c : StateClips(p.state)) {
        if (c.weight <= 0) continue;
        // Just one child may carry weight, and it must be exactly 1, since PoseLone applies no
        // weights.
        if (lone || c.weight != 1.0f) return nullptr;
        lone = c.clip;
    }
    // Two tracks on one bone need averaging; written directly, the second would overwrite the
    // first.
    return lone && lone->distinctBones ? lone : nullptr;
}

// Writes curve values straight to the bones. Rotation replaces the old one, position is added to
// the rest and scale multiplies it: a rest x of 2 with an offset of 0.5 gives 2.5, and a bone
// mirrored by a rest scale of -1 stays mirrored. z is left as it is. A curve of one key uses its
// stored value instead of sampling.
void Animator::PoseLone(const Playing& p, const CompiledClip& c) {
    const float time = c.LocalTime(p.time * c.length);
    uint16_t* hints = cursors_.data();
    for (const CompiledTrack& track : c.tracks) {
        Transform* t = Bone(static_cast<size_t>(track.slot));
        if (!t) continue;
        const Binding& b = bindings_[static_cast<size_t>(track.slot)];
        if (const auto& k = track.rotation.keys; !k.empty())
            t->localRotation = k.size() == 1
                                   ? track.loneRotation
                                   : CompiledController::LoneRotation(track.rotation.Sample(time, 0, hints));
        if (const auto& k = track.position.keys; !k.empty()) {
            const Vec2 off = k.size() == 1
                                 ? track.lonePosition
                                 : CompiledController::LoneOffset(track.position.Sample2(time, hints));
            t->localPosition = {b.restPosition.x + off.x, b.restPosition.y + off.y, t->localPosition.z};
        }
        if (const auto& k = track.scale.keys; !k.empty()) {
            const Vec2 f = k.size() == 1 ? track.loneScale
                                         : CompiledController::LoneOffset(track.scale.Sample2(time, hints));
            t->localScale = {b.restScale.x * f.x, b.restScale.y * f.y, t->localScale.z};
        }
    }
}

void Animator::WriteBone(Transform& t, const Binding& b, const Acc& a) {
    // Weights below 1 (fading in from a state that leaves the bone alone) blend
    // with the bone's present value.
    if (a.rotW > 0) {
        // The sum is divided by its weight first, then that weight sets how far the bone moves.
        // One clip at 90 degrees and weight 0.5 sums to 45, giving a target of 90; a bone now at
        // 10 goes to 50. From 0.9999 on the target is taken whole, so rounding in the summed
        // weights does not let the old value leak in.
        float target = a.rot / a.rotW;
        t.localRotation =
            a.rotW >= 0.9999f ? target : t.localRotation + WrapAngle(target - t.localRotation) * a.rotW;
    }
    if (a.posW > 0) {
        Vec2 off = a.pos / a.posW;
        Vec3 target{b.restPosition.x + off.x, b.restPosition.y + off.y, t.localPosition.z};
        t.localPosition = a.posW >= 0.9999f ? target : Vec3::Lerp(t.localPosition, target, a.posW);
    }
    if (a.sclW > 0) {
        Vec2 f = a.scl / a.sclW;
        Vec3 target{b.restScale.x * f.x, b.restScale.y * f.y, t.localScale.z};
        t.localScale = a.sclW >= 0.9999f ? target : Vec3::Lerp(t.localScale, target, a.sclW);
    }
}

// Each refusal comes before the first bone is written, so the caller can fall back to the
// accumulators with nothing half done.
bool Animator::PoseTwo(const Playing& p) {
    if (inTransition_ || p.state < 0) return false;
    const auto clips = StateClips(p.state);
    if (clips.size() != 2) return false;
    const WeightedClip &c0 = clips[0], &c1 = clips[1];
    // At state weight 1 these are the weights SampleState uses; NaN and one-sided blends go there.
    if (!(c0.weight > 0 && c1.weight > 0) || !c0.clip->distinctBones || !c1.clip->distinctBones) return false;
    const float w0 = c0.weight * 1.0f, w1 = c1.weight * 1.0f;
    const CompiledClip &clip0 = *c0.clip, &clip1 = *c1.clip;
    const float t0 = clip0.LocalTime(p.time * clip0.length), t1 = clip1.LocalTime(p.time * clip1.length);
    const CompiledTrack *a = c0.clip->tracks.data(), *aEnd = a + c0.clip->tracks.size();
    const CompiledTrack *b = c1.clip->tracks.data(), *bEnd = b + c1.clip->tracks.size();
    uint16_t* hints = cursors_.data();
    // Both lists are in bone order: walk them together, each bone blended as SampleState and
    // ApplyPose blend it, first clip first.
    while (a != aEnd || b != bEnd) {
        Acc acc;
        int slot;
        // A merge of two sorted lists: with slots 1, 3 and 1, 2 it blends slot 1 from both, then
        // takes 2 from the second clip and 3 from the first.
        if (b == bEnd || (a != aEnd && a->slot < b->slot)) {
            slot = a->slot;
            Accumulate(acc, *a++, t0, w0, hints);
        } else if (a == aEnd || b->slot < a->slot) {
            slot = b->slot;
            Accumulate(acc, *b++, t1, w1, hints);
        } else {
            slot = a->slot;
            Accumulate(acc, *a++, t0, w0, hints);
            Accumulate(acc, *b++, t1, w1, hints);
        }
        if (acc.rotW <= 0 && acc.posW <= 0 && acc.sclW <= 0) continue;
        if (Transform* t = Bone(static_cast<size_t>(slot)))
            WriteBone(*t, bindings_[static_cast<size_t>(slot)], acc);
    }
    return true;
}

// Bones that received no weight are skipped and keep their value.
void Animator::ApplyPose() {
    for (size_t i = 0; i < bindings_.size(); ++i) {
        Acc& a = acc_[i];
        if (a.rotW <= 0 && a.posW <= 0 && a.sclW <= 0) continue;
        if (Transform* bone = Bone(i)) WriteBone(*bone, bindings_[i], a);
        // Reset even when the bone is missing; otherwise its sums would grow from frame to frame.
        a = {};
    }
}

void Animator::Dispatch() {
    std::vector<const AnimationEvent*> events;
    // Taken out of pending_ first, so that receivers may change that list while this loop runs.
    events.swap(pending_);
    // The events live in the plan's clips: a receiver that switches the controller must not
    // free them under this loop.
    const std::shared_ptr<const CompiledController> keep = plan_;
    // A receiver may destroy this animator, so this reference is tested before members are touched
    // again. The component references do the same for components destroyed by an earlier receiver.
    Ref<Animator> self(this);
    GameObject* go = gameObject();
    std::vector<Ref<Component>> comps;
    for (const AnimationEvent* e : events) {
        if (!self) return;
        // Receivers as the object has them when the event comes (an earlier one may add some).
        comps.clear();
        for (const auto& c : go->components()) comps.emplace_back(c.get());
        bool handled = false;
        // The loop does not stop at the first taker: each component that has the method gets the
        // call.
        for (auto& c : comps)
            if (c && c->CallMethod(e->function, e->argument)) handled = true;
        if (!handled && self && warned_.insert("event:" + e->function).second)
            Log::Warn("Animation event '{}' on '{}' has no receiver", e->function, go->name);
    }
    // Hand the buffer back for the next frame's events, unless a receiver queued more.
    if (self && pending_.empty()) {
        events.clear();
        pending_.swap(events);
    }
}

void Animator::Evaluate(float dt) {
    if (!EnsureInit() || current_.state < 0) return;
    Vec2 rootMotion{};
    float nextWeight = 0;
    if (inTransition_) {
        // The absolute speed lets a fade finish while playing backwards; at speed 0 it stands
        // still. With a duration of 0.2 and 0.05 elapsed, the next state weighs 0.25 and the
        // current one 0.75.
        transitionElapsed_ += dt * std::fabs(speed);
        nextWeight = transitionDuration_ > 0 ? Clamp01(transitionElapsed_ / transitionDuration_) : 1.0f;
    }
    AdvanceState(current_, dt, 1.0f - nextWeight, rootMotion);
    if (inTransition_) AdvanceState(next_, dt, nextWeight, rootMotion);
    // The destination becomes current before transitions are checked, so it may be left again in
    // this same frame. nextWeight goes back to 0 so that it is posed at full weight.
    if (inTransition_ && nextWeight >= 1.0f) {
        current_ = next_;
        inTransition_ = false;
        nextWeight = 0;
    }
    // Follows the time step, so an exit time reached in this frame acts now, and comes before
    // posing, so an instant change of state shows at once.
    CheckTransitions();

    // The two short paths cover one clip, or a blend of two, at full weight. The accumulators
    // handle the rest, cross-fades included.
    if (const CompiledClip* lone = LoneClip(current_)) {
        PoseLone(current_, *lone);
    } else if (!PoseTwo(current_)) {
        SampleState(current_, 1.0f - nextWeight);
        if (inTransition_) SampleState(next_, nextWeight);
        ApplyPose();
    }

    if (applyRootMotion && (rootMotion.x != 0 || rootMotion.y != 0)) {
        Transform& t = transform();
        // The clip's +x is the figure's forward: mirrored figures move the other way.
        Vec2 d{rootMotion.x * t.localScale.x, rootMotion.y * t.localScale.y};
        // Scaled and then turned into the parent's space, where localPosition lives: a motion of
        // 0.2 with a scale x of -1 and no rotation moves x by -0.2.
        d = d.Rotated(t.localRotation);
        t.localPosition.x += d.x;
        t.localPosition.y += d.y;
    }
    // Last, because receivers should find the bones posed and the object moved, and because one
    // may destroy this animator, after which no member may be used.
    if (!pending_.empty()) Dispatch();
}

}  // namespace qm
