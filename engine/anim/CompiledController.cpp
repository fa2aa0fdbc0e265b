/*
 * Turns an authored controller into index tables, so that playing it needs no lookups by name. The
 * stages depend on each other: the states' clips are gathered and each distinct one is compiled
 * once, then states take pointers into that finished clip array, then transitions are attached to
 * their source states, and last each state learns whether an exit time concerns it. The result
 * holds on to the source controller because its transitions point into it.
 */
#include "engine/anim/CompiledController.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationLibrary.h"

namespace qm {

namespace {

const std::shared_ptr<const AnimationClip>& EmptyClip() {
    // Stands in for a missing clip: poses nothing, but time and exit times still run.
    static const std::shared_ptr<const AnimationClip> empty = [] {
        auto c = std::make_shared<AnimationClip>();
        c->name = "(missing)";
        // With a length of 1, seconds and normalised time are the same number, and dividing by the
        // length stays valid.
        c->length = 1;
        return c;
    }();
    return empty;
}

}  // namespace

// Length and loop enter every tangent, so a compiled curve fits only the clip timing it was built
// with. A curve of one key returns its value before tangents would be read, so it gets none.
CompiledCurve::CompiledCurve(const Curve& curve, float length, bool loop)
    : keys(curve.keys), interpolation(curve.interpolation) {
    if (interpolation != Interpolation::Smooth || keys.size() < 2) return;
    tangents.resize(keys.size());
    for (size_t j = 0; j < keys.size(); ++j)
        for (int c = 0; c < 2; ++c)
            tangents[j][c] = detail::SmoothTangent(keys, static_cast<int>(j), c, length, loop);
}

std::shared_ptr<const CompiledController> CompiledController::Build(
    std::shared_ptr<const AnimatorController> controller) {
    if (!controller) return nullptr;
    auto out = std::make_shared<CompiledController>();
    CompiledController& x = *out;
    x.source = std::move(controller);
    const AnimatorController& c = *x.source;

    // Clips in the order the states name them, each compiled once.
    std::vector<std::shared_ptr<const AnimationClip>> distinct;
    auto clipIndex = [&](const std::string& name) {
        auto clip = Animations::Clip(name);
        if (!clip) clip = EmptyClip();
        for (size_t i = 0; i < distinct.size(); ++i)
            if (distinct[i] == clip) return static_cast<int>(i);
        distinct.push_back(std::move(clip));
        return static_cast<int>(distinct.size() - 1);
    };
    std::vector<std::vector<int>> stateClips(c.states.size());
    for (size_t s = 0; s < c.states.size(); ++s) {
        const AnimatorState& st = c.states[s];
        if (st.isBlend())
            for (const auto& ch : st.blend) stateClips[s].push_back(clipIndex(ch.clip));
        else
            stateClips[s].push_back(clipIndex(st.clip));
    }
    // Sized once, before states take addresses of its elements below. Growing it later would move
    // the elements and leave State::clips dangling.
    x.clips.resize(distinct.size());
    for (size_t i = 0; i < distinct.size(); ++i) {
        const AnimationClip& clip = *distinct[i];
        CompiledClip& cc = x.clips[i];
        cc.clip = distinct[i];
        cc.length = clip.length;
        cc.loop = clip.loop;
        cc.hasEvents = !clip.events.empty();
        cc.hasRootMotion = !clip.rootVelocity.empty();
        std::vector<CompiledTrack> tracks;
        tracks.reserve(clip.tracks.size());
        for (const BoneTrack& track : clip.tracks) {
            CompiledTrack t;
            auto at = std::find(x.bonePaths.begin(), x.bonePaths.end(), track.path);
            // A new path gets the index it is about to take: with two paths known, the third gets
            // slot 2. This comes before the test for keys, so a track dropped below still leaves
            // its path in bonePaths.
            t.slot = static_cast<int>(at - x.bonePaths.begin());
            if (at == x.bonePaths.end()) x.bonePaths.push_back(track.path);
            t.rotation = CompiledCurve(track.rotation, clip.length, clip.loop);
            t.position = CompiledCurve(track.position, clip.length, clip.loop);
            t.scale = CompiledCurve(track.scale, clip.length, clip.loop);
            if (t.rotation.empty() && t.position.empty() && t.scale.empty()) continue;
            // The counter runs on across clips, so each curve that qualifies has its own place in
            // an animator's single hint array. The comparison is strict, so keys at equal times
            // still count as sorted.
            for (CompiledCurve* curve : {&t.rotation, &t.position, &t.scale})
                if (curve->keys.size() >= 2 &&
                    std::is_sorted(curve->keys.begin(), curve->keys.end(),
                                   [](const Curve::Key& a, const Curve::Key& b) { return a.t < b.t; }))
                    curve->cursor = x.cursorCount++;
            if (t.rotation.keys.size() == 1) t.loneRotation = LoneRotation(t.rotation.keys[0].v[0]);
            if (t.position.keys.size() == 1)
                t.lonePosition = LoneOffset({t.position.keys[0].v[0], t.position.keys[0].v[1]});
            if (t.scale.keys.size() == 1)
                t.loneScale = LoneOffset({t.scale.keys[0].v[0], t.scale.keys[0].v[1]});
            tracks.push_back(std::move(t));
        }
        // Bone order: a bone's accumulators see its tracks in the clip's order all the same. The
        // order is sorted, not the tracks, which are large to move.
        std::vector<uint32_t> order(tracks.size());
        for (uint32_t j = 0; j < order.size(); ++j) order[j] = j;
        // Tracks with slots 2, 0, 2 give the order 1, 0, 2. Equal slots end up side by side, which
        // is why comparing neighbours below is enough to find a bone posed twice.
        std::stable_sort(order.begin(), order.end(),
                         [&](uint32_t a, uint32_t b) { return tracks[a].slot < tracks[b].slot; });
        cc.tracks.reserve(tracks.size());
        for (const uint32_t j : order) cc.tracks.push_back(std::move(tracks[j]));
        for (size_t j = 1; j < cc.tracks.size(); ++j)
            if (cc.tracks[j].slot == cc.tracks[j - 1].slot) cc.distinctBones = false;
    }

    auto param = [&c](const std::string& name) { return name.empty() ? -1 : c.FindParameter(name); };
    x.states.resize(c.states.size());
    for (size_t s = 0; s < c.states.size(); ++s) {
        const AnimatorState& st = c.states[s];
        State& y = x.states[s];
        // Transitions are attached by name to the first state that bears it, so a later state of
        // the same name must follow this index to find them.
        y.key = c.FindState(st.name);
        y.speedParameter = param(st.speedParameter);
        y.speed = st.speed;
        y.speedParameterInt = y.speedParameter >= 0 && c.parameters[y.speedParameter].type == ParamType::Int;
        y.blendParameter = c.FindParameter(st.blendParameter);
        y.rootMotionParameter = param(st.rootMotionParameter);
        y.cycleOffsetParameter = param(st.cycleOffsetParameter);
        y.blend = st.isBlend();
        for (int ci : stateClips[s]) y.clips.push_back({&x.clips[static_cast<size_t>(ci)], 1.0f});
    }
    for (const AnimatorTransition& t : c.transitions) {
        Transition y{&t, c.FindState(t.to), {}};
        for (const auto& cond : t.conditions) {
            const int i = c.FindParameter(cond.parameter);
            // A condition on an unknown parameter is kept with index -1; dropping it would loosen
            // the transition. Halves round away from zero: a threshold of 2.5 becomes 3 and -2.5
            // becomes -3.
            y.conditions.push_back({i, i >= 0 ? c.parameters[i].type : ParamType::Float, cond.op,
                                    cond.threshold, static_cast<int>(std::lround(cond.threshold))});
        }
        const int id = static_cast<int>(x.transitions.size());
        x.transitions.push_back(std::move(y));
        // The id is the place in the controller's order, so both lists keep that order. A
        // transition from an unknown state stays in the table, but no list refers to it.
        if (t.from == "Any") {
            x.anyTransitions.push_back(id);
        } else if (const int from = c.FindState(t.from); from >= 0) {
            x.states[static_cast<size_t>(from)].transitions.push_back(id);
        }
    }
    // Needs a pass of its own after every transition is attached. The lists are read through the
    // key, since a state that repeats a name has an empty list itself.
    for (State& y : x.states) {
        auto timed = [&x](int id) { return x.transitions[static_cast<size_t>(id)].source->hasExitTime; };
        const auto& own = x.states[static_cast<size_t>(y.key)].transitions;
        y.exitTimed = std::any_of(own.begin(), own.end(), timed) ||
                      std::any_of(x.anyTransitions.begin(), x.anyTransitions.end(), timed);
    }
    return out;
}

}  // namespace qm
