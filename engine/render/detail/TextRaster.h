#pragma once
// Internal: text layout and rasterising shared by MeasureText and the renderer.
#include "engine/render/Image.h"
#include "engine/render/Text.h"

namespace qm {

struct TextBlock {
    Image fill;                 // white glyphs, alpha coverage; outlineWidth margin on every side
    Image outline;              // empty without an outline
    int width = 0, height = 0;  // the laid-out text without the margin
    int margin = 0;
};

/// Lays out and draws the text in white; false when no font can be opened.
bool RasteriseText(std::string_view utf8, const Font& font, int size, float wrapWidth, HAlign align,
                   float lineSpacing, int outlineWidth, TextBlock& out);

}  // namespace qm
