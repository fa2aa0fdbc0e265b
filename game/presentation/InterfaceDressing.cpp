/*
 * Runs the small visual behaviours of menus, mostly as one-time setup when a component starts or
 * is enabled. Work that needs a settled layout or a pause is deferred through InvokeNextFrame or
 * Invoke, and those callbacks hold a Ref that they test first, since the component may be gone by
 * then. Several components remove themselves, or their whole object, once their work is done. The
 * random pickers share one generator, so each draw shifts the results of later ones.
 */
#include "game/presentation/InterfaceDressing.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTarget.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIOpenClose.h"
#include "game/core/EventManager.h"
#include "game/core/ExtensionMethods.h"

namespace qm {

// The generator is built on first use with a fixed seed, so the same order of calls gives the same
// picks in each run.
std::mt19937& DressingRandom() {
    static std::mt19937 rng{0xd7e55u};
    return rng;
}

// Above zero while copies are being made, which tells a copy's OnEnable not to outline itself and
// start an endless chain of copies.
int CustomOutline::cloning_ = 0;

void CustomOutline::OnEnable() {
    // The copies made below carry this component too; they, and anything under an outlined
    // image, stop here. Siblings that are outlined themselves do not count.
    bool underOutline = false;
    for (Transform* p = transform().parent(); p; p = p->parent())
        if (auto* o = p->gameObject()->GetComponent<CustomOutline>(); o && o != this) underOutline = true;
    if (cloning_ > 0 || underOutline) {
        SetEnabled(false);
        return;
    }
    _thisImage = GetComponent<UIImage>();
    thisTransform = gameObject();
    UIImage* own = _thisImage.get();
    if (!own) return;
    Transform* parent = transform().parent();

    ++cloning_;
    // Both copies are made before either is moved under this object; otherwise the second would
    // duplicate the first as a child.
    GameObject* outline = Instantiate(*gameObject(), parent);
    GameObject* image = Instantiate(*gameObject(), parent);
    --cloning_;
    for (GameObject* c : {outline, image}) {
        // Only the picture is copied: the copies hold no children of their own.
        ExtensionMethods::Clear(c->transform());
        c->transform().SetParent(&transform(), false);
        c->transform().localPosition = {0, 0, 0};
        c->transform().localScale = {1, 1, 1};
        if (auto* rt = c->GetComponent<RectTransform>()) {
            rt->SetAnchor({0.5f, 0.5f});
            rt->SetAnchoredPosition({0, 0});
        }
        if (auto* co = c->GetComponent<CustomOutline>()) Destroy(co);
    }
    outline->name = "Outline";
    image->name = "Image";
    // The outline goes to position 0 and the plain picture to 1, so the picture is drawn over its
    // outline.
    outline->transform().SetAsFirstSibling();
    image->transform().SetSiblingIndex(1);
    _outlineImage = outline->GetComponent<UIImage>();
    _regularImage = image->GetComponent<UIImage>();
    if (additive && _outlineImage) _outlineImage->blend = BlendMode::Additive;

    // Effects kept from an earlier enable are dropped, so the list holds just those added below.
    for (auto& o : _outlines)
        if (o) Destroy(o.get());
    _outlines.clear();
    // Each step adds an effect one unit further along the diagonal: thickness 3 gives offsets
    // (1,-1), (2,-2) and (3,-3), and 0 gives none.
    for (int i = 1; i <= thickness; ++i) {
        auto* e = outline->AddComponent<Outline>();
        e->effectColor = color;
        e->effectDistance = {static_cast<float>(i), static_cast<float>(-i)};
        _outlines.emplace_back(e);
    }
    // The copies stay hidden until the next frame, when the source's size is read; until then the
    // source image keeps drawing.
    if (_outlineImage) _outlineImage->SetEnabled(false);
    if (_regularImage) _regularImage->SetEnabled(false);

    Ref<CustomOutline> self(this);
    ExtensionMethods::InvokeNextFrame(this, [self] {
        if (!self || !self->_thisImage) return;
        UIImage* src = self->_thisImage.get();
        Vec2 size = src->rectTransform() ? src->rectTransform()->size() : Vec2{100, 100};
        for (UIImage* c : {self->_outlineImage.get(), self->_regularImage.get()}) {
            if (!c) continue;
            if (auto* rt = c->rectTransform()) rt->sizeDelta = size;
            // The sprite is read again here, so one assigned to the source after the copying still
            // reaches both copies.
            c->SetSprite(src->sprite());
            c->SetEnabled(true);
        }
        // The source stops drawing only after the copies are enabled, so the picture has no gap.
        // The component then removes itself, and the copies stay.
        src->SetEnabled(false);
        Destroy(self.get());
    });
}

void CustomOutline::HideOutline() {
    if (_thisImage) _thisImage->SetEnabled(true);
    // Clears the whole transform, not just the two copies, so other children placed under it go as
    // well.
    ExtensionMethods::Clear(transform());
}

void ShowHideBlurredBackground::Start() {
    if (!img) img = GetComponent<UIImage>();
    started_ = true;
    SetSize(currentBlur);
    gameObject()->SetActive(false);
    isOpened = false;
    if (img) img->raycastTarget = false;
}

// The amount is stored even without an image and is not clamped; only the alpha is. With maxBlur 2
// and veilAlpha 0.55, an amount of 1 gives alpha 0.275. A maxBlur of 0 gives alpha 0 and avoids a
// division by zero.
void ShowHideBlurredBackground::SetSize(float v) {
    currentBlur = v;
    if (!img) return;
    Color c = img->color;
    c.a = maxBlur > 0 ? std::clamp(v / maxBlur, 0.0f, 1.0f) * veilAlpha : 0;
    img->color = c;
}

void ShowHideBlurredBackground::ShowHide() { ShowHide(blurStartDelay); }

void ShowHideBlurredBackground::ShowHide(float delay) {
    // The running tween has to end first, or an unfinished close could go on to deactivate a
    // backdrop that is being opened again.
    currentTweener.Kill();
    Ref<ShowHideBlurredBackground> self(this);
    // Reading the current amount lets a reversal start where the last animation stopped: closing
    // at 1.2 fades from 1.2 to 0 without a jump.
    auto getter = [self] { return self ? self->currentBlur : 0.0f; };
    auto setter = [self](float v) {
        if (self) self->SetSize(v);
    };
    if (isOpened) {
        // The flag flips when the fade starts, so a call during the fade reverses it. Raycasts
        // stop at once, while the object stays active until the fade ends, since deactivating it
        // earlier would hide the fade.
        isOpened = false;
        if (img) img->raycastTarget = false;
        currentTweener =
            DOValue<float>(getter, setter, 0.0f, tweenDuration).SetUpdate(true).OnComplete([self] {
                if (self) self->gameObject()->SetActive(false);
            });
    } else {
        gameObject()->SetActive(true);
        isOpened = true;
        if (img) img->raycastTarget = true;
        currentTweener =
            DOValue<float>(getter, setter, maxBlur, tweenDuration).SetDelay(delay).SetUpdate(true);
    }
}

void PhotoCameraController::Start() {
    if (!_rtCamera) _rtCamera = GetComponent<Camera>();
    Ref<PhotoCameraController> self(this);
    ExtensionMethods::InvokeNextFrame(this, [self] {
        if (!self) return;
        Camera* cam = self->_rtCamera.get();
        // A fifth of the screen height, such as 216 for 1080, and at least 1 so the target is not
        // empty on a tiny screen.
        int side = std::max(1, Engine::Current().screenHeight() / 5);
        if (cam && self->PlayerPhoto) {
            if (Camera* main = Camera::main(); main && main != cam)
                cam->backgroundColor = main->backgroundColor;
            RenderTarget rt(side, side);
            // If rendering fails, the photo keeps the sprite it had; the object is destroyed
            // either way.
            if (cam->Render(&rt))
                self->PlayerPhoto->SetSprite(rt.ToSprite(100.0f, {0.5f, 0.5f}, "player photo"));
        }
        Destroy(self->gameObject());
    });
}

void ImageSpriteRandom::OnEnable() {
    if (!_image) _image = GetComponent<UIImage>();
    // Returning here skips the removal below, so a component without sprites or image tries again
    // on its next enable.
    if (sprites.empty() || !_image) return;
    auto& rng = DressingRandom();
    if (alsoRandomFlips) {
        // Each axis is mirrored with an even chance by negating its current scale, which keeps the
        // size and makes the four orientations equally likely.
        if (Random::Chance(rng, 0.5)) transform().localScale.x = -transform().localScale.x;
        if (Random::Chance(rng, 0.5)) transform().localScale.y = -transform().localScale.y;
    }
    _image->SetSprite(sprites[Random::Index(rng, sprites.size())]);
    Destroy(this);
}

void ActiveRandomFromArray::Start() {
    if (ObjectsToShow.empty()) return;
    // All are switched off first, so the result does not depend on how they were set in the scene.
    // If the pick lands on an empty entry, none is shown.
    for (auto& o : ObjectsToShow)
        if (o) o->SetActive(false);
    if (auto& chosen = ObjectsToShow[Random::Index(DressingRandom(), ObjectsToShow.size())])
        chosen->SetActive(true);
}

void DelayedEasyTween::Start() {
    Ref<DelayedEasyTween> self(this);
    ExtensionMethods::Invoke(this, Delay, [self] {
        if (!self) return;
        if (auto* oc = self->GetComponent<UIOpenClose>()) {
            // The panel is put into its closed state first, so that Open has an opening to play
            // even if it was set up open.
            oc->SetState(false, true);
            oc->Open();
        }
    });
}

// A name set after the component woke is picked up here.
void EventEasyTween::Start() {
    if (subscribed_.empty()) OnEnable();
}

void EventEasyTween::OnEnable() {
    if (EventName.empty()) return;
    // Keeps the name actually listened to, so OnDisable stops the right subscription even if
    // EventName changes meanwhile. An empty subscribed_ means not listening.
    subscribed_ = EventName;
    EventManager::StartListening(subscribed_, this, &EventEasyTween::OnEvent);
}

void EventEasyTween::OnDisable() {
    if (subscribed_.empty()) return;
    EventManager::StopListening(subscribed_, this, &EventEasyTween::OnEvent);
    subscribed_.clear();
}

// Each event schedules its own toggle, so two events within the delay cause two toggles.
void EventEasyTween::OnEvent() {
    Ref<EventEasyTween> self(this);
    // The panel may be inactive while closed, so the call is owned by this always-active holder.
    ExtensionMethods::Invoke(this, Delay, [self] {
        if (!self) return;
        if (auto* oc = self->GetComponent<UIOpenClose>()) oc->Toggle();
    });
}

}  // namespace qm
