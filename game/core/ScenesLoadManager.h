#pragma once
// Fades the screen to opaque before a scene change, hands the change to the
// loader, and fades back to clear one frame after the new scene is active.
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Signal.h"
#include "game/core/Manager.h"

#include <string>

namespace qm {

class UIImage;

class ScenesLoadManager : public Manager {
public:
    QM_COMPONENT(ScenesLoadManager)
    static Ref<ScenesLoadManager> instance;
    static Signal<> onSceneFadeIn;
    static Signal<> onSceneChanged;
    static Color fadeColor;

    float TweenDuration = 0.2f;
    Ref<UIImage> fadeImage;

    void Init() override;
    void OnDestroy() override;
    static void LoadScene(const std::string& sceneName, bool showAds);
    void FadeIn();
    void FadeOut();
    /// Current alpha of the overlay (0 clear, 1 opaque).
    static float alpha() { return fadeColor.a; }
    bool fading() const { return currentTweener != 0; }

    static void ResetStatics();

private:
    void FadeTo(float target);
    void SetAlpha(float a);
    friend struct FadeAccess;
    RoutineId currentTweener = 0;
    int sceneHook_ = 0;
};

}  // namespace qm
