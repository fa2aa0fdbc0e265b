#include "app/FrameStats.h"

#include <algorithm>
#include <cmath>

namespace qm::app {

void FrameStats::Add(double us) {
    if (!(us > 0)) us = 0;
    int i = us <= kLow ? 0 : static_cast<int>(std::log(us / kLow) / std::log(kStep));
    ++buckets_[static_cast<size_t>(std::clamp(i, 0, kBuckets - 1))];
    ++count_;
    sum_ += us;
    worst_ = std::max(worst_, us);
}

double FrameStats::Quantile(double q) const {
    if (count_ == 0) return 0;
    if (q >= 1) return worst_;
    // The rank of the wanted frame among all, counted from 1 (nearest rank).
    auto rank = static_cast<uint64_t>(std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(count_)));
    rank = std::max<uint64_t>(rank, 1);
    uint64_t seen = 0;
    for (int i = 0; i < kBuckets; ++i) {
        seen += buckets_[static_cast<size_t>(i)];
        if (seen >= rank) {
            // The bucket's middle, never above the worst frame actually seen.
            double mid = kLow * std::pow(kStep, i + 0.5);
            return std::min(mid, worst_);
        }
    }
    return worst_;
}

}  // namespace qm::app
