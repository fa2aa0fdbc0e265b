/*
 * Animates a panel between open and closed with up to two tweens, scale and fade. Open and Close
 * stop running tweens, record the target in state_ at once, start new tweens and hand over to
 * Watch, which calls Finish when the last one completes. A generation counter keeps callbacks of
 * replaced animations from finishing the new one. SetState with instant skips all this and raises
 * no events.
 */
#include "engine/ui/UIOpenClose.h"

#include "engine/tween/TransformTweens.h"
#include "engine/ui/UiTween.h"

namespace qm {

// Copies start with no tweens of their own; the original's handles must not reach them.
UIOpenClose::UIOpenClose(const UIOpenClose& o)
    : Component(o),
      openDuration(o.openDuration),
      closeDuration(o.closeDuration),
      openEase(o.openEase),
      closeEase(o.closeEase),
      animateScale(o.animateScale),
      openScale(o.openScale),
      closedScale(o.closedScale),
      animateFade(o.animateFade),
      deactivateWhenClosed(o.deactivateWhenClosed),
      realTime(o.realTime),
      onOpened(o.onOpened),
      onClosed(o.onClosed),
      state_(o.state_) {}

bool UIOpenClose::IsOpen() const {
    if (state_ < 0) return gameObject() && gameObject()->activeSelf();
    return state_ == 1;
}

bool UIOpenClose::IsAnimating() const { return pending_ > 0; }

void UIOpenClose::Kill() {
    // Raised before the tweens are stopped, so any callback still arriving from them finds a
    // different number and does nothing.
    ++generation_;
    pending_ = 0;
    scaleTween_.Kill();
    fadeTween_.Kill();
    scaleTween_ = {};
    fadeTween_ = {};
}

// Adds a group only when fading needs one; without fading the result may be null, which callers
// check.
CanvasGroup* UIOpenClose::Group() {
    if (!animateFade) return GetComponent<CanvasGroup>();
    auto* g = GetComponent<CanvasGroup>();
    return g ? g : gameObject()->AddComponent<CanvasGroup>();
}

void UIOpenClose::Finish(bool open) {
    if (open) {
        onOpened.Invoke();
    } else {
        // Deactivation comes before the event, so a listener that reopens the panel is not undone
        // afterwards.
        if (deactivateWhenClosed) gameObject()->SetActive(false);
        onClosed.Invoke();
    }
}

void UIOpenClose::Open() {
    // A panel marked open but deactivated from outside still goes through the full opening.
    if (state_ == 1 && gameObject()->activeSelf()) return;
    // Must be read before Kill, which resets pending_ to 0.
    bool midway = IsAnimating();
    Kill();
    state_ = 1;
    gameObject()->SetActive(true);
    CanvasGroup* g = Group();
    if (g) g->blocksRaycasts = true;
    // From the closed state the panel grows from the closed look; halfway through closing it turns back.
    Transform& t = transform();
    if (!midway) {
        if (animateScale) t.localScale = {closedScale, closedScale, 1};
        if (animateFade && g) g->alpha = 0;
    }
    if (animateScale) scaleTween_ = DOScale(t, openScale, openDuration).SetEase(openEase).SetUpdate(realTime);
    if (animateFade && g) fadeTween_ = DOFade(*g, 1, openDuration).SetEase(Ease::Linear).SetUpdate(realTime);
    Watch(true);
}

void UIOpenClose::Close() {
    if (state_ == 0) return;
    // A panel that was never asked and is already inactive just becomes closed, with no animation
    // or event.
    if (state_ < 0 && !gameObject()->activeSelf()) {
        state_ = 0;
        return;
    }
    Kill();
    state_ = 0;
    CanvasGroup* g = Group();
    if (g) g->blocksRaycasts = false;
    Transform& t = transform();
    if (animateScale)
        scaleTween_ = DOScale(t, closedScale, closeDuration).SetEase(closeEase).SetUpdate(realTime);
    if (animateFade && g) fadeTween_ = DOFade(*g, 0, closeDuration).SetEase(Ease::Linear).SetUpdate(realTime);
    Watch(false);
}

void UIOpenClose::Watch(bool open) {
    // The state is reached when the last of its tweens completes; a newer call makes older ones stale.
    uint32_t gen = ++generation_;
    // With both tweens running this is 2, and the second completion reaches 0. With none, Finish
    // runs at once, inside Open or Close.
    pending_ = static_cast<int>(scaleTween_.IsActive()) + static_cast<int>(fadeTween_.IsActive());
    if (pending_ == 0) {
        Finish(open);
        return;
    }
    // The callback holds a Ref rather than a bare pointer, because the component may be gone when
    // a tween completes.
    Ref<UIOpenClose> self(this);
    auto done = [self, gen, open] {
        UIOpenClose* me = self.get();
        if (!me || me->generation_ != gen) return;
        if (--me->pending_ == 0) me->Finish(open);
    };
    if (scaleTween_.IsActive()) scaleTween_.OnComplete(done);
    if (fadeTween_.IsActive()) fadeTween_.OnComplete(done);
}

void UIOpenClose::Toggle() {
    if (IsOpen())
        Close();
    else
        Open();
}

void UIOpenClose::SetState(bool open, bool instant) {
    if (!instant) {
        open ? Open() : Close();
        return;
    }
    // A tween left running would overwrite the scale and alpha set below.
    Kill();
    state_ = open ? 1 : 0;
    CanvasGroup* g = Group();
    if (animateScale) {
        float s = open ? openScale : closedScale;
        transform().localScale = {s, s, 1};
    }
    if (g) {
        if (animateFade) g->alpha = open ? 1.f : 0.f;
        g->blocksRaycasts = open;
    }
    if (open) {
        gameObject()->SetActive(true);
    } else if (deactivateWhenClosed) {
        gameObject()->SetActive(false);
    }
}

}  // namespace qm
