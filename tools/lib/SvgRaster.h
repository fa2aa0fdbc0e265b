#pragma once
// SVG files to images with librsvg. Sizes are in SVG user units; the atlas scale
// turns them into pixels.
#include <array>
#include <optional>
#include <string>

#include "tools/lib/Image.h"

namespace qm::tools {

/// What the root <svg> element of a sprite says about it.
struct SvgInfo {
    double width = 0;  // user units
    double height = 0;
    std::array<double, 2> pivot{0.5, 0.5};        // normalised, y down
    std::optional<std::array<double, 4>> border;  // nine-slice l t r b in user units
    double resolution =
        1;  // data-resolution: fraction of the atlas scale (soft, large art needs fewer pixels)
};

/// Reads data-pivot and data-border from the root element of SVG source text. Values that do not
/// parse are reported in `warning` and left at their defaults.
SvgInfo ParseRootAttributes(const std::string& svgText, std::string* warning = nullptr);

struct RasterResult {
    bool ok = false;
    std::string error;
    SvgInfo info;
    Image image;
    double appliedScale =
        0;  // pixels per user unit actually used (lower than asked when the sprite was too big)
};

/// Rasterises one SVG file at `scale` pixels per user unit, never wider or taller than `maxSide` pixels.
RasterResult RasteriseSvg(const std::string& path, double scale, int maxSide);

}  // namespace qm::tools
