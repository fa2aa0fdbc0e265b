#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationLibrary.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/core/Log.h"

namespace qm {

namespace {
const std::shared_ptr<const AnimationClip>& EmptyClip() {
    // Stands in for a missing clip: poses nothing, but time and exit times still run.
    static const std::shared_ptr<const AnimationClip> empty = [] {
        auto c = std::make_shared<AnimationClip>();
        c->name = "(missing)";
        c->length = 1;
        return c;
    }();
    return empty;
}
}  // namespace

Animator::Animator(const Animator& o)
    : Component(o),
      controllerName(o.controllerName),
      speed(o.speed),
      applyRootMotion(o.applyRootMotion),
      unscaledTime(o.unscaledTime) {}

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
    initialised_ = true;
    controller_ = Animations::Controller(controllerName);
    if (!controller_) return false;
    const AnimatorController& c = *controller_;
    values_.resize(c.parameters.size());
    for (size_t i = 0; i < c.parameters.size(); ++i) {
        values_[i].f = c.parameters[i].defaultFloat;
        values_[i].i = c.parameters[i].defaultInt;
        values_[i].b = c.parameters[i].defaultBool;
    }
    stateClips_.resize(c.states.size());
    for (size_t s = 0; s < c.states.size(); ++s) {
        const AnimatorState& st = c.states[s];
        auto get = [](const std::string& n) {
            auto clip = Animations::Clip(n);
            return clip ? clip : EmptyClip();
        };
        if (st.isBlend())
            for (const auto& ch : st.blend) stateClips_[s].push_back(get(ch.clip));
        else
            stateClips_[s].push_back(get(st.clip));
    }
    Compile();
    if (!pendingPlay_.empty()) {
        int s = c.FindState(pendingPlay_);
        Enter(current_, s >= 0 ? s : c.FindState(c.defaultState), pendingPlayTime_);
        pendingPlay_.clear();
    } else {
        Enter(current_, c.FindState(c.defaultState), 0);
    }
    return true;
}

void Animator::Compile() {
    const AnimatorController& c = *controller_;
    auto param = [&c](const std::string& name) { return name.empty() ? -1 : c.FindParameter(name); };
    stateIndex_.assign(c.states.size(), {});
    for (size_t s = 0; s < c.states.size(); ++s) {
        const AnimatorState& st = c.states[s];
        StateIndex& x = stateIndex_[s];
        x.key = c.FindState(st.name);
        x.speedParameter = param(st.speedParameter);
        x.blendParameter = c.FindParameter(st.blendParameter);
        x.rootMotionParameter = param(st.rootMotionParameter);
    }
    transitions_.clear();
    anyTransitions_.clear();
    for (const AnimatorTransition& t : c.transitions) {
        Transition x{&t, c.FindState(t.to), {}};
        for (const auto& cond : t.conditions) {
            const int i = c.FindParameter(cond.parameter);
            x.conditions.push_back({i, i >= 0 ? c.parameters[i].type : ParamType::Float, cond.op,
                                    cond.threshold, static_cast<int>(std::lround(cond.threshold))});
        }
        const int id = static_cast<int>(transitions_.size());
        transitions_.push_back(std::move(x));
        if (t.from == "Any") {
            anyTransitions_.push_back(id);
        } else if (const int from = c.FindState(t.from); from >= 0) {
            stateIndex_[from].transitions.push_back(id);
        }
    }
    trackBindings_.assign(stateClips_.size(), {});
    for (size_t s = 0; s < stateClips_.size(); ++s) trackBindings_[s].resize(stateClips_[s].size());
}

int Animator::Param(std::string_view name, const char* use) {
    if (!EnsureInit()) return -1;
    int i = controller_->FindParameter(name);
    if (i < 0 && warned_.insert(std::string(name)).second)
        Log::Warn("Animator on '{}': parameter '{}' does not exist in controller '{}' ({})",
                  gameObject() ? gameObject()->name : std::string("?"), name, controllerName, use);
    return i;
}

void Animator::SetFloat(std::string_view n, float v) {
    int i = Param(n, "SetFloat");
    if (i < 0) return;
    if (controller_->parameters[i].type == ParamType::Int)
        values_[i].i = static_cast<int>(v);
    else
        values_[i].f = v;
}
void Animator::SetInt(std::string_view n, int v) {
    int i = Param(n, "SetInt");
    if (i < 0) return;
    values_[i].i = v;
    values_[i].f = static_cast<float>(v);
}
void Animator::SetBool(std::string_view n, bool v) {
    int i = Param(n, "SetBool");
    if (i >= 0) values_[i].b = v;
}
void Animator::SetTrigger(std::string_view n) {
    int i = Param(n, "SetTrigger");
    if (i >= 0) values_[i].b = true;
}
void Animator::ResetTrigger(std::string_view n) {
    int i = Param(n, "ResetTrigger");
    if (i >= 0) values_[i].b = false;
}
float Animator::GetFloat(std::string_view n) {
    int i = Param(n, "GetFloat");
    if (i < 0) return 0;
    return controller_->parameters[i].type == ParamType::Int ? static_cast<float>(values_[i].i)
                                                             : values_[i].f;
}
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

const AnimatorController* Animator::controller() { return EnsureInit() ? controller_.get() : nullptr; }

void Animator::Play(std::string_view state, float normalizedTime) {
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
    inTransition_ = false;
    Enter(current_, s, normalizedTime);
}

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

void Animator::SetController(std::string name) {
    controllerName = std::move(name);
    initialised_ = false;
    controller_.reset();
    stateClips_.clear();
    values_.clear();
    warned_.clear();
    pending_.clear();
    current_ = {};
    next_ = {};
    inTransition_ = false;
    Rebind();
}

void Animator::Rebind() {
    bindings_.clear();
    acc_.clear();
    for (auto& state : trackBindings_)
        for (auto& index : state) index.clear();
}

void Animator::Enter(Playing& p, int state, float normalizedTime) {
    p.state = state;
    p.time = normalizedTime;
    if (state >= 0) {
        const AnimatorState& st = controller_->states[state];
        if (!st.cycleOffsetParameter.empty()) {
            int i = controller_->FindParameter(st.cycleOffsetParameter);
            if (i >= 0) p.time += values_[i].f;
        }
    }
    p.fresh = true;
}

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
    const int cur = stateIndex_[current_.state].key;
    auto take = [&](const Transition& t) {
        for (const Condition& cond : t.conditions)
            if (cond.parameter >= 0 && cond.type == ParamType::Trigger) values_[cond.parameter].b = false;
        StartTransition(t.to, t.source->duration, t.source->offset);
    };
    // Transitions from this state first, then those from any state.
    for (const int id : stateIndex_[cur].transitions) {
        const Transition& t = transitions_[id];
        if (t.source->hasExitTime && current_.time < t.source->exitTime) continue;
        if (!ConditionsHold(t.conditions)) continue;
        return take(t);
    }
    for (const int id : anyTransitions_) {
        const Transition& t = transitions_[id];
        if (t.to >= 0 && stateIndex_[t.to].key == cur && !t.source->canTransitionToSelf) continue;
        if (t.source->hasExitTime && current_.time < t.source->exitTime) continue;
        if (!ConditionsHold(t.conditions)) continue;
        return take(t);
    }
}

float Animator::StateSpeed(int state) const {
    const AnimatorState& st = controller_->states[state];
    float s = st.speed * speed;
    if (const int i = stateIndex_[state].speedParameter; i >= 0)
        s *= controller_->parameters[i].type == ParamType::Int ? static_cast<float>(values_[i].i)
                                                               : values_[i].f;
    return s;
}

void Animator::StateClips(int state, std::vector<std::pair<const AnimationClip*, float>>& out) const {
    out.clear();
    const AnimatorState& st = controller_->states[state];
    const auto& clips = stateClips_[state];
    if (!st.isBlend()) {
        out.push_back({clips[0].get(), 1.0f});
        return;
    }
    const int pi = stateIndex_[state].blendParameter;
    float v = pi >= 0 ? values_[pi].f : 0;
    const auto& ch = st.blend;
    size_t n = ch.size();
    for (size_t i = 0; i < n; ++i) out.push_back({clips[i].get(), 0.0f});
    if (n == 1 || v <= ch[0].threshold) {
        out[0].second = 1;
    } else if (v >= ch[n - 1].threshold) {
        out[n - 1].second = 1;
    } else {
        for (size_t i = 0; i + 1 < n; ++i) {
            if (v >= ch[i].threshold && v <= ch[i + 1].threshold) {
                float span = ch[i + 1].threshold - ch[i].threshold;
                float k = span > 0 ? (v - ch[i].threshold) / span : 1.0f;
                out[i].second = 1 - k;
                out[i + 1].second = k;
                break;
            }
        }
    }
}

float Animator::StateLength(int state) const {
    // A blend runs its children in step: its length is their weighted mean.
    auto& clips = clipsScratch_;
    StateClips(state, clips);
    float len = 0, w = 0;
    for (auto& [clip, cw] : clips) {
        len += clip->length * cw;
        w += cw;
    }
    return w > 0 && len > 0 ? len / w : 1.0f;
}

void Animator::AdvanceState(Playing& p, float dt, float weight, Vec2& rootMotion) {
    if (p.state < 0) return;
    const float len = StateLength(p.state);
    const double before = p.time;
    const double after = before + static_cast<double>(dt * StateSpeed(p.state)) / len;
    const bool fresh = p.fresh;
    p.fresh = false;
    p.time = std::max(after, 0.0);

    auto& clips = clipsScratch_;
    StateClips(p.state, clips);
    // Events come from the child that leads the blend, so a blend of two clips that
    // share an event calls it once.
    size_t lead = 0;
    for (size_t i = 1; i < clips.size(); ++i)
        if (clips[i].second > clips[lead].second) lead = i;
    float rmScale = 1;
    if (const int i = stateIndex_[p.state].rootMotionParameter; i >= 0) rmScale = values_[i].f;
    for (size_t i = 0; i < clips.size(); ++i) {
        const AnimationClip& clip = *clips[i].first;
        double a = before * clip.length, b = p.time * clip.length;
        if (i == lead && weight > 0) {
            // Entering a state includes its first instant, so an event at 0 fires.
            double from = fresh ? a - 1e-6 : a;
            clip.EventsBetween(from, b, [&](const AnimationEvent& e) {
                pending_.push_back({e.function, e.argument});
            });
        }
        if (clips[i].second > 0 && weight > 0)
            rootMotion += clip.RootMotion(a, b) * (clips[i].second * weight * rmScale);
    }
}

int Animator::BindingFor(const std::string& path) {
    for (size_t i = 0; i < bindings_.size(); ++i)
        if (bindings_[i].path == path) return static_cast<int>(i);
    Binding b;
    b.path = path;
    bindings_.push_back(std::move(b));
    acc_.push_back({});
    return static_cast<int>(bindings_.size() - 1);
}

void Animator::SampleState(const Playing& p, float weight) {
    if (p.state < 0 || weight <= 0) return;
    auto& clips = clipsScratch_;
    StateClips(p.state, clips);
    for (size_t ci = 0; ci < clips.size(); ++ci) {
        float w = clips[ci].second * weight;
        if (w <= 0) continue;
        const AnimationClip& clip = *clips[ci].first;
        float t = clip.LocalTime(p.time * clip.length);
        std::vector<int>& index = trackBindings_[p.state][ci];
        if (index.size() != clip.tracks.size()) {
            index.clear();
            for (const auto& track : clip.tracks) index.push_back(BindingFor(track.path));
        }
        for (size_t k = 0; k < clip.tracks.size(); ++k) {
            const BoneTrack& track = clip.tracks[k];
            Acc& a = acc_[index[k]];
            if (!track.rotation.empty()) {
                float r = track.rotation.Sample(t, 0, clip.length, clip.loop);
                // Angles are averaged around the first one, so 170 and -170 meet at 180.
                if (a.rotW == 0) a.rotRef = r;
                a.rot += (a.rotRef + WrapAngle(r - a.rotRef)) * w;
                a.rotW += w;
            }
            if (!track.position.empty()) {
                a.pos += track.position.Sample2(t, clip.length, clip.loop) * w;
                a.posW += w;
            }
            if (!track.scale.empty()) {
                a.scl += track.scale.Sample2(t, clip.length, clip.loop) * w;
                a.sclW += w;
            }
        }
    }
}

void Animator::ApplyPose() {
    Transform& root = transform();
    for (size_t i = 0; i < bindings_.size(); ++i) {
        Acc& a = acc_[i];
        Binding& b = bindings_[i];
        if (a.rotW <= 0 && a.posW <= 0 && a.sclW <= 0) continue;
        if (b.resolved && !b.bone && b.hadBone) b.resolved = false;  // the bone died: look again once
        if (!b.resolved) {
            b.resolved = true;
            b.hadBone = false;
            if (Transform* t = root.Find(b.path)) {
                b.bone = t->gameObject();
                b.hadBone = true;
                b.restPosition = t->localPosition;
                b.restScale = t->localScale;
            } else {
                Log::Debug("Animator on '{}': no bone at '{}'", gameObject()->name, b.path);
            }
        }
        GameObject* bone = b.bone.get();
        if (!bone) {
            a = {};
            continue;
        }
        Transform& t = bone->transform();
        // Weights below 1 (fading in from a state that leaves the bone alone) blend
        // with the bone's present value.
        if (a.rotW > 0) {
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
        a = {};
    }
}

void Animator::Dispatch() {
    if (pending_.empty()) return;
    auto events = std::move(pending_);
    pending_.clear();
    Ref<Animator> self(this);
    GameObject* go = gameObject();
    for (const auto& e : events) {
        if (!self) return;
        std::vector<Ref<Component>> comps;
        for (const auto& c : go->components()) comps.emplace_back(c.get());
        bool handled = false;
        for (auto& c : comps)
            if (c && c->CallMethod(e.function, e.argument)) handled = true;
        if (!handled && self && warned_.insert("event:" + e.function).second)
            Log::Warn("Animation event '{}' on '{}' has no receiver", e.function, go->name);
    }
}

void Animator::Evaluate(float dt) {
    if (!EnsureInit() || current_.state < 0) return;
    Vec2 rootMotion{};
    float nextWeight = 0;
    if (inTransition_) {
        transitionElapsed_ += dt * std::fabs(speed);
        nextWeight = transitionDuration_ > 0 ? Clamp01(transitionElapsed_ / transitionDuration_) : 1.0f;
    }
    AdvanceState(current_, dt, 1.0f - nextWeight, rootMotion);
    if (inTransition_) AdvanceState(next_, dt, nextWeight, rootMotion);
    if (inTransition_ && nextWeight >= 1.0f) {
        current_ = next_;
        inTransition_ = false;
        nextWeight = 0;
    }
    CheckTransitions();

    SampleState(current_, 1.0f - nextWeight);
    if (inTransition_) SampleState(next_, nextWeight);
    ApplyPose();

    if (applyRootMotion && (rootMotion.x != 0 || rootMotion.y != 0)) {
        Transform& t = transform();
        // The clip's +x is the figure's forward: mirrored figures move the other way.
        Vec2 d{rootMotion.x * t.localScale.x, rootMotion.y * t.localScale.y};
        d = d.Rotated(t.localRotation);
        t.localPosition.x += d.x;
        t.localPosition.y += d.y;
    }
    Dispatch();
}

}  // namespace qm
