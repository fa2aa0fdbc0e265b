#pragma once
// Small components that dress menus and dialogs: an outlined image, a dimmed and
// "blurred" backdrop under dialogs, a portrait snapshot, random pictures and objects,
// and triggers for the open/close animation of panels.
#include <random>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Sprite.h"
#include "engine/tween/Tween.h"

namespace qm {

class UIImage;
class Outline;
class Camera;

/// Random stream of the interface dressing; visual only, never the battle's stream.
std::mt19937& DressingRandom();

/// Outlines a UI image: two copies of it ("Outline" with `thickness` outline effects, then
/// "Image" on top) replace its own drawing.
class CustomOutline : public Component {
public:
    QM_COMPONENT(CustomOutline)
    int thickness = 1;
    Color color = Color::White();
    /// Blend of the outline copy; additive unless set.
    bool additive = true;
    Ref<UIImage> _thisImage, _outlineImage, _regularImage;
    std::vector<Ref<Outline>> _outlines;
    Ref<GameObject> thisTransform;

    void OnEnable() override;
    /// Shows the plain image again and removes the copies.
    void HideOutline();

private:
    static int cloning_;
};

/// A full-screen backdrop under dialogs whose blur amount is animated in and out on real time.
/// The amount drives a frosted veil (its alpha is the amount over `maxBlur`).
class ShowHideBlurredBackground : public Component {
public:
    QM_COMPONENT(ShowHideBlurredBackground)
    float maxBlur = 2;
    float tweenDuration = 1;
    float blurStartDelay = 0;
    bool isOpened = false;
    float currentBlur = 0;
    Tween currentTweener;
    Ref<UIImage> img;
    /// Alpha of the veil at full blur.
    float veilAlpha = 0.55f;

    void Start() override;
    void ShowHide();
    void ShowHide(float delay);
    /// Writes the blur amount (the veil's look follows it).
    void SetSize(float v);

private:
    bool started_ = false;
};

/// Renders its camera into a square portrait for `PlayerPhoto`, once, then removes itself.
class PhotoCameraController : public Component {
public:
    QM_COMPONENT(PhotoCameraController)
    Ref<UIImage> PlayerPhoto;
    Ref<Camera> _rtCamera;
    void Start() override;
};

/// Shows one random sprite of the list (optionally flipped), chosen once.
class ImageSpriteRandom : public Component {
public:
    QM_COMPONENT(ImageSpriteRandom)
    std::vector<std::string> sprites;
    bool alsoRandomFlips = false;
    Ref<UIImage> _image;
    void OnEnable() override;
};

/// Activates one random object of the list and deactivates the others.
class ActiveRandomFromArray : public Component {
public:
    QM_COMPONENT(ActiveRandomFromArray)
    std::vector<Ref<GameObject>> ObjectsToShow;
    void Start() override;
};

/// Plays its panel's open animation after a delay.
class DelayedEasyTween : public Component {
public:
    QM_COMPONENT(DelayedEasyTween)
    float Delay = 0;
    void Start() override;
};

/// Toggles its panel's open/close animation a delay after a bus event.
class EventEasyTween : public Component {
public:
    QM_COMPONENT(EventEasyTween)
    std::string EventName;
    float Delay = 0;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnEvent();
    std::string subscribed_;
};

}  // namespace qm
