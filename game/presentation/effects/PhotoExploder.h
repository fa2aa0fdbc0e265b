#pragma once
// A snapshot that shatters: takes a picture of an object, shows it in the
// object's place and breaks the picture into fading debris.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace qm {

class Camera;
class SpriteRenderer;
class Transform;

class PhotoExploder : public Component {
public:
    QM_COMPONENT(PhotoExploder)

    /// The camera's view (its position and orthographicSize, square) is what the photo shows.
    Ref<Camera> photocamera;
    /// Shows the photo; it becomes the debris.
    Ref<SpriteRenderer> spriteRenderer;
    /// Width and height of the photo in pixels.
    int photoSize = 256;

    /// Where the exploder goes relative to the object it photographs.
    static constexpr float kOffsetX = -0.2f, kOffsetY = 2.3f, kOffsetZ = -1.0f;
    /// Square world units per piece of the shattered photo.
    static constexpr float kPieceArea = 0.5f;

    void Start() override;
    /// Photographs the object, shatters the photo, and removes this exploder (and the object when asked).
    void ExplodePhoto(Transform* objectToExplode, bool alsoDestroyObject);
};

}  // namespace qm
