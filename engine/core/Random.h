#pragma once
// The game's own distributions over a 32-bit generator (std::mt19937).
//
// The standard library fixes the engines' sequences but not how its distributions turn them into
// numbers: libstdc++, libc++ and others give different values for the same engine and seed. These
// are written out here, in integer arithmetic and single IEEE operations only, so that a seed is
// one battle on every compiler, libc and CPU.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>

namespace qm::Random {

/// Requires a generator whose outputs cover exactly [0, 2^32).
template <class G>
concept Generator32 = requires(G& g) {
    {g()};
}
&&G::min() == 0 && G::max() == 0xFFFFFFFFu;

/// The next raw 32 bits.
template <Generator32 G>
uint32_t Bits32(G& g) {
    return static_cast<uint32_t>(g());
}

/// Uniform in [0, n) without modulo bias (multiply-shift with rejection); 0 when n is 0.
template <Generator32 G>
uint32_t Below(G& g, uint32_t n) {
    if (n == 0) return 0;
    uint64_t m = uint64_t{Bits32(g)} * n;
    auto low = static_cast<uint32_t>(m);
    if (low < n) {
        // Values whose low word falls under 2^32 mod n would make some results more likely.
        const uint32_t threshold = (0u - n) % n;
        while (low < threshold) {
            m = uint64_t{Bits32(g)} * n;
            low = static_cast<uint32_t>(m);
        }
    }
    return static_cast<uint32_t>(m >> 32);
}

/// Uniform in [0, n) for 64-bit sizes; 0 when n is 0. Sizes that fit 32 bits draw as `Below`.
template <Generator32 G>
uint64_t Below64(G& g, uint64_t n) {
    if (n <= 0xFFFFFFFFu) return Below(g, static_cast<uint32_t>(n));
    // Masked rejection: draw just enough bits, retry above n (fewer than half the draws).
    uint64_t mask = n - 1;
    for (int s = 1; s < 64; s <<= 1) mask |= mask >> s;
    for (;;) {
        const uint64_t hi = Bits32(g);
        const uint64_t v = ((hi << 32) | Bits32(g)) & mask;
        if (v < n) return v;
    }
}

/// Uniform index into a container of `n` elements; 0 when it is empty.
template <Generator32 G>
std::size_t Index(G& g, std::size_t n) {
    return static_cast<std::size_t>(Below64(g, n));
}

/// Uniform integer in [lo, hi], both included; lo when hi < lo.
template <Generator32 G>
int32_t IntInclusive(G& g, int32_t lo, int32_t hi) {
    if (hi <= lo) return lo;
    const uint64_t span = uint64_t(int64_t{hi} - int64_t{lo}) + 1;
    const uint32_t r = span > 0xFFFFFFFFu ? Bits32(g) : Below(g, static_cast<uint32_t>(span));
    return static_cast<int32_t>(int64_t{lo} + int64_t{r});
}

/// Uniform in [0, 1) on the 2^24 evenly spaced floats a float's mantissa holds.
template <Generator32 G>
float Unit(G& g) {
    return static_cast<float>(Bits32(g) >> 8) * (1.0f / 16777216.0f);
}

/// Uniform from a towards b, a included and b never reached: [a, b) when a < b; a when a == b.
template <Generator32 G>
float Float(G& g, float a, float b) {
    const double u = Unit(g);
    if (a == b) return a;
    // In double: b - a cannot overflow, and the product with a 24-bit u is exact.
    const double d = static_cast<double>(b) - static_cast<double>(a);
    const double scaled = d * u;
    auto r = static_cast<float>(static_cast<double>(a) + scaled);
    // Rounding to float can land on b when the interval is narrow next to its size.
    if (r == b) r = std::nextafter(b, a);
    return r;
}

/// True with probability p (p <= 0 never, p >= 1 always); always takes one draw.
template <Generator32 G>
bool Chance(G& g, double p) {
    const uint32_t x = Bits32(g);
    if (!(p > 0.0)) return false;
    if (p >= 1.0) return true;
    return x < static_cast<uint32_t>(p * 4294967296.0);
}

/// Fisher-Yates shuffle of [first, last), the last place first.
template <class It, Generator32 G>
void Shuffle(It first, It last, G& g) {
    auto n = static_cast<std::size_t>(std::distance(first, last));
    while (n > 1) {
        const std::size_t j = Index(g, n);
        --n;
        using std::swap;
        swap(*std::next(first, static_cast<std::ptrdiff_t>(n)),
             *std::next(first, static_cast<std::ptrdiff_t>(j)));
    }
}

}  // namespace qm::Random
