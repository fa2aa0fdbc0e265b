#pragma once
// The empty contract of the skill shields: projectiles never treat an object that
// carries one as a target (the shield decides itself what a projectile does).
namespace qm {

class IForceShield {
public:
    virtual ~IForceShield() = default;
};

}  // namespace qm
