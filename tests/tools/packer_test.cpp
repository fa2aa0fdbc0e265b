#include "tools/lib/Packer.h"

#include <gtest/gtest.h>

#include <random>

using qm::tools::PackRects;
using qm::tools::PackSize;

namespace {

// Checks the two promises of the packer: everything that can fit is placed inside its page,
// and no two rectangles on a page share a pixel.
void ExpectValidPacking(const std::vector<PackSize>& sizes, const qm::tools::PackResult& r, int maxW,
                        int maxH) {
    ASSERT_EQ(r.placements.size(), sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        const auto& p = r.placements[i];
        ASSERT_GE(p.page, 0) << "rect " << i << " (" << sizes[i].w << "x" << sizes[i].h << ") not placed";
        ASSERT_LT(p.page, static_cast<int>(r.pages.size()));
        EXPECT_GE(p.x, 0);
        EXPECT_GE(p.y, 0);
        EXPECT_LE(p.x + sizes[i].w, r.pages[p.page].width);
        EXPECT_LE(p.y + sizes[i].h, r.pages[p.page].height);
        EXPECT_LE(r.pages[p.page].width, maxW);
        EXPECT_LE(r.pages[p.page].height, maxH);
        for (size_t j = i + 1; j < sizes.size(); ++j) {
            const auto& q = r.placements[j];
            if (q.page != p.page) continue;
            const bool apart = p.x + sizes[i].w <= q.x || q.x + sizes[j].w <= p.x ||
                               p.y + sizes[i].h <= q.y || q.y + sizes[j].h <= p.y;
            EXPECT_TRUE(apart) << "rects " << i << " and " << j << " overlap on page " << p.page;
        }
    }
}

}  // namespace

TEST(Packer, RandomSetsNeverOverlapAndAllFit) {
    struct Case {
        unsigned seed;
        int count, minSide, maxSide, page;
    };
    const Case cases[] = {
        {1, 300, 4, 64, 1024},     // many small sprites, one page
        {2, 120, 20, 400, 1024},   // mixed sizes spilling onto several pages
        {3, 40, 200, 1000, 1024},  // big pieces, nearly one per page
        {4, 500, 1, 8, 128},       // tiny rects, tight page
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        std::mt19937 rng(c.seed);
        std::uniform_int_distribution<int> side(c.minSide, c.maxSide);
        std::vector<PackSize> sizes;
        for (int i = 0; i < c.count; ++i) sizes.push_back({side(rng), side(rng)});
        const auto r = PackRects(sizes, c.page, c.page);
        ExpectValidPacking(sizes, r, c.page, c.page);
    }
}

TEST(Packer, ExactFitUsesOnePageAndPagesAreCroppedToUse) {
    std::vector<PackSize> quarters(4, {50, 50});
    const auto r = PackRects(quarters, 100, 100);
    ExpectValidPacking(quarters, r, 100, 100);
    ASSERT_EQ(r.pages.size(), 1u);

    const auto small = PackRects({{10, 6}}, 4096, 4096);
    ASSERT_EQ(small.pages.size(), 1u);
    EXPECT_EQ(small.pages[0].width, 12);  // rounded up to a multiple of 4, not the full 4096
    EXPECT_EQ(small.pages[0].height, 8);
}

TEST(Packer, OversizedAndEmptyRectsAreLeftOutWithoutHarmingOthers) {
    const std::vector<PackSize> sizes = {{30, 30}, {300, 10}, {0, 5}, {30, 30}};
    const auto r = PackRects(sizes, 100, 100);
    EXPECT_EQ(r.placements[1].page, -1);
    EXPECT_EQ(r.placements[2].page, -1);
    EXPECT_GE(r.placements[0].page, 0);
    EXPECT_GE(r.placements[3].page, 0);
}

// A wide page invites long empty strips; the packer should find a layout that wastes little.
TEST(Packer, MixedSpritesPackTightlyOnOnePage) {
    struct Case {
        unsigned seed;
        int count, minSide, maxSide;
        double maxWaste;  // empty share of the page
    };
    const Case cases[] = {
        {5, 200, 10, 120, 0.15},
        {6, 60, 40, 300, 0.20},
        {7, 12, 150, 500, 0.30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        std::mt19937 rng(c.seed);
        std::uniform_int_distribution<int> side(c.minSide, c.maxSide);
        std::vector<PackSize> sizes;
        double used = 0;
        for (int i = 0; i < c.count; ++i) {
            sizes.push_back({side(rng), side(rng)});
            used += static_cast<double>(sizes.back().w) * sizes.back().h;
        }
        const auto r = PackRects(sizes, 4096, 4096);
        ExpectValidPacking(sizes, r, 4096, 4096);
        ASSERT_EQ(r.pages.size(), 1u);
        const double area = static_cast<double>(r.pages[0].width) * r.pages[0].height;
        EXPECT_LE(1 - used / area, c.maxWaste) << r.pages[0].width << "x" << r.pages[0].height;
    }
}
