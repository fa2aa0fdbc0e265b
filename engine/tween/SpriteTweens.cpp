/*
 * Builds colour and alpha tweens for both renderer types from one template. The starter reads the
 * colour when the tween begins and returns the function that writes each blended step.
 */
#include "engine/tween/SpriteTweens.h"

namespace qm {

namespace {
template <class R>
Tween ColorTween(R& r, Color to, float duration, bool alphaOnly) {
    Ref<R> ref(&r);
    auto starter = [ref, to, alphaOnly](bool relative) {
        Color from = ref->color;
        // A fade keeps the starting rgb here; a relative one from alpha 1 by -0.25 ends at 0.75.
        Color end = alphaOnly ? from.WithAlpha(relative ? from.a + to.a : to.a)
                              : (relative ? detail::Add(from, to) : to);
        auto apply = [ref, from, end, alphaOnly](float e) {
            // The renderer may be removed while its object lives on.
            if (!ref) return;
            Color c = detail::LerpValue(from, end, e);
            // A fade writes alpha alone, so a DOColor or other code can change rgb meanwhile.
            if (alphaOnly)
                ref->color.a = c.a;
            else
                ref->color = c;
        };
        return detail::TweenStart{apply, detail::Distance(from, end)};
    };
    return Tweens::System().Create(duration, starter, r.gameObject());
}
}  // namespace

Tween DOFade(SpriteRenderer& r, float a, float d) { return ColorTween(r, Color(0, 0, 0, a), d, true); }
Tween DOColor(SpriteRenderer& r, Color to, float d) { return ColorTween(r, to, d, false); }
Tween DOFade(MeshRenderer2D& r, float a, float d) { return ColorTween(r, Color(0, 0, 0, a), d, true); }
Tween DOColor(MeshRenderer2D& r, Color to, float d) { return ColorTween(r, to, d, false); }

}  // namespace qm
