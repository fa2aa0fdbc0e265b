/*
 * Turns hex text into colours and angles into unit vectors. The direction table is built on the
 * first look-up and only read after that.
 */
#include "engine/core/Math.h"

#include <array>
#include <cstring>

namespace qm {

Color Color::FromHex(const char* hex) {
    if (!hex || hex[0] != '#') return White();
    size_t n = std::strlen(hex + 1);
    if (n != 6 && n != 8) return White();
    auto nib = [](char ch) -> int {
        if (ch >= '0' && ch <= '9') return ch - '0';
        if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
        if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
        return -1;
    };
    // Alpha starts at 1, so six digits give an opaque colour: "#ff8000" becomes about (1, 0.502,
    // 0, 1).
    float v[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < n / 2; ++i) {
        int hi = nib(hex[1 + i * 2]), lo = nib(hex[2 + i * 2]);
        if (hi < 0 || lo < 0) return White();
        v[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return {v[0], v[1], v[2], v[3]};
}

namespace {
constexpr int kDirSteps = 4096;  // per turn; linear steps between entries keep the error tiny
// The extra last entry closes the circle, so entry i + 1 exists for the last step too.
const std::array<Vec2, kDirSteps + 1>& DirectionTable() {
    static const auto table = [] {
        std::array<Vec2, kDirSteps + 1> t{};
        for (int i = 0; i <= kDirSteps; ++i) {
            const double a = 2.0 * 3.14159265358979323846 * i / kDirSteps;
            t[static_cast<size_t>(i)] = {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
        }
        return t;
    }();
    return table;
}
}  // namespace

Vec2 FastDirectionDeg(float deg) {
    if (!std::isfinite(deg)) return {1, 0};
    float turns = deg * (1.0f / 360.0f);
    // Brings negative angles into range as well: -90 gives -0.25 turns, then 0.75, which is entry
    // 3072.
    turns -= std::floor(turns);
    const float f = turns * kDirSteps;
    int i = static_cast<int>(f);
    // A tiny negative angle can round up to a whole turn; index 4096 would have no right-hand
    // neighbour.
    if (i >= kDirSteps) i = kDirSteps - 1;
    const float t = f - static_cast<float>(i);
    const auto& tab = DirectionTable();
    const Vec2 a = tab[static_cast<size_t>(i)], b = tab[static_cast<size_t>(i) + 1];
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

}  // namespace qm
