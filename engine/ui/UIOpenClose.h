#pragma once
// Open/close animation of a panel: it grows and fades in when opened, shrinks
// and fades out when closed, and is deactivated once closed. The animations
// run on real time so a paused game can still open its menus. While closing,
// the panel lets taps through.
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiEvent.h"

namespace qm {

class UIOpenClose : public Component {
public:
    QM_COMPONENT(UIOpenClose)

    float openDuration = 0.3f;
    float closeDuration = 0.2f;
    Ease openEase = Ease::OutBack;
    Ease closeEase = Ease::InQuad;
    /// Scales between closedScale and openScale.
    bool animateScale = true;
    float openScale = 1;
    float closedScale = 0;
    /// Fades the panel's CanvasGroup (added when missing).
    bool animateFade = true;
    bool deactivateWhenClosed = true;
    bool realTime = true;

    /// After the opening or closing animation has finished.
    UiEvent<> onOpened;
    UiEvent<> onClosed;

    void Open();
    void Close();
    /// Opens a closed panel, closes an open one.
    void Toggle();
    /// Moves to the state, animated or at once.
    void SetState(bool open, bool instant);
    /// The state asked for last (while animating: where it is going). Before any call: whether the
    /// object is active.
    bool IsOpen() const;
    /// An animation is running.
    bool IsAnimating() const;

    UIOpenClose() = default;
    UIOpenClose(const UIOpenClose& o);

private:
    void Kill();
    CanvasGroup* Group();
    void Finish(bool open);
    void Watch(bool open);
    int state_ = -1;
    int pending_ = 0;
    uint32_t generation_ = 0;  // -1 unknown, 0 closed, 1 open
    Tween scaleTween_, fadeTween_;
};

}  // namespace qm
