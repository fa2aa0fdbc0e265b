/*
 * Builds the jointed figures: a bone tree with sprites, kinematic bodies, colliders and hinges,
 * plus what the figure holds or wears. A name goes through DefaultFigureSpec to a spec, and
 * BuildFigureTemplate turns the spec into a template whose FigureRig keeps references to the
 * parts. The animator moves the bones while the bodies are kinematic; MakeRagdoll turns it off and
 * hands the same bodies to physics. Collision groups keep a figure's own parts from hitting each
 * other and are renewed when a figure wakes. The rows of the part table, the RigPart values and
 * the bone list must agree in order.
 */
#include "game/scenes/Rigs.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Renderer.h"
#include "game/player/StickmanSpritesManager.h"
#include "game/projectiles/Markers.h"
#include "game/projectiles/ProjectileEmitter.h"

namespace qm::game {

namespace {

constexpr const char* kSortingLayer = "Characters";
// The far side keeps its silhouette but reads as further away.
const Color kFarTint = Color::FromHex("#9a9aa8");

// Draw order inside one figure, back to front.
namespace Order {
// Offsets from 0 to 37, added to the spec's sortingBase, so figures whose bases lie at least 38
// apart never interleave. Each armour piece sits above the part it covers. A near-hand item at 31
// is under the near arm at 32 and up, so the arm covers the grip; a far-hand item at 18 goes
// behind the torso.
constexpr int Wings = 0;
constexpr int FarUpperLeg = 10, FarLowerLeg = 11, FarGreave = 12;
constexpr int FarUpperArm = 14, FarPauldron = 15, FarLowerArm = 16, FarBracer = 17, FarHeld = 18;
constexpr int Torso = 20, Tasset = 21, Breastplate = 22;
constexpr int NearUpperLeg = 24, NearLowerLeg = 25, NearGreave = 26;
constexpr int Head = 28, Helmet = 29;
constexpr int NearHeld = 31;
constexpr int NearUpperArm = 32, NearPauldron = 33, NearLowerArm = 34, NearBracer = 35;
constexpr int Shield = 37;
}  // namespace Order

// art is the file name under the figure's folder, shared by both sides; bone is the object's name
// and path its route from the root. Limb names ending in L are the far side, in R the near one,
// which Find relies on.
struct PartDef {
    const char* art;
    const char* bone;
    const char* path;
};

constexpr std::array<PartDef, static_cast<size_t>(RigPart::Count)> kParts{{
    {"head", "Head", "Body/Spine/Chest/Head"},
    {"torso", "Spine", "Body/Spine"},
    {"upper_arm", "ArmL", "Body/Spine/Chest/ArmL"},
    {"lower_arm", "ForearmL", "Body/Spine/Chest/ArmL/ForearmL"},
    {"upper_arm", "ArmR", "Body/Spine/Chest/ArmR"},
    {"lower_arm", "ForearmR", "Body/Spine/Chest/ArmR/ForearmR"},
    {"upper_leg", "LegL", "Body/Hips/LegL"},
    {"lower_leg", "ShinL", "Body/Hips/LegL/ShinL"},
    {"upper_leg", "LegR", "Body/Hips/LegR"},
    {"lower_leg", "ShinR", "Body/Hips/LegR/ShinR"},
}};

constexpr size_t Idx(RigPart p) { return static_cast<size_t>(p); }

// Staff art (items/staffs/*): 210 units tall, grip 168 from the top, ball point 24 from the top.
constexpr float kStaffTop = 1.44f;
// At 100 units to one world unit the ball lies (168 - 24) / 100 = 1.44 above the grip. The drawn
// end is 42 units below it, and this point stops slightly short of that.
constexpr float kStaffBottom = 0.37f;

std::atomic<int> g_nextGroup{1};

void SetTree(GameObject& go, const std::string& tag, int layer) {
    go.tag = tag;
    go.layer = layer;
}

// Pairs the renderer with a FigurePart, which is what FigureRig::SetFrozenLook searches for. With
// hasFrozen, "figures/mage/head" gets the second name "figures/mage/head_frozen"; without it the
// name stays empty and the normal sprite is kept when frozen.
SpriteRenderer* AddSprite(GameObject* go, const std::string& sprite, int order, bool farSide,
                          const std::string& partName, bool hasFrozen) {
    auto* sr = go->AddComponent<SpriteRenderer>();
    sr->SetSprite(sprite);
    sr->sortingLayerName = kSortingLayer;
    sr->sortingOrder = order;
    if (farSide) sr->color = kFarTint;
    auto* fp = go->AddComponent<FigurePart>();
    fp->partName = partName;
    fp->spriteName = sprite;
    fp->frozenSpriteName = hasFrozen ? sprite + "_frozen" : std::string();
    fp->farSide = farSide;
    fp->renderer = sr;
    return sr;
}

// Kinematic, so the pose decides where the part is until MakeRagdoll switches the type. The shared
// group then keeps overlapping neighbours at a joint from pushing each other apart.
Rigidbody2D* AddKinematicBody(GameObject* go, int group) {
    auto* rb = go->AddComponent<Rigidbody2D>();
    rb->SetBodyType(RigidbodyType2D::Kinematic);
    rb->SetIgnoreCollisionGroup(group);
    // A limp body should settle, not spin for ever.
    rb->SetAngularDrag(0.5f);
    return rb;
}

// A limb 0.44 long and 0.16 thick gets a 0.16 by 0.60 capsule centred 0.22 below its joint, which
// puts the centres of the round ends at 0 and -0.44. Upward is for the spine, whose bone starts at
// the pelvis.
void AddCapsule(GameObject* go, float length, float thick, bool upward) {
    auto* c = go->AddComponent<CapsuleCollider2D>();
    // Round ends centred on the joints, like the drawn limb.
    c->SetSize({thick, length + thick});
    c->SetOffset({0, upward ? length * 0.5f : -length * 0.5f});
}

// Joins the child at its own origin, which is where the joint sits. The connected anchor is worked
// out from the current placement, so the bones must already stand in their rest pose.
void AddHinge(GameObject* child, Rigidbody2D* parentBody, JointAngleLimits2D limits, bool mirrored) {
    auto* h = child->AddComponent<HingeJoint2D>();
    h->SetConnectedBody(parentBody);
    h->SetAnchor({0, 0});
    h->SetAutoConfigureConnectedAnchor(true);
    // Mirroring flips the sense of every angle between the bodies.
    if (mirrored) limits = {-limits.max, -limits.min};
    // For a mirrored figure the knee's -150 to 10 has become -10 to 150; swapping the ends as well
    // as the signs keeps min below max.
    h->SetLimits(limits);
    h->SetUseLimits(true);
}

// Limits relative to the rest pose (every bone hanging, +angle = swing forward), wide enough for
// every authored clip so turning dynamic never snaps a limb.
constexpr JointAngleLimits2D kNeck{-45, 45};
constexpr JointAngleLimits2D kShoulder{-100, 210};
constexpr JointAngleLimits2D kElbow{-10, 160};
constexpr JointAngleLimits2D kHip{-110, 120};
constexpr JointAngleLimits2D kKnee{-150, 10};

std::string FigureTag(FigureSide s) { return s == FigureSide::Player ? "Player" : "Enemy"; }

}  // namespace

// ---------------------------------------------------------------- tables

const std::vector<std::string>& FigureNames() {
    static const std::vector<std::string> names{
        "mage",      "enemy_mage", "archer", "spearman",     "ork_1", "ork_2", "ork_3",
        "swordsman", "bombman",    "golem",  "wooden_golem", "dummy", "decoy", "fairy_archer"};
    return names;
}

RigProportions ProportionsOf(std::string_view figure) {
    // Starts from the defaults, which stay in force for names matched by no branch, such as the
    // swordsman or an unknown one. rfind with position 0 tests a prefix, so "ork_1" to "ork_3"
    // share one build.
    RigProportions p;  // human kinds
    if (figure.rfind("ork_", 0) == 0) {
        p = {0.64f, 0.82f, 0.26f, 0.10f, 0.44f, 0.16f, 0.42f, 0.15f, 0.46f, 0.18f, 0.44f, 0.17f, 0.11f};
    } else if (figure == "golem" || figure == "wooden_golem") {
        p = {0.72f, 1.10f, 0.56f, 0.16f, 0.58f, 0.30f, 0.56f, 0.30f, 0.56f, 0.32f, 0.52f, 0.32f, 0.155f};
    } else if (figure == "dummy") {
        p = {0.56f, 0.80f, 0.30f, 0.10f, 0.36f, 0.10f, 0.34f, 0.09f, 0.50f, 0.08f, 0.48f, 0.08f, 0.085f};
    } else if (figure == "fairy_archer") {
        p = {0.34f, 0.44f, 0.10f, 0.05f, 0.23f, 0.07f, 0.22f, 0.06f, 0.27f, 0.08f, 0.26f, 0.07f, 0.046f};
    }
    return p;
}

FigureSpec DefaultFigureSpec(std::string_view figure) {
    FigureSpec s;
    s.figure = std::string(figure);
    s.proportions = ProportionsOf(figure);
    const auto& names = FigureNames();
    // An unknown name is only logged; the spec still comes back filled in, as an enemy with the
    // idle controller.
    if (std::find(names.begin(), names.end(), s.figure) == names.end())
        Log::Warn("Rig: unknown figure '{}', built with human proportions", s.figure);
    const bool enemy = figure != "mage" && figure != "decoy" && figure != "fairy_archer";
    s.side = enemy ? FigureSide::Enemy : FigureSide::Player;
    s.faceLeft = enemy;
    if (figure == "mage") {
        s.controller = "mage";
        s.held = HeldItem::Staff;
    } else if (figure == "enemy_mage") {
        s.controller = "enemy_mage";
        s.held = HeldItem::Staff;
        s.staffSprite = "items/staffs/staff_blood";
    } else if (figure == "archer") {
        s.controller = "archer";
        s.held = HeldItem::Bow;
    } else if (figure == "spearman") {
        s.controller = "spearman";
        s.held = HeldItem::Spear;
    } else if (figure.rfind("ork_", 0) == 0) {
        s.controller = "runner";
    } else if (figure == "swordsman") {
        s.controller = "swordsman";
        s.held = HeldItem::Sword;
        s.armour = true;
        s.shield = ShieldLook::Iron;
    } else if (figure == "bombman") {
        s.controller = "runner";
        s.held = HeldItem::Bomb;
    } else if (figure == "golem" || figure == "wooden_golem") {
        s.controller = std::string(figure);
    } else if (figure == "decoy") {
        // The mage's look-alike: same stance and staff, but nothing the mage's own look-ups would find.
        s.controller = "mage";
        s.held = HeldItem::Staff;
        s.staffMarkers = false;
    } else if (figure == "fairy_archer") {
        s.controller = "archer";
        s.held = HeldItem::Bow;
        s.wings = true;
    } else {
        s.controller = "figure_idle";
    }
    return s;
}

const char* PartArtName(RigPart p) { return p < RigPart::Count ? kParts[Idx(p)].art : ""; }
const char* PartBoneName(RigPart p) { return p < RigPart::Count ? kParts[Idx(p)].bone : ""; }
const char* PartBonePath(RigPart p) { return p < RigPart::Count ? kParts[Idx(p)].path : ""; }

// ---------------------------------------------------------------- components

void FigurePart::SetFrozenLook(bool frozen) {
    // Repeated calls with the same value stop here, so only a change touches the sprite. The flag
    // is stored before the renderer is checked.
    if (frozen_ == frozen) return;
    frozen_ = frozen;
    SpriteRenderer* sr = renderer.get();
    if (!sr) return;
    // A part with no frozen sprite goes on showing its normal one. If the index is filled but
    // lacks the name, neither branch below runs and the sprite stays as it was.
    const std::string& name = frozen && !frozenSpriteName.empty() ? frozenSpriteName : spriteName;
    // The stick-figure index when it is filled; the sprite library underneath otherwise.
    if (const Sprite* indexed = StickmanSpritesManager::Find(name))
        sr->sprite = *indexed;
    else if (StickmanSpritesManager::SpritesDictionary.empty())
        sr->SetSprite(name);
}

int FigureRig::NextCollisionGroup() {
    int g = g_nextGroup.fetch_add(1);
    // Box2D keeps 15 bits of group.
    if (g >= 32000) {
        // This call takes 1 and the next gets 2, so 0, which Box2D reads as no group, is not
        // handed out.
        g_nextGroup = 2;
        g = 1;
    }
    return g;
}

// Figures made from one template would otherwise share the group given in BuildFigureTemplate and
// pass through each other. The search takes in the staff and shield as well, which keeps them in
// step with the arm.
void FigureRig::Awake() {
    const int group = NextCollisionGroup();
    for (Rigidbody2D* rb : gameObject()->GetComponentsInChildren<Rigidbody2D>(true))
        rb->SetIgnoreCollisionGroup(group);
}

// Understands attach-point names first, then bone names such as "ArmL", then art names with an
// optional side. "upper_arm_far" matches the ArmL row through its suffix, while "upper_arm" skips
// that row and lands on ArmR. Unknown names give null, and so does a side on the head or torso.
GameObject* FigureRig::Find(std::string_view name) const {
    if (name == "grip" || name == "hand") return gripNear.get();
    if (name == "grip_far" || name == "hand_far") return gripFar.get();
    if (name == "staff_top") return staffTop.get();
    if (name == "helmet") return helmetPoint.get();
    if (name == "shield") return shield.get();
    if (name == "held") return heldItem.get();
    if (name == "Body") return body.get();
    if (name == "Hips") return hips.get();
    if (name == "Chest") return chest.get();
    if (name == "HandR") return handNear.get();
    if (name == "HandL") return handFar.get();
    for (size_t i = 0; i < kParts.size(); ++i) {
        const PartDef& d = kParts[i];
        if (name == d.bone) return parts[i].get();
        std::string_view art = d.art;
        if (name.size() >= art.size() && name.substr(0, art.size()) == art) {
            std::string_view rest = name.substr(art.size());
            const bool far = std::string_view(d.bone).back() == 'L';
            const bool single = RigPart(i) == RigPart::Head || RigPart(i) == RigPart::Torso;
            if (rest.empty() && (single || !far)) return parts[i].get();  // "upper_arm" = the near one
            if (!single && ((rest == "_far" && far) || (rest == "_near" && !far))) return parts[i].get();
        }
    }
    return nullptr;
}

// Parents come before children, torso first. Parts or bodies that are missing are left out, so a
// position in the result is not a RigPart value.
std::vector<Rigidbody2D*> FigureRig::PartBodies() const {
    std::vector<Rigidbody2D*> out;
    const RigPart order[] = {RigPart::Torso,       RigPart::Head,         RigPart::UpperArmFar,
                             RigPart::LowerArmFar, RigPart::UpperArmNear, RigPart::LowerArmNear,
                             RigPart::UpperLegFar, RigPart::LowerLegFar,  RigPart::UpperLegNear,
                             RigPart::LowerLegNear};
    for (RigPart p : order)
        if (GameObject* go = Part(p))
            if (auto* rb = go->GetComponent<Rigidbody2D>()) out.push_back(rb);
    return out;
}

// Reaches armour and wings too, as they are made by AddSprite. Held items and the shield have no
// FigurePart and keep their look.
void FigureRig::SetFrozenLook(bool frozen) {
    for (FigurePart* fp : gameObject()->GetComponentsInChildren<FigurePart>(true)) fp->SetFrozenLook(frozen);
}

// The animator goes off first, or it would keep writing poses against the physics. Staff and
// shield are children with bodies of their own, so they turn dynamic too and hang on by their
// welds. Nothing here turns a figure back.
void FigureRig::MakeRagdoll() {
    if (auto* a = GetComponent<Animator>()) a->SetEnabled(false);
    for (Rigidbody2D* rb : gameObject()->GetComponentsInChildren<Rigidbody2D>()) {
        rb->SetBodyType(RigidbodyType2D::Dynamic);
        rb->WakeUp();
    }
}

// Searches upwards, so any limb's object leads to its figure; null in gives null out.
FigureRig* FindRig(GameObject* go) { return go ? go->GetComponentInParent<FigureRig>() : nullptr; }

// ---------------------------------------------------------------- staff

namespace {

// Common to held and loose staffs; the staff's origin is the grip. No collision group is set here,
// so a holder has to do it after the call.
void FillStaff(GameObject* staff, std::string_view sprite, bool markers, int sortingOrder,
               const std::string& tag) {
    auto* sr = staff->AddComponent<SpriteRenderer>();
    sr->SetSprite(sprite);
    sr->sortingLayerName = kSortingLayer;
    sr->sortingOrder = sortingOrder;
    // Loose staffs lie on the ground as debris; projectiles pass them.
    staff->layer = Layers::Debris;
    staff->tag = tag;
    auto* rb = staff->AddComponent<Rigidbody2D>();
    rb->SetBodyType(RigidbodyType2D::Kinematic);
    auto* box = staff->AddComponent<BoxCollider2D>();
    box->SetSize({0.12f, kStaffTop + kStaffBottom});
    // Height 1.44 + 0.37 = 1.81 with its centre at 0.535, so the box runs from -0.37 to 1.44
    // around the grip.
    box->SetOffset({0, (kStaffTop - kStaffBottom) * 0.5f});
    if (!markers) return;
    staff->AddComponent<StaffMarker>();
    GameObject* top = staff->CreateChild("StaffTop");
    top->transform().localPosition = {0, kStaffTop, 0};
    top->tag = tag;
    top->layer = staff->layer;
    top->AddComponent<qm::StaffTop>();
    GameObject* bottom = staff->CreateChild("StaffBottom");
    bottom->transform().localPosition = {0, -kStaffBottom, 0};
    bottom->tag = tag;
    bottom->layer = staff->layer;
    bottom->AddComponent<StaffBottomMarker>();
}

}  // namespace

GameObject* BuildStaffModel(GameObject* parent, std::string_view sprite, bool markers, int sortingOrder) {
    if (!parent) return nullptr;
    GameObject* staff = parent->CreateChild("Staff");
    FillStaff(staff, sprite, markers, sortingOrder, parent->tag);
    return staff;
}

// The caller owns the result. Its order is the near-hand one with no sortingBase added, as there
// is no figure to place it in.
std::unique_ptr<GameObject> BuildStaffTemplate(std::string_view sprite, bool markers) {
    auto staff = MakeTemplate("Staff");
    FillStaff(staff.get(), sprite, markers, Order::NearHeld, "Untagged");
    return staff;
}

// ---------------------------------------------------------------- figure

std::unique_ptr<GameObject> BuildFigureTemplate(std::string_view figure) {
    return BuildFigureTemplate(DefaultFigureSpec(figure));
}

// Goes in an order the later steps need: bones in rest pose, then sprites, bodies and hinges, and
// after them the grips with held items, whose welds need the forearm's body. All offsets are
// written for a figure facing right; the root's scale does the mirroring.
std::unique_ptr<GameObject> BuildFigureTemplate(const FigureSpec& spec) {
    const RigProportions& P = spec.proportions;
    const std::string tag = FigureTag(spec.side);
    const int layer =
        spec.layer >= 0 ? spec.layer : (spec.side == FigureSide::Player ? Layers::Player : Layers::Enemy);
    const bool mirrored = spec.faceLeft;
    const int group = FigureRig::NextCollisionGroup();
    const int B = spec.sortingBase;
    const std::string art = "figures/" + spec.figure + "/";

    auto root = MakeTemplate(spec.figure);
    SetTree(*root, tag, layer);
    if (mirrored) root->transform().localScale = {-1, 1, 1};
    auto* rig = root->AddComponent<FigureRig>();
    rig->figure = spec.figure;
    rig->side = spec.side;
    rig->proportions = P;
    if (!spec.controller.empty()) {
        auto* anim = root->AddComponent<Animator>(spec.controller);
        (void)anim;
    }

    auto child = [&](GameObject* parent, const char* name, Vec2 pos) {
        GameObject* go = parent->CreateChild(name);
        go->transform().localPosition = {pos.x, pos.y, 0};
        SetTree(*go, tag, layer);
        return go;
    };

    // Everything is placed with all angles at zero, arms and legs straight down, because the hinge
    // limits count from this pose.
    GameObject* body = child(root.get(), "Body", {0, P.hipHeight()});
    GameObject* hips = child(body, "Hips", {0, 0});
    GameObject* spine = child(body, "Spine", {0, 0});
    GameObject* chest = child(spine, "Chest", {0, P.torso});
    GameObject* head = child(chest, "Head", {0, 0});
    // Chest stands at the neck end of the spine, so the arms start P.shoulder below it.
    GameObject* armL = child(chest, "ArmL", {0, -P.shoulder});
    GameObject* foreL = child(armL, "ForearmL", {0, -P.upperArm});
    GameObject* handL = child(foreL, "HandL", {0, -P.lowerArm});
    GameObject* armR = child(chest, "ArmR", {0, -P.shoulder});
    GameObject* foreR = child(armR, "ForearmR", {0, -P.upperArm});
    GameObject* handR = child(foreR, "HandR", {0, -P.lowerArm});
    GameObject* legL = child(hips, "LegL", {0, 0});
    GameObject* shinL = child(legL, "ShinL", {0, -P.upperLeg});
    GameObject* legR = child(hips, "LegR", {0, 0});
    GameObject* shinR = child(legR, "ShinR", {0, -P.upperLeg});

    rig->body = body;
    rig->hips = hips;
    rig->spine = spine;
    rig->chest = chest;
    rig->handNear = handR;
    rig->handFar = handL;
    // Must list the bones in the order of kParts; a swap would compile and give the wrong limb to
    // Part and Find.
    GameObject* bones[] = {head, spine, armL, foreL, armR, foreR, legL, shinL, legR, shinR};
    for (size_t i = 0; i < kParts.size(); ++i) rig->parts[i] = bones[i];

    // Sprites: the torso's pivot is the neck, so its art hangs from the chest end of the spine.
    GameObject* torsoArt = child(spine, "TorsoArt", {0, P.torso});
    AddSprite(torsoArt, art + "torso", B + Order::Torso, false, "torso", true);
    AddSprite(head, art + "head", B + Order::Head, false, "head", true);
    AddSprite(armL, art + "upper_arm", B + Order::FarUpperArm, true, "upper_arm", true);
    AddSprite(foreL, art + "lower_arm", B + Order::FarLowerArm, true, "lower_arm", true);
    AddSprite(armR, art + "upper_arm", B + Order::NearUpperArm, false, "upper_arm", true);
    AddSprite(foreR, art + "lower_arm", B + Order::NearLowerArm, false, "lower_arm", true);
    AddSprite(legL, art + "upper_leg", B + Order::FarUpperLeg, true, "upper_leg", true);
    AddSprite(shinL, art + "lower_leg", B + Order::FarLowerLeg, true, "lower_leg", true);
    AddSprite(legR, art + "upper_leg", B + Order::NearUpperLeg, false, "upper_leg", true);
    AddSprite(shinR, art + "lower_leg", B + Order::NearLowerLeg, false, "lower_leg", true);

    // Bodies and shapes.
    Rigidbody2D* torsoRb = AddKinematicBody(spine, group);
    AddCapsule(spine, P.torso, P.torsoThick, true);
    Rigidbody2D* headRb = AddKinematicBody(head, group);
    {
        auto* c = head->AddComponent<CircleCollider2D>();
        // P.head is the full height: 0.42 gives a radius of 0.21 centred 0.21 above the neck, so
        // the circle rests on the joint.
        c->SetRadius(P.head * 0.5f);
        c->SetOffset({0, P.head * 0.5f});
        head->AddComponent<HeadMarker>();
    }
    AddHinge(head, torsoRb, kNeck, mirrored);
    (void)headRb;
    struct Limb {
        GameObject* upper;
        GameObject* lower;
        float upperLen, upperThick, lowerLen, lowerThick;
        JointAngleLimits2D root, mid;
    };
    const Limb limbs[] = {
        {armL, foreL, P.upperArm, P.upperArmThick, P.lowerArm, P.lowerArmThick, kShoulder, kElbow},
        {armR, foreR, P.upperArm, P.upperArmThick, P.lowerArm, P.lowerArmThick, kShoulder, kElbow},
        {legL, shinL, P.upperLeg, P.upperLegThick, P.lowerLeg, P.lowerLegThick, kHip, kKnee},
        {legR, shinR, P.upperLeg, P.upperLegThick, P.lowerLeg, P.lowerLegThick, kHip, kKnee},
    };
    Rigidbody2D* foreRRb = nullptr;
    Rigidbody2D* foreLRb = nullptr;
    for (const Limb& l : limbs) {
        Rigidbody2D* up = AddKinematicBody(l.upper, group);
        AddCapsule(l.upper, l.upperLen, l.upperThick, false);
        AddHinge(l.upper, torsoRb, l.root, mirrored);
        Rigidbody2D* lo = AddKinematicBody(l.lower, group);
        AddCapsule(l.lower, l.lowerLen, l.lowerThick, false);
        AddHinge(l.lower, up, l.mid, mirrored);
        if (l.lower == foreR) foreRRb = lo;
        if (l.lower == foreL) foreLRb = lo;
    }

    // Attach points: at the wrists, turned so +x runs along the forearm out of the fist and +y
    // across it (a staff stands along +y, bows and spears point along +x).
    GameObject* gripR = child(handR, "Grip", {0, 0});
    // The forearm hangs along -y; a turn of -90 takes +x to -y, out of the fist, and +y to +x,
    // forward.
    gripR->transform().localRotation = -90;
    gripR->AddComponent<RightHandMarker>();
    GameObject* gripL = child(handL, "GripFar", {0, 0});
    gripL->transform().localRotation = -90;
    rig->gripNear = gripR;
    rig->gripFar = gripL;
    GameObject* helmetPoint = child(head, "HelmetPoint", {0, P.head * 0.5f});
    rig->helmetPoint = helmetPoint;

    auto attachSprite = [&](GameObject* parent, const char* name, const std::string& sprite, int order,
                            float rot, Vec2 pos = {}) {
        GameObject* go = child(parent, name, pos);
        go->transform().localRotation = rot;
        auto* sr = go->AddComponent<SpriteRenderer>();
        sr->SetSprite(sprite);
        sr->sortingLayerName = kSortingLayer;
        sr->sortingOrder = order;
        return go;
    };

    switch (spec.held) {
        case HeldItem::Staff: {
            GameObject* staff =
                BuildStaffModel(gripR, spec.staffSprite, spec.staffMarkers, B + Order::NearHeld);
            // Without the figure's group the staff's box could collide with the arm and body it is
            // held against.
            staff->GetComponent<Rigidbody2D>()->SetIgnoreCollisionGroup(group);
            // Welded to the forearm, so a dead figure's staff goes down with the arm until it is let go.
            auto* weld = staff->AddComponent<FixedJoint2D>();
            weld->SetConnectedBody(foreRRb);
            rig->heldItem = staff;
            // Finds nothing when staffMarkers is off, as for the decoy, and staffTop stays empty.
            if (Transform* top = staff->transform().Find("StaffTop")) rig->staffTop = top->gameObject();
            break;
        }
        case HeldItem::Bow:
            // Archers hold the bow out with the far arm and draw with the near one.
            rig->heldItem = attachSprite(gripL, "Bow", "figures/attach/bow", B + Order::FarHeld, 0);
            break;
        // With the forearm raised to 180 degrees the grip stands at 180 - 90 = 90, and the spear's
        // own -90 brings it to 0, level and forward.
        case HeldItem::Spear:
            // Held over the shoulder: the forearm points up, the spear forward.
            rig->heldItem = attachSprite(gripR, "Spear", "figures/attach/spear", B + Order::NearHeld, -90);
            break;
        case HeldItem::Sword:
            rig->heldItem = attachSprite(gripR, "Sword", "figures/attach/sword", B + Order::NearHeld, 90);
            break;
        case HeldItem::Bomb:
            rig->heldItem = attachSprite(gripR, "Bomb", "figures/bombman/bomb", B + Order::NearHeld, 0);
            break;
        case HeldItem::None:
            break;
    }

    if (spec.shield != ShieldLook::None) {
        const std::string sprite = spec.shield == ShieldLook::Iron ? "figures/swordsman/shield_iron"
                                                                   : "figures/swordsman/shield_wood";
        // Upright in front of the body while the arm holds it forward (run_shield: hand at ~100 deg).
        const float rot = -100;
        // In the hand's frame this is about (-0.017, -0.098). With the hand at 100 degrees the
        // turns cancel, leaving the shield upright and 0.1 in front of it.
        Vec2 offset = Vec2{0.1f, 0}.Rotated(rot);
        GameObject* sh = attachSprite(handR, "Shield", sprite, B + Order::Shield, rot, offset);
        auto* rb = AddKinematicBody(sh, group);
        (void)rb;
        auto* box = sh->AddComponent<BoxCollider2D>();
        box->SetSize({0.62f, 1.0f});
        auto* weld = sh->AddComponent<FixedJoint2D>();
        weld->SetConnectedBody(foreRRb);
        rig->shield = sh;
    }

    if (spec.armour) {
        const std::string a = "figures/swordsman/";
        auto piece = [&](GameObject* parent, const char* name, int order, bool far) {
            // The object is named "pauldronFar" on the far side, while art and partName stay
            // "pauldron" for both.
            GameObject* go = child(parent, (std::string(name) + (far ? "Far" : "")).c_str(), {0, 0});
            AddSprite(go, a + name, B + order, far, name, true);
            return go;
        };
        piece(head, "helmet", Order::Helmet, false);
        piece(torsoArt, "breastplate", Order::Breastplate, false);
        // On the spine's pelvis end, so it stays with the torso when the figure goes limp.
        piece(spine, "tasset", Order::Tasset, false);
        piece(armR, "pauldron", Order::NearPauldron, false);
        piece(armL, "pauldron", Order::FarPauldron, true);
        piece(foreR, "bracer", Order::NearBracer, false);
        piece(foreL, "bracer", Order::FarBracer, true);
        piece(shinR, "greave", Order::NearGreave, false);
        piece(shinL, "greave", Order::FarGreave, true);
    }

    if (spec.wings) {
        // Hung at shoulder height behind all other parts; the art comes from the figure's own
        // folder.
        GameObject* w = child(chest, "Wings", {0, -P.shoulder});
        AddSprite(w, art + "wings", B + Order::Wings, false, "wings", true);
    }
    (void)foreLRb;
    return root;
}

}  // namespace qm::game
