#pragma once
// A figure's look while it is encased in ice; the ice reaction switches it on and off.
namespace qm {

class IFrozenLook {
public:
    virtual ~IFrozenLook() = default;
    /// Frozen or normal sprites on every part.
    virtual void SetFrozenLook(bool frozen) = 0;
};

}  // namespace qm
