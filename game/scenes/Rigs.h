#pragma once
// Stick-figure rigs: the bone tree the animation clips drive, one sprite, body and
// collider per body part, the joints that hold a rag doll together, and the attach
// points for what the figure carries. Builders return templates (MakeTemplate trees)
// that the battle and the menus copy with Instantiate.
//
// Bone tree (paths from the figure's root, the names the clips animate):
//   Body                      pelvis; its position is animated (bob)
//   Body/Hips                 LegL/ShinL, LegR/ShinR
//   Body/Spine                the torso part; turns about the pelvis (aim lean)
//   Body/Spine/Chest          neck; Head, ArmL/ForearmL/HandL, ArmR/ForearmR/HandR
// "L" is the far side (drawn behind the torso, tinted), "R" the near side.
// Every bone hangs straight down at rotation 0 (the head stands upright).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/projectiles/IFrozenLook.h"

namespace qm {
class Rigidbody2D;
class SpriteRenderer;
}  // namespace qm

namespace qm::game {

/// Joint-to-joint lengths and capsule widths of a figure, in world units.
struct RigProportions {
    float head = 0.56f;  // diameter
    float torso = 0.80f, torsoThick = 0.18f;
    float shoulder = 0.08f;  // neck to shoulder joint
    float upperArm = 0.42f, upperArmThick = 0.12f;
    float lowerArm = 0.40f, lowerArmThick = 0.11f;
    float upperLeg = 0.50f, upperLegThick = 0.14f;
    float lowerLeg = 0.48f, lowerLegThick = 0.13f;
    float footDrop = 0.085f;  // ankle to sole

    /// Pelvis height above the ground line.
    float hipHeight() const { return upperLeg + lowerLeg + footDrop; }
    /// Ground to the top of the head when standing straight.
    float standingHeight() const { return hipHeight() + torso + head; }
};

enum class FigureSide { Player, Enemy };

/// What the near hand holds (the far hand holds the bow of the archers).
enum class HeldItem { None, Staff, Bow, Spear, Sword, Bomb };

enum class ShieldLook { None, Iron, Wood };

struct FigureSpec {
    /// Art folder under figures/: "mage", "ork_1", "fairy_archer"...
    std::string figure = "mage";
    /// Animator controller in content/animations; empty for none.
    std::string controller = "figure_idle";
    FigureSide side = FigureSide::Player;
    /// Mirrored by the root's scale x = -1 (enemies come from the right). Mirror through this flag, not
    /// by flipping the scale afterwards: the joint limits are mirrored with it.
    bool faceLeft = false;
    RigProportions proportions;
    HeldItem held = HeldItem::None;
    /// Sprite of the staff model when `held` is Staff.
    std::string staffSprite = "items/staffs/staff_oak";
    /// The staff carries StaffMarker / StaffTop / StaffBottomMarker (off for look-alikes such as the decoy,
    /// which stands under the mage's PlayerMarker and must not be mistaken for its staff).
    bool staffMarkers = true;
    /// Swordsman pieces: helmet, breastplate, tasset, pauldrons, bracers, greaves.
    bool armour = false;
    ShieldLook shield = ShieldLook::None;
    bool wings = false;
    /// Added to every sprite's sortingOrder so figures that overlap do not interleave their limbs.
    int sortingBase = 0;
    /// Physics layer of the parts (Layers::Player or Layers::Enemy).
    int layer = -1;  // -1: from `side`
};

/// Every figure the game draws, in the order of the contact sheets.
const std::vector<std::string>& FigureNames();
/// The figure's standard set-up (proportions, controller, side, held item, pieces). Unknown names
/// are logged and give the mage's proportions with that art folder.
FigureSpec DefaultFigureSpec(std::string_view figure);
/// Proportions of a figure from the style sheet's table.
RigProportions ProportionsOf(std::string_view figure);

/// Builds a figure as a template tree (never live; copy it with Instantiate). Origin at the feet.
std::unique_ptr<GameObject> BuildFigureTemplate(const FigureSpec& spec);
/// The same with DefaultFigureSpec(figure).
std::unique_ptr<GameObject> BuildFigureTemplate(std::string_view figure);

/// A staff model for a grip: the sprite standing along +y from the grip, a kinematic body on the
/// debris layer and, with markers, StaffMarker on the root, StaffTop (the emitter) on the ball point
/// and StaffBottomMarker on the lower end. Built as a child of `parent`; null without a parent.
GameObject* BuildStaffModel(GameObject* parent, std::string_view sprite, bool markers = true,
                            int sortingOrder = 0);
/// The same as a template (the staff catalogue's models, which StaffSpawner puts into the grip).
std::unique_ptr<GameObject> BuildStaffTemplate(std::string_view sprite, bool markers = true);

/// The parts with a sprite and a body, for look-ups by the battle code.
enum class RigPart {
    Head,
    Torso,
    UpperArmFar,
    LowerArmFar,
    UpperArmNear,
    LowerArmNear,
    UpperLegFar,
    LowerLegFar,
    UpperLegNear,
    LowerLegNear,
    Count
};

/// Art name of a part ("head", "upper_arm"...).
const char* PartArtName(RigPart p);
/// Bone name of a part ("Head", "ArmL"...).
const char* PartBoneName(RigPart p);
/// Path of a part's bone from the figure root ("Body/Spine/Chest/Head"...).
const char* PartBonePath(RigPart p);

/// On every sprite of a figure: what it shows normally and frozen.
class FigurePart : public Component {
public:
    QM_COMPONENT(FigurePart)
    /// "head", "torso", "upper_arm"... or the piece's name ("breastplate", "wings").
    std::string partName;
    std::string spriteName;
    /// "<sprite>_frozen"; empty when the piece has no frozen twin.
    std::string frozenSpriteName;
    /// Far-side limb: drawn behind the torso and tinted.
    bool farSide = false;
    Ref<SpriteRenderer> renderer;

    /// Swaps to the frozen sprite and back; the far-side tint is kept.
    void SetFrozenLook(bool frozen);
    bool frozenLook() const { return frozen_; }

private:
    bool frozen_ = false;
};

/// On the figure's root: the part and attach-point look-ups, the frozen look and the rag doll.
class FigureRig : public Component, public IFrozenLook {
public:
    QM_COMPONENT(FigureRig)

    std::string figure;
    FigureSide side = FigureSide::Player;
    RigProportions proportions;

    Ref<GameObject> body, hips, spine, chest;
    /// Bone of each RigPart (the object with its body, collider and sprite).
    Ref<GameObject> parts[static_cast<int>(RigPart::Count)];
    Ref<GameObject> handNear, handFar;
    /// Attach points at the wrists; held things point along their +x, a staff stands along +y.
    Ref<GameObject> gripNear, gripFar;
    /// What the near (or, for bows, far) grip holds; empty when nothing.
    Ref<GameObject> heldItem;
    /// The mage's ball point (the StaffTop object of the staff); empty without a staff.
    Ref<GameObject> staffTop;
    Ref<GameObject> shield;
    Ref<GameObject> helmetPoint;  // centre of the head circle: where a catalogue helmet sits

    GameObject* Part(RigPart p) const { return parts[static_cast<int>(p)].get(); }
    GameObject* Head() const { return Part(RigPart::Head); }
    GameObject* Torso() const { return Part(RigPart::Torso); }
    /// The near grip (the held item's attach point).
    GameObject* Hand() const { return gripNear.get(); }
    GameObject* StaffTop() const { return staffTop.get(); }
    /// A part by art name ("head", "torso", "upper_arm_near", "lower_leg_far"...), a bone by its name
    /// ("Head", "ForearmR", "Spine"...) or an attach point ("grip", "grip_far", "staff_top", "helmet");
    /// null when none.
    GameObject* Find(std::string_view name) const;

    /// Every body of the figure's own parts (held items excluded), torso first.
    std::vector<Rigidbody2D*> PartBodies() const;
    /// Frozen or normal sprites on every part and armour piece.
    void SetFrozenLook(bool frozen) override;
    /// Turns every part dynamic and stops the animator; the joints keep the limbs together.
    void MakeRagdoll();
    /// Gives the figure's bodies a collision group of their own, so its parts never collide with each
    /// other but do with another copy of the same template.
    void Awake() override;

    /// Next free collision group (shared counter of the process).
    static int NextCollisionGroup();
};

/// The rig on this object or above it.
FigureRig* FindRig(GameObject* anyPartOrRoot);

}  // namespace qm::game
