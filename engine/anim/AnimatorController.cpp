/*
 * Turns a controller's JSON text into an AnimatorController and finds its states and parameters by
 * name. Parameters are read first, then states, then transitions, because each stage checks names
 * against what the earlier ones stored. Faults are collected as messages in one shared list and
 * reading goes on: a bad parameter is skipped, a state is skipped or repaired, a transition is
 * left out whole. The result is null only when the text is not a JSON object or no state remains.
 */
#include "engine/anim/AnimatorController.h"

#include <fmt/core.h>

#include <algorithm>
#include <optional>

#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"

namespace qm {

// The match is exact, including case, and the first one wins. The parser also uses the -1 to tell
// that a name is still free or was not declared.
int AnimatorController::FindState(std::string_view n) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindParameter(std::string_view n) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == n) return static_cast<int>(i);
    return -1;
}

namespace {
using ordered_json = nlohmann::ordered_json;

// The names are case-sensitive. On failure op keeps its old value, so the caller must check the
// result.
bool ReadOp(const std::string& s, ConditionOp& op) {
    static constexpr std::pair<const char*, ConditionOp> kOps[] = {
        {"Greater", ConditionOp::Greater},   {"Less", ConditionOp::Less}, {"Equals", ConditionOp::Equals},
        {"NotEqual", ConditionOp::NotEqual}, {"If", ConditionOp::If},     {"IfNot", ConditionOp::IfNot}};
    for (auto& [name, value] : kOps)
        if (s == name) {
            op = value;
            return true;
        }
    return false;
}

// A clip name becomes a file name under animations/: it must stay inside that folder.
void CheckClipName(JsonFields& f, std::string& clip) {
    // An empty name is allowed through, since a state with a blend needs no clip of its own.
    if (clip.empty() || PathStaysInside(clip)) return;
    f.Error(fmt::format("clip name \"{}\" leaves the animations folder; ignored", clip));
    clip.clear();
}

void ReadParameters(AnimatorController& c, JsonFields& f, std::string_view where,
                    std::vector<std::string>& problems) {
    std::size_t n = 0;
    const ordered_json* list = f.List("parameters", kMaxControllerParameters, n);
    for (std::size_t i = 0; list && i < n; ++i) {
        JsonFields pf((*list)[i], fmt::format("{}: parameters[{}]", where, i), problems);
        AnimatorParameter ap;
        std::string type;
        // Without a name or a type there is nothing to store, so the entry is dropped and the next
        // one is read.
        if (!pf.Str("name", ap.name, true, true) || !pf.Str("type", type, true)) continue;
        if (type == "float") {
            ap.type = ParamType::Float;
            pf.Float("default", ap.defaultFloat, -kMaxParameterValue, kMaxParameterValue);
        } else if (type == "int") {
            ap.type = ParamType::Int;
            pf.Int("default", ap.defaultInt, -kMaxParameterValue, kMaxParameterValue);
        } else if (type == "bool") {
            ap.type = ParamType::Bool;
            pf.Bool("default", ap.defaultBool);
        } else if (type == "trigger") {
            // A trigger reads no default from the file.
            ap.type = ParamType::Trigger;
        } else {
            pf.Error(fmt::format("\"type\" must be float, int, bool or trigger, not \"{}\"", type));
            continue;
        }
        // Look-ups by name return the first match, so a second entry of that name could not be
        // reached.
        if (c.FindParameter(ap.name) >= 0) {
            pf.Error(fmt::format("parameter '{}' is declared twice; the first is kept", ap.name));
            continue;
        }
        pf.Leftovers();
        c.parameters.push_back(std::move(ap));
    }
}

void ReadStates(AnimatorController& c, JsonFields& f, std::string_view where,
                std::vector<std::string>& problems) {
    std::size_t n = 0;
    const ordered_json* list = f.List("states", kMaxControllerStates, n);
    for (std::size_t i = 0; list && i < n; ++i) {
        JsonFields sf((*list)[i], fmt::format("{}: states[{}]", where, i), problems);
        AnimatorState st;
        if (!sf.Str("name", st.name, true, true)) continue;
        // Transitions write "Any" as their source to mean whichever state is playing; a state of
        // that name could not be told apart from it.
        if (st.name == "Any") {
            sf.Error("a state must not be named \"Any\"");
            continue;
        }
        if (c.FindState(st.name) >= 0) {
            sf.Error(fmt::format("state '{}' is declared twice; the first is kept", st.name));
            continue;
        }
        sf.Str("clip", st.clip);
        CheckClipName(sf, st.clip);
        if (const ordered_json* b = sf.Object("blend")) {
            JsonFields bf(*b, fmt::format("{}: states[{}] blend", where, i), problems);
            bf.Str("param", st.blendParameter, true, true);
            std::size_t m = 0;
            const ordered_json* children = bf.List("children", kMaxBlendChildren, m, true);
            for (std::size_t k = 0; children && k < m; ++k) {
                JsonFields cf((*children)[k], fmt::format("{}: states[{}] blend children[{}]", where, i, k),
                              problems);
                BlendChild child;
                // A child without a clip name is dropped. One whose name leaves the folder stays
                // with an empty name, so it keeps its place among the thresholds.
                if (!cf.Str("clip", child.clip, true, true)) continue;
                CheckClipName(cf, child.clip);
                cf.Float("threshold", child.threshold, -kMaxParameterValue, kMaxParameterValue);
                cf.Leftovers();
                st.blend.push_back(std::move(child));
            }
            bf.Leftovers();
            // Both are cleared together, so a state is left with a complete blend or none.
            if (st.blendParameter.empty() || st.blend.empty()) {
                sf.Error("a blend needs \"param\" and \"children\"; the state plays its clip");
                st.blendParameter.clear();
                st.blend.clear();
            }
            // BlendClips looks for the value between neighbours and holds the first and last child
            // outside the range, so thresholds must rise: 4, 0, 2 in the file become 0, 2, 4.
            // Stable, so children with equal thresholds keep the file's order.
            std::stable_sort(st.blend.begin(), st.blend.end(), [](const BlendChild& a, const BlendChild& b) {
                return a.threshold < b.threshold;
            });
        }
        // This is reported, but the state is still added, so transitions that name it remain
        // valid.
        if (!st.isBlend() && st.clip.empty())
            sf.Error(
                fmt::format("state '{}' needs a \"clip\" or a \"blend\"; it plays an empty clip", st.name));
        sf.Float("speed", st.speed, -kMaxStateSpeed, kMaxStateSpeed);
        sf.Str("speedParam", st.speedParameter);
        sf.Str("rootMotionParam", st.rootMotionParameter);
        sf.Str("cycleOffsetParam", st.cycleOffsetParameter);
        // These four names are optional, and an empty one means unused. Clearing an undeclared
        // name therefore switches off that one feature and keeps the state.
        for (std::string* p :
             {&st.blendParameter, &st.speedParameter, &st.rootMotionParameter, &st.cycleOffsetParameter})
            if (!p->empty() && c.FindParameter(*p) < 0) {
                sf.Error(fmt::format("state '{}' uses the undeclared parameter '{}'; ignored", st.name, *p));
                p->clear();
            }
        // The loop above may have cleared the blend parameter, and without it the children cannot
        // be weighted.
        if (st.blendParameter.empty()) st.blend.clear();
        sf.Leftovers();
        c.states.push_back(std::move(st));
    }
}

// A transition with any fault is left out whole: half of its conditions would fire it
// where the author did not mean it to.
void ReadTransitions(AnimatorController& c, JsonFields& f, std::string_view where,
                     std::vector<std::string>& problems) {
    std::size_t n = 0;
    const ordered_json* list = f.List("transitions", kMaxControllerTransitions, n);
    for (std::size_t i = 0; list && i < n; ++i) {
        const std::string twhere = fmt::format("{}: transitions[{}]", where, i);
        // The number of messages so far. Any message added after this, by the fields, a condition
        // or a check here, marks the transition as faulty.
        const std::size_t before = problems.size();
        JsonFields tf((*list)[i], twhere, problems);
        AnimatorTransition tr;
        tf.Str("from", tr.from, true, true);
        tf.Str("to", tr.to, true, true);
        // An empty name was already reported when it was read, hence the test before the search.
        // "Any" is valid as a source only: as a destination it fails below, because no state can
        // bear that name.
        if (!tr.from.empty() && tr.from != "Any" && c.FindState(tr.from) < 0)
            tf.Error(fmt::format("from unknown state '{}'", tr.from));
        if (!tr.to.empty() && c.FindState(tr.to) < 0) tf.Error(fmt::format("to unknown state '{}'", tr.to));
        // The member is looked for first, so that an exit time of 0 can be told from none at all.
        if (tf.Member("exitTime", false)) tr.hasExitTime = tf.Float("exitTime", tr.exitTime, 0, kMaxExitTime);
        tf.Float("duration", tr.duration, 0, kMaxTransitionDuration);
        tf.Float("offset", tr.offset, 0, 1);
        tf.Bool("canTransitionToSelf", tr.canTransitionToSelf);
        std::size_t m = 0;
        const ordered_json* conditions = tf.List("conditions", kMaxConditions, m);
        for (std::size_t k = 0; conditions && k < m; ++k) {
            JsonFields cf((*conditions)[k], fmt::format("{} conditions[{}]", twhere, k), problems);
            TransitionCondition tc;
            if (!cf.Str("param", tc.parameter, true, true)) continue;
            int pi = c.FindParameter(tc.parameter);
            if (pi < 0) {
                cf.Error(fmt::format("unknown parameter '{}'", tc.parameter));
                // Moving on to the next condition does not save the transition, since the message
                // already counts against it; it lets the remaining conditions be checked in the
                // same run.
                continue;
            }
            ParamType type = c.parameters[static_cast<std::size_t>(pi)].type;
            std::string op;
            cf.Str("op", op);
            // With no op, a condition that just names a trigger or a bool means "is set". On a
            // number parameter the same default is turned down by the check below.
            if (op.empty() || op == "trigger") op = "If";
            if (!ReadOp(op, tc.op)) {
                cf.Error(fmt::format("condition on '{}': unknown op '{}'", tc.parameter, op));
                continue;
            }
            bool boolish = type == ParamType::Bool || type == ParamType::Trigger;
            bool boolOp = tc.op == ConditionOp::If || tc.op == ConditionOp::IfNot;
            // ConditionsHold reads the bool field for If and IfNot and the number fields for the
            // others, so a mismatch would test a field that does not carry the parameter's value.
            if (boolish != boolOp) {
                cf.Error(fmt::format("condition on '{}': {}", tc.parameter,
                                     boolish ? "bool and trigger parameters take If or IfNot"
                                             : "number parameters take Greater, Less, Equals or NotEqual"));
                continue;
            }
            // Equality is tested on the integer field, which SetFloat does not write for a Float
            // parameter.
            if (type == ParamType::Float &&
                (tc.op == ConditionOp::Equals || tc.op == ConditionOp::NotEqual)) {
                cf.Error(fmt::format("condition on '{}': floats take Greater or Less", tc.parameter));
                continue;
            }
            cf.Float("value", tc.threshold, -kMaxParameterValue, kMaxParameterValue);
            cf.Leftovers();
            tr.conditions.push_back(std::move(tc));
        }
        // An empty condition list counts as fulfilled, so such a transition would fire as soon as
        // its state was entered.
        if (tr.conditions.empty() && !tr.hasExitTime)
            tf.Error(
                fmt::format("transition {}->{} has neither conditions nor an exit time", tr.from, tr.to));
        tf.Leftovers();
        // Compares with the count taken at the start, which catches faults of the nested
        // conditions too.
        if (problems.size() != before) {
            problems.push_back(fmt::format("{}: the transition is left out", twhere));
            continue;
        }
        c.transitions.push_back(std::move(tr));
    }
}

}  // namespace

// Adds its messages to the caller's list and does not clear it. A controller that is returned may
// still have faults listed there, so a caller who wants a faultless file must look at the list as
// well as the pointer.
std::shared_ptr<AnimatorController> ParseAnimatorController(std::string_view text, std::string_view where,
                                                            std::vector<std::string>& problems) {
    std::string error;
    std::optional<ordered_json> parsed = ParseContentJson(text, error);
    if (!parsed || !parsed->is_object()) {
        problems.push_back(fmt::format("{}: {}", where, parsed ? "not a JSON object" : error));
        return nullptr;
    }
    JsonFields f(*parsed, std::string(where), problems);
    auto c = std::make_shared<AnimatorController>();
    // The source serves as the name unless the file gives one.
    c->name = std::string(where);
    f.Str("name", c->name);
    ReadParameters(*c, f, where, problems);
    ReadStates(*c, f, where, problems);
    if (c->states.empty()) {
        f.Error("no states");
        return nullptr;
    }
    // The first state stored is the fallback. It is set before "defaultState" is read, so a wrong
    // name there costs a message but still leaves a valid default.
    c->defaultState = c->states.front().name;
    std::string def;
    if (f.Str("defaultState", def)) {
        if (c->FindState(def) >= 0)
            c->defaultState = def;
        else
            f.Error(fmt::format("\"defaultState\" '{}' is not a state; '{}' is used", def, c->defaultState));
    }
    ReadTransitions(*c, f, where, problems);
    f.Leftovers();
    return c;
}

std::shared_ptr<AnimatorController> ParseAnimatorController(std::string_view text,
                                                            std::string_view sourceName) {
    std::vector<std::string> problems;
    auto c = ParseAnimatorController(text, sourceName, problems);
    // Problems are logged as errors, yet a controller that could be repaired is still returned.
    for (const auto& p : problems) Log::Error("Animator controller {}", p);
    return c;
}

}  // namespace qm
