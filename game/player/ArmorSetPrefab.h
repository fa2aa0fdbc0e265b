#pragma once
// Components on the armour-set templates of the catalogue: the holder of the three
// piece objects, and the marker on the sprites of the bare figure parts a piece covers.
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

/// Marks a sprite of an armour template that belongs to the figure, not to the armour.
class ArmorPartMarker : public Component {
public:
    QM_COMPONENT(ArmorPartMarker)
};

}  // namespace qm
