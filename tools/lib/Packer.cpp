/*
 * Lays rectangles out on pages by keeping a list of the free space left on each page. One layout
 * run sorts the pieces, puts each on the open page where it scores best, and opens a new page only
 * when none has room. The public entry point repeats that run over a range of page widths and both
 * placement rules, and keeps the cheapest result.
 */
#include "tools/lib/Packer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace qm::tools {
namespace {

// The edges x + w and y + h are exclusive, so rectangles that only touch do not overlap.
struct Rect {
    int x, y, w, h;
};

bool Contains(const Rect& a, const Rect& b) {
    return b.x >= a.x && b.y >= a.y && b.x + b.w <= a.x + a.w && b.y + b.h <= a.y + a.h;
}

// The free rectangles may overlap one another, but none may overlap a placed piece. Place keeps
// that rule, provided it is given a position that came from Find.
class MaxRectsPage {
public:
    MaxRectsPage(int w, int h) { free_.push_back({0, 0, w, h}); }

    // Best short side fit, or lowest-then-leftmost; returns false when nothing fits.
    bool Find(int w, int h, Rect& out, int& score, bool bottomLeft = false) const {
        // Lower is better. When nothing fits, score stays INT_MAX and out is left alone.
        score = INT_MAX;
        int second = INT_MAX;
        bool found = false;
        for (const Rect& f : free_) {
            if (f.w < w || f.h < h) continue;
            const int leftoverW = f.w - w, leftoverH = f.h - h;
            int shortSide = std::min(leftoverW, leftoverH), longSide = std::max(leftoverW, leftoverH);
            // Here the score is the piece's far edge in y, with x to break ties. Otherwise it is
            // the smaller leftover: a 30x20 piece in a 100x50 space leaves 70 and 30 and scores
            // 30.
            if (bottomLeft) {
                shortSide = f.y + h;
                longSide = f.x;
            }
            if (shortSide < score || (shortSide == score && longSide < second)) {
                out = {f.x, f.y, w, h};
                score = shortSide;
                second = longSide;
                found = true;
            }
        }
        return found;
    }

    void Place(const Rect& r) {
        std::vector<Rect> next;
        next.reserve(free_.size() + 4);
        // Free rectangles overlap, so each one the piece touches must be cut, not just the one it
        // was found in.
        for (const Rect& f : free_) {
            if (r.x >= f.x + f.w || r.x + r.w <= f.x || r.y >= f.y + f.h || r.y + r.h <= f.y) {
                next.push_back(f);
                continue;
            }
            // Up to four strips remain, each as long as the old rectangle allows. A 30x20 piece at
            // the corner of a 100x50 space leaves 70x50 beside it and 100x30 below, which share a
            // corner.
            if (r.x > f.x) next.push_back({f.x, f.y, r.x - f.x, f.h});
            if (r.x + r.w < f.x + f.w) next.push_back({r.x + r.w, f.y, f.x + f.w - (r.x + r.w), f.h});
            if (r.y > f.y) next.push_back({f.x, f.y, f.w, r.y - f.y});
            if (r.y + r.h < f.y + f.h) next.push_back({f.x, r.y + r.h, f.w, f.y + f.h - (r.y + r.h)});
        }
        // Drop free rectangles swallowed by others so the list stays small.
        std::vector<Rect> pruned;
        pruned.reserve(next.size());
        for (size_t i = 0; i < next.size(); ++i) {
            bool inside = false;
            for (size_t j = 0; j < next.size() && !inside; ++j) {
                if (i == j) continue;
                // Two equal rectangles contain each other; the index test keeps the first, where
                // dropping both would lose free space.
                if (Contains(next[j], next[i]) && !(Contains(next[i], next[j]) && j > i)) inside = true;
            }
            if (!inside) pruned.push_back(next[i]);
        }
        free_ = std::move(pruned);
        usedW_ = std::max(usedW_, r.x + r.w);
        usedH_ = std::max(usedH_, r.y + r.h);
    }

    int UsedW() const { return usedW_; }
    int UsedH() const { return usedH_; }

private:
    std::vector<Rect> free_;
    int usedW_ = 0, usedH_ = 0;
};

int RoundUp4(int v) { return (v + 3) / 4 * 4; }

}  // namespace

namespace {

PackResult PackWithin(const std::vector<PackSize>& sizes, int maxW, int maxH, int limitW, bool bottomLeft) {
    PackResult res;
    res.placements.assign(sizes.size(), {});
    // Sorts indices rather than sizes, so placements can stay in input order.
    std::vector<size_t> order(sizes.size());
    std::iota(order.begin(), order.end(), 0);
    // Big pieces first: they are the hard ones to fit and small ones fill the gaps.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int ma = std::max(sizes[a].w, sizes[a].h), mb = std::max(sizes[b].w, sizes[b].h);
        if (ma != mb) return ma > mb;
        return sizes[a].w * sizes[a].h > sizes[b].w * sizes[b].h;
    });
    std::vector<MaxRectsPage> pages;
    for (size_t i : order) {
        const PackSize s = sizes[i];
        // Skipped pieces keep page -1.
        if (s.w <= 0 || s.h <= 0 || s.w > maxW || s.h > maxH) continue;
        // A piece wider than the trial width still gets a page of its own width.
        const int pageW = std::max(limitW, s.w);
        int bestPage = -1, bestScore = INT_MAX;
        Rect best{};
        for (size_t p = 0; p < pages.size(); ++p) {
            Rect r{};
            int score = 0;
            if (pages[p].Find(s.w, s.h, r, score, bottomLeft) && score < bestScore) {
                bestScore = score;
                bestPage = static_cast<int>(p);
                best = r;
            }
        }
        if (bestPage < 0) {
            pages.emplace_back(pageW, maxH);
            bestPage = static_cast<int>(pages.size() - 1);
            int score = 0;
            // Cannot fail, as the new page is at least as wide as the piece and maxH tall.
            pages.back().Find(s.w, s.h, best, score, bottomLeft);
        }
        pages[static_cast<size_t>(bestPage)].Place(best);
        res.placements[i] = {bestPage, best.x, best.y};
    }
    // Rounding up to 4 could pass a maximum that is not a multiple of 4, hence the cap.
    for (const auto& p : pages)
        res.pages.push_back({std::min(maxW, RoundUp4(p.UsedW())), std::min(maxH, RoundUp4(p.UsedH()))});
    return res;
}

int64_t PagesArea(const PackResult& r) {
    int64_t a = 0;
    for (const auto& p : r.pages) a += static_cast<int64_t>(p.width) * p.height;
    return a;
}

}  // namespace

PackResult PackRects(const std::vector<PackSize>& sizes, int maxW, int maxH) {
    // Packing into the full page width leaves long empty strips; try narrower pages and both
    // placement rules and keep whichever layout needs the fewest pages, then the fewest pixels.
    int64_t area = 0;
    int widest = 1;
    for (const auto& s : sizes)
        if (s.w > 0 && s.h > 0 && s.w <= maxW && s.h <= maxH) {
            area += static_cast<int64_t>(s.w) * s.h;
            widest = std::max(widest, s.w);
        }
    std::vector<int> widths{maxW};
    // Trial widths start at 0.7 of the side of a square with the total area, but never below the
    // widest piece. An area of 1,000,000 with maxW 2048 gives 700 and steps of 56.
    const int lo = std::max(widest, static_cast<int>(std::sqrt(static_cast<double>(area)) * 0.7));
    const int step = std::max(4, (maxW - lo) / 24);
    for (int w = lo; w < maxW; w += step) widths.push_back(w);
    PackResult best;
    bool have = false;
    for (int w : widths)
        for (bool bl : {false, true}) {
            PackResult r = PackWithin(sizes, maxW, maxH, w, bl);
            // Only a strictly better layout replaces the best, so ties go to the earlier trial,
            // with the full width first.
            if (!have || r.pages.size() < best.pages.size() ||
                (r.pages.size() == best.pages.size() && PagesArea(r) < PagesArea(best))) {
                best = std::move(r);
                have = true;
            }
        }
    return best;
}

}  // namespace qm::tools
