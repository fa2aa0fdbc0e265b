#pragma once
// Components on the armour-set templates of the catalogue: the holder of the three
// piece objects, and the marker on each place a piece covers.
//
// A piece object (Body, Arms, Legs) holds one marked object per place of the figure it
// covers. The marked object shows the bare figure part (so the template reads as a dressed
// limb); the armour art hangs below it. Dressing a figure copies the marked object onto the
// bone and drops the bare part, since the figure has its own.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace qm {

/// On an armour set's template: the piece objects, each empty when the set lacks it.
class ArmorSetPrefab : public Component {
public:
    QM_COMPONENT(ArmorSetPrefab)
    Ref<GameObject> Body;
    Ref<GameObject> Arms;
    Ref<GameObject> Legs;

    /// The piece object of a wearable place (1 body, 2 arms, 3 legs), or null.
    GameObject* Piece(int type) const {
        switch (type) {
            case 1:
                return Body.get();
            case 2:
                return Arms.get();
            case 3:
                return Legs.get();
            default:
                return nullptr;
        }
    }
};

/// The places of the mage figure that can show armour.
enum class ArmorPartType : int {
    HELMET = 0,
    BODY = 1,
    L_ARM_TOP = 2,
    L_ARM_BOTTOM = 3,
    R_ARM_TOP = 4,
    R_ARM_BOTTOM = 5,
    L_LEG_TOP = 6,
    L_LEG_BOTTOM = 7,
    R_LEG_TOP = 8,
    R_LEG_BOTTOM = 9,
    BODY_BOTTOM = 10,
};

/// Labels the object of an armour template that dresses one place of the figure. Its own
/// sprite is the bare figure part, not armour.
class ArmorPartMarker : public Component {
public:
    QM_COMPONENT(ArmorPartMarker)
    ArmorPartType Type = ArmorPartType::BODY;
};

}  // namespace qm
