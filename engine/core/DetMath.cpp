#include "engine/core/DetMath.h"

// No <cmath> here: its declarations of sin and the rest differ between C libraries in their
// exception specifications, and this file defines those names. The builtins below are single
// IEEE operations (or a call to an exact one: fmod).
#include <cstdint>

namespace qm::detmath {
namespace {

double Fabs(double x) { return __builtin_fabs(x); }
double Sqrt(double x) { return __builtin_sqrt(x); }
bool IsNan(double x) { return __builtin_isnan(x); }
bool IsInf(double x) { return __builtin_isinf(x); }
bool SignBit(double x) { return __builtin_signbit(x); }
constexpr double kNan = __builtin_nan("");

constexpr double kPi = 3.141592653589793116;        // nearest double to pi
constexpr double kHalfPi = 1.570796326794896558;    // nearest double to pi/2
constexpr double kSixthPi = 0.5235987755982988731;  // nearest double to pi/6
constexpr double kTwoOverPi = 0.6366197723675813824;
// pi/2 in three parts of 33 bits each, so that n * part is exact for |n| < 2^20.
constexpr double kPio2_1 = 1.57079632673412561417e+00;
constexpr double kPio2_2 = 6.07710050630396597660e-11;
constexpr double kPio2_3 = 2.02226624871116645580e-21;
// Beyond this the three-part reduction loses its exactness.
constexpr double kReduceLimit = 1.0e6;

// Taylor polynomials on [-pi/4, pi/4]: the first left-out term is below 1e-19 of the result.
double KernelSin(double r) {
    const double z = r * r;
    double p = 1.0 / 355687428096000.0;  // 1/17!
    p = p * z - 1.0 / 1307674368000.0;   // 1/15!
    p = p * z + 1.0 / 6227020800.0;      // 1/13!
    p = p * z - 1.0 / 39916800.0;        // 1/11!
    p = p * z + 1.0 / 362880.0;          // 1/9!
    p = p * z - 1.0 / 5040.0;            // 1/7!
    p = p * z + 1.0 / 120.0;             // 1/5!
    p = p * z - 1.0 / 6.0;               // 1/3!
    return r + r * z * p;
}

double KernelCos(double r) {
    const double z = r * r;
    double p = -1.0 / 6402373705728000.0;  // 1/18!
    p = p * z + 1.0 / 20922789888000.0;    // 1/16!
    p = p * z - 1.0 / 87178291200.0;       // 1/14!
    p = p * z + 1.0 / 479001600.0;         // 1/12!
    p = p * z - 1.0 / 3628800.0;           // 1/10!
    p = p * z + 1.0 / 40320.0;             // 1/8!
    p = p * z - 1.0 / 720.0;               // 1/6!
    p = p * z + 1.0 / 24.0;                // 1/4!
    return 1.0 - 0.5 * z + z * z * p;
}

// x = n * pi/2 + r with |r| <= pi/4 (about); returns n mod 4.
int Reduce(double x, double& r) {
    if (Fabs(x) <= 0.7853981633974483) {
        r = x;
        return 0;
    }
    if (Fabs(x) > kReduceLimit) {
        // Far outside any angle the game makes: exact fmod keeps it the same everywhere.
        x = __builtin_fmod(x, 4.0 * kHalfPi);
    }
    // Nearest integer, ties to even, as nearbyint gives it in the default rounding mode: below
    // 2^51 adding and taking away 1.5 * 2^52 leaves no fraction bits. No call into the C library.
    const double n = (x * kTwoOverPi + 0x1.8p52) - 0x1.8p52;
    r = ((x - n * kPio2_1) - n * kPio2_2) - n * kPio2_3;
    return static_cast<int>(static_cast<long long>(n) & 3);
}

// atan on [0, tan(pi/12)] by its series: the first left-out term is below 1e-18 of the result.
double KernelAtan(double u) {
    const double z = u * u;
    double p = 0;
    for (int k = 29; k >= 3; k -= 2) p = p * z + ((k & 2) ? -1.0 : 1.0) / k;
    return u + u * z * p;
}

// atan for x >= 0.
double AtanPositive(double x) {
    bool inverted = false;
    if (x > 1.0) {
        x = 1.0 / x;
        inverted = true;
    }
    double a;
    if (x > 0.2679491924311227) {  // tan(pi/12)
        const double s3 = Sqrt(3.0);
        a = kSixthPi + KernelAtan((x * s3 - 1.0) / (s3 + x));
    } else {
        a = KernelAtan(x);
    }
    return inverted ? kHalfPi - a : a;
}

// Shorter series for float results: through r^11 for sin (the first left-out term is below 2^-36
// of the result) and r^12 for cos (below 2^-40).
double ShortSin(double r) {
    const double z = r * r;
    double p = -1.0 / 39916800.0;  // 1/11!
    p = p * z + 1.0 / 362880.0;    // 1/9!
    p = p * z - 1.0 / 5040.0;      // 1/7!
    p = p * z + 1.0 / 120.0;       // 1/5!
    p = p * z - 1.0 / 6.0;         // 1/3!
    return r + r * z * p;
}

double ShortCos(double r) {
    const double z = r * r;
    double p = 1.0 / 479001600.0;  // 1/12!
    p = p * z - 1.0 / 3628800.0;   // 1/10!
    p = p * z + 1.0 / 40320.0;     // 1/8!
    p = p * z - 1.0 / 720.0;       // 1/6!
    p = p * z + 1.0 / 24.0;        // 1/4!
    return 1.0 - 0.5 * z + z * z * p;
}

// The short series and the full one differ by less than 2^-35 of the result. Where no point
// halfway between two floats lies within 2^20 units in the last place of the short result (at least
// 2^-33 of it), both round to the same float; otherwise (about one in a hundred) the full series
// decides. A float keeps the top 24 of a double's 53 significant bits, so the low 29 read 2^28
// exactly halfway between two floats: the distance is in the bits, without rounding anything.
// For results of at least 2^-126, where a float has all of its 24 bits.
constexpr uint64_t kHalfway = uint64_t{1} << 28;
constexpr uint64_t kFloatMarginUlps = uint64_t{1} << 20;

bool RoundsAlike(double d) {
    uint64_t u;
    __builtin_memcpy(&u, &d, sizeof u);
    // Unsigned: also true below the window.
    return (u & ((kHalfway << 1) - 1)) - (kHalfway - kFloatMarginUlps) > 2 * kFloatMarginUlps;
}

// 2^-126 <= |x| <= kReduceLimit as the float's bits say it (false for NaN too). There sine and
// cosine are at least 2^-126 and the short series serves; zero and subnormal angles take the full
// one.
constexpr uint32_t kNormalFloatBits = 0x00800000u;  // 2^-126
constexpr uint32_t kReduceLimitBits = 0x49742400u;  // 1e6f
static_assert(kReduceLimit == 1.0e6);

bool InShortRange(float xf) {
    uint32_t bits;
    __builtin_memcpy(&bits, &xf, sizeof bits);
    return (bits & 0x7fffffffu) - kNormalFloatBits <= kReduceLimitBits - kNormalFloatBits;
}

// Reduce without its shortcut below pi/4, for |x| <= kReduceLimit: there n comes out 0 and the
// same steps leave r = x, bit for bit.
int ReduceShort(double x, double& r) {
    const double n = (x * kTwoOverPi + 0x1.8p52) - 0x1.8p52;
    r = ((x - n * kPio2_1) - n * kPio2_2) - n * kPio2_3;
    return static_cast<int>(static_cast<long long>(n) & 3);
}

}  // namespace

void SinCos(double x, double& s, double& c) {
    if (IsNan(x) || IsInf(x)) {
        s = c = kNan;
        return;
    }
    double r;
    const int q = Reduce(x, r);
    const double sr = KernelSin(r), cr = KernelCos(r);
    switch (q) {
        case 0:
            s = sr, c = cr;
            break;
        case 1:
            s = cr, c = -sr;
            break;
        case 2:
            s = -sr, c = -cr;
            break;
        default:
            s = -cr, c = sr;
            break;
    }
}

namespace {
// Rounding to nearest is the same on both sides of zero, so signs are put on after rounding.
float Signed(float f, bool negative) { return negative ? -f : f; }

// Both by the short series where they round safely (as the full series would); false where the
// full series must decide.
bool SinCosShort(float xf, float& s, float& c) {
    if (!InShortRange(xf)) return false;
    double r;
    const int q = ReduceShort(xf, r);
    const double sr = ShortSin(r), cr = ShortCos(r);
    const double ds = (q & 1) ? cr : sr, dc = (q & 1) ? sr : cr;
    if (!RoundsAlike(ds) || !RoundsAlike(dc)) return false;
    s = Signed(static_cast<float>(ds), q & 2);
    c = Signed(static_cast<float>(dc), (q + 1) & 2);
    return true;
}

void SinCosFull(float xf, float& s, float& c) {
    double ds, dc;
    SinCos(xf, ds, dc);
    s = static_cast<float>(ds);
    c = static_cast<float>(dc);
}

// The physics asks again and again for the same few angles (bodies at rest, the ground at 0, a
// joint's bodies once per solver pass): the last answers, by the angle's bits. Per thread, as the
// C library's names serve every thread. A thousand slots keep about two in three asks a hit.
struct SinCosEntry {
    // Empty slots hold the bits of a NaN with the answer to every NaN, so they need no test of
    // their own.
    uint32_t key = 0xffffffffu;
    float s = __builtin_nanf(""), c = __builtin_nanf("");
};
constexpr int kSinCosSlotBits = 10;
thread_local SinCosEntry t_sinCos[1 << kSinCosSlotBits];

// The misses, out of line and called last so that a hit saves no registers; the rare full series
// in a function of its own, so that the short way saves none either.
[[gnu::noinline]] void SinCosMissFull(float xf, uint32_t bits, SinCosEntry& e, float& s, float& c) {
    float fs, fc;
    SinCosFull(xf, fs, fc);
    e = {bits, fs, fc};
    s = fs;
    c = fc;
}

[[gnu::noinline]] void SinCosMiss(float xf, uint32_t bits, SinCosEntry& e, float& s, float& c) {
    float fs, fc;
    if (!SinCosShort(xf, fs, fc)) [[unlikely]]
        return SinCosMissFull(xf, bits, e, s, c);
    e = {bits, fs, fc};
    s = fs;
    c = fc;
}
}  // namespace

void SinCosF(float xf, float& s, float& c) {
    uint32_t bits;
    __builtin_memcpy(&bits, &xf, sizeof bits);
    SinCosEntry& e = t_sinCos[(bits * 2654435761u) >> (32 - kSinCosSlotBits)];
    if (e.key != bits) [[unlikely]]
        return SinCosMiss(xf, bits, e, s, c);
    s = e.s;
    c = e.c;
}

float SinF(float xf) {
    if (xf == 0) return xf;
    if (InShortRange(xf)) {
        double r;
        const int q = ReduceShort(xf, r);
        const double d = (q & 1) ? ShortCos(r) : ShortSin(r);
        if (RoundsAlike(d)) return Signed(static_cast<float>(d), q & 2);
    }
    return static_cast<float>(Sin(xf));
}

float CosF(float xf) {
    if (InShortRange(xf)) {
        double r;
        const int q = ReduceShort(xf, r);
        const double d = (q & 1) ? ShortSin(r) : ShortCos(r);
        if (RoundsAlike(d)) return Signed(static_cast<float>(d), (q + 1) & 2);
    }
    return static_cast<float>(Cos(xf));
}

double Sin(double x) {
    if (x == 0) return x;  // keeps the sign of zero
    double s, c;
    SinCos(x, s, c);
    return s;
}

double Cos(double x) {
    double s, c;
    SinCos(x, s, c);
    return c;
}

double Tan(double x) {
    if (x == 0) return x;
    double s, c;
    SinCos(x, s, c);
    return s / c;
}

double Atan(double x) {
    if (IsNan(x)) return x;
    if (x == 0) return x;
    return x < 0 ? -AtanPositive(-x) : AtanPositive(x);
}

double Atan2(double y, double x) {
    if (IsNan(x) || IsNan(y)) return x + y;
    const bool yNeg = SignBit(y), xNeg = SignBit(x);
    double a;
    if (y == 0) {
        a = xNeg ? kPi : 0.0;
    } else if (x == 0) {
        a = kHalfPi;
    } else if (IsInf(x)) {
        a = IsInf(y) ? (xNeg ? 3.0 * kPi / 4.0 : kPi / 4.0) : (xNeg ? kPi : 0.0);
    } else if (IsInf(y)) {
        a = kHalfPi;
    } else {
        const double ax = Fabs(x), ay = Fabs(y);
        a = ay <= ax ? AtanPositive(ay / ax) : kHalfPi - AtanPositive(ax / ay);
        if (xNeg) a = kPi - a;
    }
    return yNeg ? -a : a;
}

double Asin(double x) {
    if (IsNan(x) || Fabs(x) > 1.0) return kNan;
    if (x == 0) return x;
    return Atan2(x, Sqrt((1.0 - x) * (1.0 + x)));
}

double Acos(double x) {
    if (IsNan(x) || Fabs(x) > 1.0) return kNan;
    return Atan2(Sqrt((1.0 - x) * (1.0 + x)), x);
}

}  // namespace qm::detmath

// The C library's names, so that Box2D, tweeny and <cmath> in every file get these too. An
// executable's definitions come before the shared C library's for every library it loads, and
// before the static one's in a WebAssembly link. They all sit in this one file, so using any pulls
// in every one of them.
using namespace qm::detmath;
extern "C" {
double sin(double x) noexcept { return Sin(x); }
double cos(double x) noexcept { return Cos(x); }
double tan(double x) noexcept { return Tan(x); }
void sincos(double x, double* s, double* c) noexcept { SinCos(x, *s, *c); }
double atan(double x) noexcept { return Atan(x); }
double atan2(double y, double x) noexcept { return Atan2(y, x); }
double asin(double x) noexcept { return Asin(x); }
double acos(double x) noexcept { return Acos(x); }
float sinf(float x) noexcept { return SinF(x); }
float cosf(float x) noexcept { return CosF(x); }
float tanf(float x) noexcept { return static_cast<float>(Tan(x)); }
void sincosf(float x, float* s, float* c) noexcept { SinCosF(x, *s, *c); }
float atanf(float x) noexcept { return static_cast<float>(Atan(x)); }
float atan2f(float y, float x) noexcept { return static_cast<float>(Atan2(y, x)); }
float asinf(float x) noexcept { return static_cast<float>(Asin(x)); }
float acosf(float x) noexcept { return static_cast<float>(Acos(x)); }
}
