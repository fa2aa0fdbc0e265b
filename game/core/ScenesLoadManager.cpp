/*
 * Drives the alpha of a full-screen overlay around scene changes. A load starts the fade to
 * opaque, and a delayed call then raises the change signal and passes the name to the loader; the
 * engine's scene-changed signal later starts the fade back. The alpha is kept in a static colour,
 * so a new fade begins from wherever the last one stopped. Init has to run first, otherwise scenes
 * load without a fade.
 */
#include "game/core/ScenesLoadManager.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Graphic.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/ScenesLoader.h"

namespace qm {

Ref<ScenesLoadManager> ScenesLoadManager::instance;
Signal<> ScenesLoadManager::onSceneFadeIn;
Signal<> ScenesLoadManager::onSceneChanged;
Color ScenesLoadManager::fadeColor{0, 0, 0, 1};

// The signals and the colour are static and outlive any one manager, so their listeners and values
// stay until they are cleared here.
void ScenesLoadManager::ResetStatics() {
    instance = nullptr;
    onSceneFadeIn.DisconnectAll();
    onSceneChanged.DisconnectAll();
    fadeColor = {0, 0, 0, 1};
}

struct FadeAccess {
    static void Step(ScenesLoadManager* m, float a) { m->SetAlpha(a); }
    static void Done(ScenesLoadManager* m) { m->currentTweener = 0; }
};

namespace {
// Out-quad over real time, so pauses and the game's time factor never stretch a fade.
Routine FadeRoutine(ScenesLoadManager* m, float from, float to, float duration) {
    float t = 0;
    while (t < duration) {
        co_await NextFrame();
        t += Engine::Current().unscaledDeltaTime();
        float k = duration > 0 ? Clamp01(t / duration) : 1.0f;
        // Fast at first, then slowing. From 0 to 1 over 0.2 s, at 0.1 s k is 0.5 and the alpha is
        // already 1 - 0.25 = 0.75.
        float eased = 1 - (1 - k) * (1 - k);
        FadeAccess::Step(m, from + (to - from) * eased);
    }
    // With a duration of zero the loop body never runs, and this line alone sets the target.
    FadeAccess::Step(m, to);
    FadeAccess::Done(m);
}
}  // namespace

void ScenesLoadManager::Init() {
    instance = this;
    fadeImage = GetComponentInChildren<UIImage>(true);
    if (fadeImage) {
        fadeColor = fadeImage->color;
        fadeImage->raycastTarget = true;
    } else {
        Log::Error("ScenesLoadManager has no fade image below it");
    }
    Ref<ScenesLoadManager> self(this);
    sceneHook_ = Engine::Current().activeSceneChanged.Connect([self](Scene*, Scene&) {
        if (!self) return;
        ExtensionMethods::InvokeNextFrame(self.get(), [self] {
            if (self) self->FadeOut();
        });
    });
    // Overrides the alpha copied from the image, so the run begins covered and then clears.
    fadeColor.a = 1;
    SetAlpha(1);
    FadeOut();
}

void ScenesLoadManager::OnDestroy() {
    if (Engine* e = Engine::CurrentOrNull()) e->activeSceneChanged.Disconnect(sceneHook_);
}

void ScenesLoadManager::SetAlpha(float a) {
    fadeColor.a = a;
    if (UIImage* img = fadeImage.get()) {
        img->color = fadeColor;
        img->SetEnabled(a > 0.01f);
    }
}

void ScenesLoadManager::FadeTo(float target) {
    // Without this stop, the old and new fades would both write the alpha.
    if (currentTweener) StopRoutine(currentTweener);
    currentTweener = 0;
    if (!gameObject()->activeInHierarchy()) {
        SetAlpha(target);
        return;
    }
    currentTweener = StartRoutine(FadeRoutine(this, fadeColor.a, target, TweenDuration));
}

void ScenesLoadManager::FadeIn() {
    onSceneFadeIn();
    if (UIImage* img = fadeImage.get()) {
        img->SetEnabled(true);
        // The overlay takes pointer hits while it darkens; FadeOut turns this off at once, so the
        // new scene can be used before it is fully clear.
        img->raycastTarget = true;
    }
    FadeTo(1);
}

void ScenesLoadManager::FadeOut() {
    if (UIImage* img = fadeImage.get()) {
        img->SetEnabled(true);
        img->raycastTarget = false;
    }
    FadeTo(0);
}

void ScenesLoadManager::LoadScene(const std::string& sceneName, bool showAds) {
    ScenesLoadManager* m = instance.get();
    if (!m) {
        Log::Error("ScenesLoadManager is not initialised; loading '{}' directly", sceneName);
        Engine::Current().LoadScene(sceneName);
        return;
    }
    m->FadeIn();
    // The name is captured by value because the caller's string may be gone when the delayed call
    // runs.
    ExtensionMethods::Invoke(m, m->TweenDuration, [sceneName, showAds] {
        onSceneChanged();
        if (Tolm_ScenesLoader* loader = Tolm_ScenesLoader::Instance.get())
            loader->Load_Scene(sceneName, showAds);
        else
            Engine::Current().LoadScene(sceneName);
    });
}

}  // namespace qm
