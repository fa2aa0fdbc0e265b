#pragma once
// Rectangle packing for atlas pages (maximal rectangles, best short side fit).
#include <vector>

namespace qm::tools {

struct PackSize {
    int w = 0;
    int h = 0;
};

struct PackPlacement {
    int page = -1;  // -1: larger than a page, not placed
    int x = 0;
    int y = 0;
};

struct PackPage {
    int width = 0;  // used extent, rounded up to a multiple of 4
    int height = 0;
};

struct PackResult {
    std::vector<PackPlacement> placements;  // same order as the input
    std::vector<PackPage> pages;
};

/// Places every rectangle on pages no larger than maxW x maxH, opening pages as needed.
/// Rectangles never overlap on a page; spacing is the caller's business (grow the sizes).
PackResult PackRects(const std::vector<PackSize>& sizes, int maxW, int maxH);

}  // namespace qm::tools
