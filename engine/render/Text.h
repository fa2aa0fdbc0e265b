#pragma once
// Fonts and text measurement (SDL_ttf). Measuring needs no window.
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Math.h"

namespace qm {

struct FontData;

/// A font file; sizes are chosen per draw. Cheap to copy.
class Font {
public:
    Font() = default;
    /// The font at `path`; a file that cannot be opened is logged once and gives the default font.
    static Font Load(const std::string& path);
    /// DejaVu Sans.
    static Font Default();
    static constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    bool valid() const { return d_ != nullptr; }
    /// The path that is actually used (the default font's after a fallback).
    const std::string& path() const;
    bool operator==(const Font& o) const { return d_ == o.d_; }
    FontData* data() const { return d_.get(); }

private:
    explicit Font(std::shared_ptr<FontData> d) : d_(std::move(d)) {}
    std::shared_ptr<FontData> d_;
};

enum class HAlign : uint8_t { Left, Center, Right };
enum class VAlign : uint8_t { Top, Middle, Bottom };

struct TextStyle {
    Font font;      // empty = the default font
    int size = 24;  // pixels
    Color color = Color::White();
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Top;
    bool wrap = true;  // break lines at the rectangle's width
    Color outlineColor = Color::Black();
    int outlineWidth = 0;  // pixels; 0 = no outline
    /// Shrink (down to minSize) until the text fits the rectangle.
    bool bestFit = false;
    int minSize = 8;
    float lineSpacing = 1.0f;
};

/// Size in pixels of the text laid out as DrawText would (wrapWidth <= 0: no wrapping).
Vec2 MeasureText(std::string_view utf8, const Font& font, int size, float wrapWidth = 0,
                 float lineSpacing = 1.0f, int outlineWidth = 0);
/// The size that best fit would pick for this rectangle.
int FitTextSize(std::string_view utf8, const TextStyle& style, Vec2 box);
/// The characters of the text (control characters aside) that the font has no glyph for, each
/// once, in order; an empty font asks the default one. Bytes that are not UTF-8 count as U+FFFD.
std::u32string MissingGlyphs(std::string_view utf8, const Font& font);

}  // namespace qm
