#pragma once
// Data-less components that locate parts of a figure.
#include "engine/core/Component.h"

namespace qm {

/// On the root of the player's mage.
class PlayerMarker : public Component {
public:
    QM_COMPONENT(PlayerMarker)
};

/// On every head part; hits on it are headshots.
class HeadMarker : public Component {
public:
    QM_COMPONENT(HeadMarker)
};

/// On a staff model.
class StaffMarker : public Component {
public:
    QM_COMPONENT(StaffMarker)
};

/// On the lower end of a staff model (anchors the second charge line).
class StaffBottomMarker : public Component {
public:
    QM_COMPONENT(StaffBottomMarker)
};

/// On the mage's right hand.
class RightHandMarker : public Component {
public:
    QM_COMPONENT(RightHandMarker)
};

/// Under an enemy that stands on a platform; the platform goes 2 s after the enemy dies.
class EnemyPlatform : public Component {
public:
    QM_COMPONENT(EnemyPlatform)
};

/// On the charge effect template's root.
class ChargeEffectMarker : public Component {
public:
    QM_COMPONENT(ChargeEffectMarker)
};

}  // namespace qm
