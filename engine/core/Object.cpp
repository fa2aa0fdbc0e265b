#include "engine/core/Object.h"

#include <algorithm>

namespace qm {

CloneContext* CloneContext::active = nullptr;

void CloneContext::Finish() {
    std::sort(map_.begin(), map_.end());
    for (RefBase* r : refs_) {
        auto it =
            std::lower_bound(map_.begin(), map_.end(), std::pair<const Object*, Object*>{r->obj_, nullptr});
        if (it != map_.end() && it->first == r->obj_) {
            // Same dynamic type, same layout: the offset of the typed view carries over.
            r->obj_ = it->second;
            r->slot_ = it->second->slot_;
            r->gen_ = it->second->gen_;
        }
    }
    refs_.clear();
    map_.clear();
}

}  // namespace qm
