/*
 * Turns a tween's progress into an eased fraction and converts easing curves to and from their
 * text names. EaseValue clamps the progress, then picks a tweeny curve by enum value. EaseName
 * reads a table indexed by the same enum, and EaseFromName searches by calling EaseName, so both
 * directions share one spelling. The functions keep no mutable state and can be called in any
 * order.
 */
#include "engine/tween/Ease.h"

#include <tweeny.h>

namespace qm {

namespace {
template <class Curve>
float Run(const Curve& c, float t) {
    // Float endpoints matter: tweeny returns the endpoints' type, so integer ones would lose the
    // fraction. Quadratic in at t = 0.5 gives 0.25.
    return c.run(t, 0.0f, 1.0f);
}
}  // namespace

// Only the input is clamped. Between the ends the back and elastic curves can leave 0..1, e.g.
// InBack at t = 0.5 gives about -0.088, so callers must accept such values.
float EaseValue(Ease e, float t) {
    // Several curves overshoot 1 by a float ulp (or the elastic ones snap late);
    // a finished tween must land on its target value exactly.
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    using E = tweeny::easing;
    switch (e) {
        case Ease::Linear:
            return Run(E::linear, t);
        case Ease::InSine:
            return Run(E::sinusoidalIn, t);
        case Ease::OutSine:
            return Run(E::sinusoidalOut, t);
        case Ease::InOutSine:
            return Run(E::sinusoidalInOut, t);
        case Ease::InQuad:
            return Run(E::quadraticIn, t);
        case Ease::OutQuad:
            return Run(E::quadraticOut, t);
        case Ease::InOutQuad:
            return Run(E::quadraticInOut, t);
        case Ease::InCubic:
            return Run(E::cubicIn, t);
        case Ease::OutCubic:
            return Run(E::cubicOut, t);
        case Ease::InOutCubic:
            return Run(E::cubicInOut, t);
        case Ease::InQuart:
            return Run(E::quarticIn, t);
        case Ease::OutQuart:
            return Run(E::quarticOut, t);
        case Ease::InOutQuart:
            return Run(E::quarticInOut, t);
        case Ease::InQuint:
            return Run(E::quinticIn, t);
        case Ease::OutQuint:
            return Run(E::quinticOut, t);
        case Ease::InOutQuint:
            return Run(E::quinticInOut, t);
        case Ease::InExpo:
            return Run(E::exponentialIn, t);
        case Ease::OutExpo:
            return Run(E::exponentialOut, t);
        case Ease::InOutExpo:
            return Run(E::exponentialInOut, t);
        case Ease::InCirc:
            return Run(E::circularIn, t);
        case Ease::OutCirc:
            return Run(E::circularOut, t);
        case Ease::InOutCirc:
            return Run(E::circularInOut, t);
        case Ease::InBack:
            return Run(E::backIn, t);
        case Ease::OutBack:
            return Run(E::backOut, t);
        case Ease::InOutBack:
            return Run(E::backInOut, t);
        case Ease::InElastic:
            return Run(E::elasticIn, t);
        case Ease::OutElastic:
            return Run(E::elasticOut, t);
        case Ease::InOutElastic:
            return Run(E::elasticInOut, t);
        case Ease::InBounce:
            return Run(E::bounceIn, t);
        case Ease::OutBounce:
            return Run(E::bounceOut, t);
        case Ease::InOutBounce:
            return Run(E::bounceInOut, t);
    }
    // Reached only by a value that matches no case, which then eases linearly.
    return t;
}

const char* EaseName(Ease e) {
    // Entries must stay in the enum's declaration order, since the enum value is the index; a
    // swapped pair would mislabel curves without any error.
    static constexpr const char* kNames[] = {
        "Linear",    "InSine",     "OutSine",     "InOutSine", "InQuad",    "OutQuad",    "InOutQuad",
        "InCubic",   "OutCubic",   "InOutCubic",  "InQuart",   "OutQuart",  "InOutQuart", "InQuint",
        "OutQuint",  "InOutQuint", "InExpo",      "OutExpo",   "InOutExpo", "InCirc",     "OutCirc",
        "InOutCirc", "InBack",     "OutBack",     "InOutBack", "InElastic", "OutElastic", "InOutElastic",
        "InBounce",  "OutBounce",  "InOutBounce",
    };
    // A negative value would become a huge index here, so the single upper bound check covers it
    // too.
    auto i = static_cast<size_t>(e);
    return i < std::size(kNames) ? kNames[i] : "Linear";
}

// The match is exact and case-sensitive: "InQuad" is found, while "inquad" or an empty name gives
// nullopt. A curve absent from kAllEases cannot be found by name.
std::optional<Ease> EaseFromName(std::string_view name) {
    for (Ease e : kAllEases)
        if (name == EaseName(e)) return e;
    return std::nullopt;
}

}  // namespace qm
