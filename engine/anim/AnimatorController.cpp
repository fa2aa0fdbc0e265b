#include "engine/anim/AnimatorController.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace qm {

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
using nlohmann::json;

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

std::string Str(const json& j, const char* key) {
    return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
}
}  // namespace

std::shared_ptr<AnimatorController> ParseAnimatorController(std::string_view text,
                                                            std::string_view sourceName) {
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Log::Error("Animator controller '{}' is not valid JSON", sourceName);
        return nullptr;
    }
    auto fail = [&](const std::string& what) {
        Log::Error("Animator controller '{}': {}", sourceName, what);
        return nullptr;
    };
    auto c = std::make_shared<AnimatorController>();
    c->name = j.value("name", std::string(sourceName));

    for (const auto& p : j.value("parameters", json::array())) {
        AnimatorParameter ap;
        ap.name = Str(p, "name");
        std::string type = Str(p, "type");
        if (ap.name.empty()) return fail("every parameter needs a \"name\"");
        if (type == "float") {
            ap.type = ParamType::Float;
            ap.defaultFloat = p.value("default", 0.0f);
        } else if (type == "int") {
            ap.type = ParamType::Int;
            ap.defaultInt = p.value("default", 0);
        } else if (type == "bool") {
            ap.type = ParamType::Bool;
            ap.defaultBool = p.value("default", false);
        } else if (type == "trigger") {
            ap.type = ParamType::Trigger;
        } else {
            return fail("parameter '" + ap.name + "': \"type\" must be float, int, bool or trigger");
        }
        if (c->FindParameter(ap.name) >= 0) return fail("parameter '" + ap.name + "' is declared twice");
        c->parameters.push_back(std::move(ap));
    }

    for (const auto& s : j.value("states", json::array())) {
        AnimatorState st;
        st.name = Str(s, "name");
        if (st.name.empty() || st.name == "Any") return fail("every state needs a \"name\" (not \"Any\")");
        if (c->FindState(st.name) >= 0) return fail("state '" + st.name + "' is declared twice");
        st.clip = Str(s, "clip");
        if (s.contains("blend")) {
            const auto& b = s["blend"];
            st.blendParameter = Str(b, "param");
            for (const auto& ch : b.value("children", json::array()))
                st.blend.push_back({Str(ch, "clip"), ch.value("threshold", 0.0f)});
            if (st.blendParameter.empty() || st.blend.empty())
                return fail("state '" + st.name + "': a blend needs \"param\" and \"children\"");
            std::stable_sort(st.blend.begin(), st.blend.end(), [](const BlendChild& a, const BlendChild& b) {
                return a.threshold < b.threshold;
            });
        } else if (st.clip.empty()) {
            return fail("state '" + st.name + "' needs a \"clip\" or a \"blend\"");
        }
        st.speed = s.value("speed", 1.0f);
        st.speedParameter = Str(s, "speedParam");
        st.rootMotionParameter = Str(s, "rootMotionParam");
        st.cycleOffsetParameter = Str(s, "cycleOffsetParam");
        for (const std::string* p :
             {&st.blendParameter, &st.speedParameter, &st.rootMotionParameter, &st.cycleOffsetParameter})
            if (!p->empty() && c->FindParameter(*p) < 0)
                return fail("state '" + st.name + "' uses the undeclared parameter '" + *p + "'");
        c->states.push_back(std::move(st));
    }
    if (c->states.empty()) return fail("no states");
    c->defaultState = j.value("defaultState", c->states.front().name);
    if (c->FindState(c->defaultState) < 0)
        return fail("\"defaultState\" '" + c->defaultState + "' is not a state");

    for (const auto& t : j.value("transitions", json::array())) {
        AnimatorTransition tr;
        tr.from = Str(t, "from");
        tr.to = Str(t, "to");
        if (tr.from != "Any" && c->FindState(tr.from) < 0)
            return fail("transition from unknown state '" + tr.from + "'");
        if (c->FindState(tr.to) < 0) return fail("transition to unknown state '" + tr.to + "'");
        if (t.contains("exitTime") && t["exitTime"].is_number()) {
            tr.hasExitTime = true;
            tr.exitTime = t["exitTime"].get<float>();
        }
        tr.duration = std::max(0.0f, t.value("duration", 0.0f));
        tr.offset = t.value("offset", 0.0f);
        tr.canTransitionToSelf = t.value("canTransitionToSelf", false);
        for (const auto& cond : t.value("conditions", json::array())) {
            TransitionCondition tc;
            tc.parameter = Str(cond, "param");
            int pi = c->FindParameter(tc.parameter);
            if (pi < 0)
                return fail("transition " + tr.from + "->" + tr.to + ": unknown parameter '" + tc.parameter +
                            "'");
            ParamType type = c->parameters[pi].type;
            std::string op = Str(cond, "op");
            if (op.empty() || op == "trigger") op = "If";
            if (!ReadOp(op, tc.op))
                return fail("condition on '" + tc.parameter + "': unknown op '" + op + "'");
            bool boolish = type == ParamType::Bool || type == ParamType::Trigger;
            bool boolOp = tc.op == ConditionOp::If || tc.op == ConditionOp::IfNot;
            if (boolish != boolOp)
                return fail("condition on '" + tc.parameter + "': " +
                            (boolish ? "bool and trigger parameters take If or IfNot"
                                     : "number parameters take Greater, Less, Equals or NotEqual"));
            if (type == ParamType::Float && (tc.op == ConditionOp::Equals || tc.op == ConditionOp::NotEqual))
                return fail("condition on '" + tc.parameter + "': floats take Greater or Less");
            tc.threshold = cond.value("value", 0.0f);
            tr.conditions.push_back(std::move(tc));
        }
        if (tr.conditions.empty() && !tr.hasExitTime)
            return fail("transition " + tr.from + "->" + tr.to + " has neither conditions nor an exit time");
        c->transitions.push_back(std::move(tr));
    }
    return c;
}

}  // namespace qm
