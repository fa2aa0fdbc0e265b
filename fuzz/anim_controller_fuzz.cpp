// Animator controller text: parsing never throws, and every reference the animator
// follows (default state, transition ends, condition parameters) exists.
#include <string>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "fuzz/FuzzSupport.h"

using namespace qm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Quiet();
    std::vector<std::string> problems;
    auto c = ParseAnimatorController(fuzz::Text(data, size), "fuzz.controller.json", problems);
    // Refusing the text is a valid outcome; only a controller that was accepted has to pass the
    // checks below.
    if (!c) return 0;
    if (c->states.empty() || c->FindState(c->defaultState) < 0) fuzz::Fail("no usable default state");
    for (const auto& t : c->transitions) {
        // "Any" is allowed as a source without a state of that name. A target has no such
        // exemption, so a transition to "Any" passes only if a state is really called that.
        if (t.from != "Any" && c->FindState(t.from) < 0) fuzz::Fail("transition from a missing state");
        if (c->FindState(t.to) < 0) fuzz::Fail("transition to a missing state");
        for (const auto& cond : t.conditions)
            if (c->FindParameter(cond.parameter) < 0) fuzz::Fail("condition on a missing parameter");
    }
    // These three parameter names are optional: an empty one is skipped, a filled one must be
    // found.
    for (const auto& s : c->states)
        for (const std::string* p : {&s.blendParameter, &s.speedParameter, &s.rootMotionParameter})
            if (!p->empty() && c->FindParameter(*p) < 0) fuzz::Fail("state uses a missing parameter");
    return 0;
}
