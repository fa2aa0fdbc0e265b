#pragma once
// Frame costs of a run, kept as a fixed-size histogram so a run of any length costs
// the same memory, yet still answers median, p99, p99.9 and worst.
#include <array>
#include <cstdint>

namespace qm::app {

class FrameStats {
public:
    /// Adds one frame's cost in microseconds (negative or NaN counts as 0).
    void Add(double us);
    /// The cost at or below which a fraction q (0..1) of the frames fall, within one bucket
    /// (about 2 %); 0 when nothing was added. q = 1 gives the exact worst.
    [[nodiscard]] double Quantile(double q) const;
    [[nodiscard]] double worst() const { return worst_; }
    [[nodiscard]] uint64_t count() const { return count_; }
    [[nodiscard]] double mean() const { return count_ ? sum_ / static_cast<double>(count_) : 0; }

private:
    // Bucket i holds costs in [kLow * kStep^i, kLow * kStep^(i+1)); the first one also
    // holds everything cheaper, the last one everything dearer (up to about 70 s).
    static constexpr double kLow = 0.1;
    static constexpr double kStep = 1.02;
    static constexpr int kBuckets = 1024;
    std::array<uint64_t, kBuckets> buckets_{};
    uint64_t count_ = 0;
    double sum_ = 0, worst_ = 0;
};

}  // namespace qm::app
