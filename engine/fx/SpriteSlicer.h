#pragma once
// Cutting drawn sprites into physics debris. Each piece is a new root object
// with a textured polygon (MeshRenderer2D), a PolygonCollider2D and a dynamic
// Rigidbody2D: it looks exactly like its part of the sprite did (world
// transform, flip, tint, sorting), moves on with the source's velocity and is
// pushed away from an explosion point.
//
//     auto pieces = SpriteSlicer::ExplodeSprite(*renderer, 4, hitPoint, 20.0f);
//     for (GameObject* p : pieces) p->AddComponent<FadeAndDestroy>();
#include <optional>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/fx/SliceGeometry.h"
#include "engine/physics/Physics2D.h"

namespace qm {

class SpriteRenderer;

/// What happens to the sprite that was cut.
enum class SliceSource : uint8_t {
    DestroyObject,  // the renderer's object is replaced by its pieces
    HideRenderer,   // the renderer is switched off; the object lives on (a figure that is removed later)
    Keep,           // the sprite stays as it was (pieces fly off a target that remains)
};

struct SliceSettings {
    /// Pieces per sprite (1..slicing::kMaxPieces). A count of knife cuts c makes c + 1 pieces.
    int pieces = 5;
    /// When > 0, the piece count comes from the cut area instead: one piece per this many
    /// square world units (at least 2).
    float pieceArea = 0;
    slicing::Pattern pattern = slicing::Pattern::Voronoi;
    /// 0 = even pieces, 1 = the most irregular.
    float randomness = 0.8f;
    /// Pieces are pushed straight away from this world point...
    std::optional<Vec2> explosionPoint;
    /// ...by a force acting for one physics step (the push grows with it, not with the piece size).
    float explosionForce = 0;
    /// Physics layer of the pieces; debris by default, which nothing strikes.
    int layer = Layers::Debris;
    SliceSource source = SliceSource::DestroyObject;
    /// Part of the sprite to cut, normalised (x from the left, y down from the top); the rest is
    /// dropped. Use slicing::OpaqueRegion to leave out empty margins of runtime pictures.
    Rect region{0, 0, 1, 1};
    /// Parent of the pieces; none = top level of the active scene.
    Transform* parent = nullptr;
    float density = 1;
    bool trigger = false;
    /// Pieces start with the velocity of the source's body at their place (spin included).
    bool inheritVelocity = true;
};

class SpriteSlicer {
public:
    /// Cuts what `renderer` draws into pieces, appends them to `out` and returns how many were made.
    static size_t Slice(SpriteRenderer& renderer, const SliceSettings& settings,
                        std::vector<GameObject*>& out);
    static std::vector<GameObject*> Slice(SpriteRenderer& renderer, const SliceSettings& settings);

    /// The common form: `pieces` pieces blown away from `explosionPoint` with `force`.
    static std::vector<GameObject*> ExplodeSprite(SpriteRenderer& renderer, int pieces, Vec2 explosionPoint,
                                                  float force, int layer = Layers::Debris,
                                                  SliceSource source = SliceSource::DestroyObject);
    /// Explodes from the sprite's own centre.
    static std::vector<GameObject*> ExplodeSprite(SpriteRenderer& renderer, int pieces, float force,
                                                  int layer = Layers::Debris,
                                                  SliceSource source = SliceSource::DestroyObject);

    /// Cuts every active, visible SpriteRenderer of the subtree (a frozen figure into ice). The
    /// settings apply to each sprite; without an explosion point each sprite bursts from the
    /// root's position.
    static size_t Shatter(GameObject& root, const SliceSettings& settings, std::vector<GameObject*>& out);
    static std::vector<GameObject*> Shatter(GameObject* root, const SliceSettings& settings = {});
};

}  // namespace qm
