/*
 * Replaces an object with fading pieces of its own picture. ExplodePhoto moves the exploder to the
 * object, renders that object alone off screen, turns the pixels into a sprite of the same world
 * size and slices it. An exploder serves once: it destroys itself even when no photo could be
 * made.
 */
#include "game/presentation/effects/PhotoExploder.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/fx/SpriteSlicer.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "game/presentation/effects/FadeAndDestroy.h"

namespace qm {

void PhotoExploder::Start() {
    if (photocamera) photocamera->SetEnabled(false);
    if (spriteRenderer) spriteRenderer->SetEnabled(false);
}

void PhotoExploder::ExplodePhoto(Transform* objectToExplode, bool alsoDestroyObject) {
    if (!objectToExplode) {
        Log::Warn("PhotoExploder: nothing to explode");
        Destroy(gameObject());
        return;
    }
    Camera* cam = photocamera.get();
    SpriteRenderer* sr = spriteRenderer.get();
    if (cam) cam->SetEnabled(true);
    if (sr) sr->SetEnabled(true);
    // Done before the centre is read, so that a camera attached to the exploder has already moved
    // along. An object at (10, 0, 0) puts the exploder at (9.8, 2.3, -1).
    transform().SetPosition(objectToExplode->position() + Vec3{kOffsetX, kOffsetY, kOffsetZ});

    const int size = photoSize > 0 ? photoSize : 256;
    // Half the side of the square view: the fallback of 5 covers 10 world units.
    const float half = cam && cam->orthographicSize > 0 ? cam->orthographicSize : 5.0f;
    const Vec2 centre = (cam ? cam->transform().position() : transform().position()).xy();

    // Only the object goes into the picture, over a clear background, so the
    // debris is the object and never a square of the battlefield behind it.
    RenderTarget target(size, size);
    const bool drawn =
        target.Render(*objectToExplode->gameObject(),
                      Rect{centre.x - half, centre.y - half, 2 * half, 2 * half}, Color::Clear());
    Image photo = drawn ? target.ReadPixels() : Image{};
    const Rect visible = slicing::OpaqueRegion(photo);

    if (!sr) {
        Log::Warn("PhotoExploder: no sprite renderer to show the photo of '{}'",
                  objectToExplode->gameObject()->name);
    } else if (photo.empty()) {
        Log::Warn("PhotoExploder: the photo of '{}' could not be taken", objectToExplode->gameObject()->name);
    } else if (visible.w > 0 && visible.h > 0) {
        // Pixels per world unit: 256 pixels over 2 * 5 units give 25.6, so the sprite spans the 10
        // units that were photographed.
        sr->sprite = Sprite::FromImage(photo, static_cast<float>(size) / (2 * half), {0.5f, 0.5f}, "photo");
        sr->flipX = sr->flipY = false;
        Transform& st = sr->transform();
        // Detached first, so that no parent's scale or rotation distorts the values set below.
        st.SetParent(nullptr, true);
        // The picture must lie exactly over what was photographed.
        st.SetPosition(Vec3{centre, st.position().z});
        st.SetRotation(0);
        st.localScale = {1, 1, 1};

        SliceSettings s;
        s.pieceArea = kPieceArea;
        s.randomness = 0.5f;
        s.region = visible;
        s.layer = Layers::Debris;
        s.source = SliceSource::DestroyObject;
        for (GameObject* piece : SpriteSlicer::Slice(*sr, s)) {
            piece->AddComponent<FadeAndDestroy>();
            piece->layer = Layers::Debris;
        }
    }

    // Reached after a failed photo too, so the object goes even when it leaves no debris.
    if (alsoDestroyObject) Destroy(objectToExplode->gameObject());
    Destroy(gameObject());
}

}  // namespace qm
