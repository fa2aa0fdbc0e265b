/*
 * Measures, wraps and rasterises UTF-8 text through SDL_ttf. A font path resolves to a cached
 * FontData, which opens one face per size and outline width on demand. MeasureText and
 * RasteriseText both get their face from FaceFor and break lines with the same Layout, so their
 * line breaks agree for equal arguments. FitTextSize searches for a size by measuring repeatedly.
 * The font cache and the SDL_ttf start-up state are shared by the whole process.
 */
#include "engine/render/Text.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/render/detail/Device.h"
#include "engine/render/detail/TextRaster.h"

namespace qm {

// Owns its faces and closes them on destruction, so a TTF_Font pointer from Face must not outlive
// it.
struct FontData {
    std::string path;
    std::map<std::pair<int, int>, TTF_Font*> faces;  // (size, outline)
    ~FontData() {
        for (auto& [k, f] : faces)
            if (f) TTF_CloseFont(f);
    }
    // Size is clamped before the key is made, so 0 and 1 share a face. Outline is a setting of the
    // TTF_Font itself, hence a separate face for each width; switching one face back and forth
    // would disturb plain text.
    TTF_Font* Face(int size, int outline) {
        size = std::clamp(size, 1, 1000);
        auto key = std::make_pair(size, outline);
        auto it = faces.find(key);
        if (it != faces.end()) return it->second;
        TTF_Font* f = TTF_OpenFont(path.c_str(), size);
        if (!f)
            Log::Error("Cannot open font {} at size {}: {}", path, size, TTF_GetError());
        else {
            TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
            if (outline > 0) TTF_SetFontOutline(f, outline);
        }
        // A failed open is stored as null too, so it is logged once per size and outline and not
        // retried.
        faces[key] = f;
        return f;
    }
};

namespace {
// SDL_ttf is started once, on first use; a failure sticks and later calls return false.
bool EnsureTtf() {
    static int state = 0;  // 0 untried, 1 ok, -1 failed
    if (state == 0) {
        state = TTF_Init() == 0 ? 1 : -1;
        if (state < 0) Log::Error("Cannot start SDL_ttf: {}", TTF_GetError());
    }
    return state > 0;
}

// The map is never deleted, so static destruction at exit does not run TTF_CloseFont on the fonts
// it holds.
std::unordered_map<std::string, std::shared_ptr<FontData>>& FontCache() {
    static auto* m = new std::unordered_map<std::string, std::shared_ptr<FontData>>();
    return *m;
}

// Byte offsets into the laid-out text, end exclusive, and the width in pixels.
struct Line {
    size_t begin, end;
    int width;
};

// SDL_ttf wants a terminated string, which a string_view slice is not. The caller's scratch buffer
// is reused to save an allocation per measurement.
int Width(TTF_Font* f, std::string_view s, std::string& scratch) {
    if (s.empty()) return 0;
    scratch.assign(s);
    int w = 0, h = 0;
    TTF_SizeUTF8(f, scratch.c_str(), &w, &h);
    return w;
}

// Greedy word wrap; explicit newlines always break.
void Layout(std::string_view text, TTF_Font* f, float wrapWidth, std::vector<Line>& lines) {
    std::string scratch;
    lines.clear();
    size_t para = 0;
    // The <= lets empty text, or text ending in a newline, produce a last empty line: "a\n" gives
    // two lines and "" gives one.
    while (para <= text.size()) {
        size_t nl = text.find('\n', para);
        if (nl == std::string_view::npos) nl = text.size();
        size_t lineStart = para;
        if (wrapWidth <= 0) {
            lines.push_back({para, nl, Width(f, text.substr(para, nl - para), scratch)});
        } else {
            size_t lastGood = std::string_view::npos;
            size_t pos = para;
            while (true) {
                size_t sp = text.find(' ', pos);
                if (sp == std::string_view::npos || sp > nl) sp = nl;
                const int w = Width(f, text.substr(lineStart, sp - lineStart), scratch);
                // The line is cut at the last space that still fitted, and scanning restarts after
                // it. With a limit of 100, if "aa bb" measures 80 and "aa bb cc" 120, the line
                // ends after "bb". Without an earlier space there is nowhere to cut, so a single
                // long word overflows.
                if (w > wrapWidth && lastGood != std::string_view::npos) {
                    lines.push_back({lineStart, lastGood,
                                     Width(f, text.substr(lineStart, lastGood - lineStart), scratch)});
                    lineStart = lastGood + 1;
                    lastGood = std::string_view::npos;
                    pos = lineStart;
                    continue;
                }
                if (sp >= nl) {
                    lines.push_back({lineStart, nl, w});
                    break;
                }
                lastGood = sp;
                pos = sp + 1;
            }
        }
        if (nl >= text.size()) break;
        para = nl + 1;
    }
}

int LineStep(TTF_Font* f, float spacing) {
    return std::max(1, static_cast<int>(std::lround(TTF_FontLineSkip(f) * spacing)));
}

// The last line counts with its full height and not its step: three lines with step 24 and height
// 22 take 2 * 24 + 22 = 70.
int BlockHeight(TTF_Font* f, size_t lines, float spacing) {
    if (lines == 0) return 0;
    return LineStep(f, spacing) * static_cast<int>(lines - 1) + TTF_FontHeight(f);
}

// White glyphs with the coverage as alpha; max() keeps overlapping lines clean.
void Stamp(Image& dst, SDL_Surface* s, int ox, int oy) {
    if (!s) return;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!c) return;
    SDL_LockSurface(c);
    for (int y = 0; y < c->h; ++y) {
        const int dy = oy + y;
        if (dy < 0 || dy >= dst.height) continue;
        // Rows may be padded, so they are addressed by pitch and not by width * 4.
        const uint8_t* row = static_cast<const uint8_t*>(c->pixels) + static_cast<size_t>(y) * c->pitch;
        for (int x = 0; x < c->w; ++x) {
            const int dx = ox + x;
            if (dx < 0 || dx >= dst.width) continue;
            uint8_t* d = &dst.rgba[(static_cast<size_t>(dy) * dst.width + dx) * 4];
            d[3] = std::max(d[3], row[x * 4 + 3]);
        }
    }
    SDL_UnlockSurface(c);
    SDL_FreeSurface(c);
}
}  // namespace

Font Font::Load(const std::string& path) {
    auto& cache = FontCache();
    if (auto it = cache.find(path); it != cache.end()) return Font(it->second);
    // An installed game carries its own copies of the system fonts; a name is looked up once.
    if (std::string shipped = Paths::FontFile(path); shipped != path) {
        Font f = Load(shipped);
        // Stored under the requested name as well, so the next request skips the path lookup.
        cache[path] = f.d_;
        return f;
    }
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
        Log::Warn("Font \"{}\" does not exist; using {}", path, kDefaultPath);
        // If the default font itself is missing, calling Default() would come straight back here
        // without end, so an empty Font is used.
        Font d = path == kDefaultPath ? Font() : Default();
        cache[path] = d.d_;  // logged once per name
        return d;
    }
    // The file is not opened yet; that happens in Face, once a size is known.
    auto d = std::make_shared<FontData>();
    d->path = path;
    cache[path] = d;
    return Font(d);
}

Font Font::Default() { return Load(kDefaultPath); }

const std::string& Font::path() const {
    static const std::string none;
    return d_ ? d_->path : none;
}

namespace {
// An empty font falls back to the default one. Null means SDL_ttf, the default font or the face is
// unavailable, and callers must handle it.
TTF_Font* FaceFor(const Font& font, int size, int outline) {
    if (!EnsureTtf()) return nullptr;
    Font f = font.valid() ? font : Font::Default();
    if (!f.valid()) return nullptr;
    return f.data()->Face(size, outline);
}
}  // namespace

Vec2 MeasureText(std::string_view utf8, const Font& font, int size, float wrapWidth, float lineSpacing,
                 int outlineWidth) {
    TTF_Font* f = FaceFor(font, size, 0);
    // Without a face this is a rough guess of 0.55 of the size per byte: 10 bytes at size 20 give
    // 110x20, ignoring wrapping and outline.
    if (!f) return {size * 0.55f * static_cast<float>(utf8.size()), static_cast<float>(size)};
    std::vector<Line> lines;
    Layout(utf8, f, wrapWidth, lines);
    int w = 0;
    for (const auto& l : lines) w = std::max(w, l.width);
    const int h = BlockHeight(f, lines.size(), lineSpacing);
    return {static_cast<float>(w + 2 * outlineWidth), static_cast<float>(h + 2 * outlineWidth)};
}

int FitTextSize(std::string_view utf8, const TextStyle& st, Vec2 box) {
    // The lower bound is at least 1 and never above the style's size, even if minSize is larger.
    int lo = std::max(1, std::min(st.minSize, st.size)), hi = std::max(lo, st.size);
    auto fits = [&](int s) {
        const Vec2 m = MeasureText(utf8, st.font, s, st.wrap ? box.x : 0, st.lineSpacing, st.outlineWidth);
        return m.x <= box.x + 0.5f && m.y <= box.y + 0.5f;
    };
    if (fits(hi)) return hi;
    while (lo < hi) {
        // Rounding up is what ends the loop: with lo 14 and hi 15, rounding down would pick 14
        // again and never advance. The search relies on smaller sizes fitting whenever a larger
        // one does. If nothing fits, the lower bound is returned all the same.
        const int mid = (lo + hi + 1) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

std::u32string MissingGlyphs(std::string_view utf8, const Font& font) {
    std::u32string missing;
    TTF_Font* f = FaceFor(font, 16, 0);
    auto next = [&](size_t& i) -> char32_t {
        const auto b = static_cast<unsigned char>(utf8[i++]);
        // The lead byte gives the number of continuation bytes. E2 82 AC has two: 0x02, then 0x82,
        // then 0x20AC.
        const int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        if (extra < 0) return 0xFFFD;
        char32_t c = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 0; k < extra; ++k, ++i) {
            // The offending byte is not consumed, so a valid character after a cut-off sequence is
            // still decoded.
            if (i >= utf8.size() || (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) return 0xFFFD;
            c = (c << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
        }
        return c;
    };
    for (size_t i = 0; i < utf8.size();) {
        const char32_t c = next(i);
        // Control characters need no glyph, and each missing character is listed once.
        if (c < 0x20 || c == 0x7F || missing.find(c) != std::u32string::npos) continue;
        if (!f || !TTF_GlyphIsProvided32(f, static_cast<Uint32>(c))) missing.push_back(c);
    }
    return missing;
}

bool RasteriseText(std::string_view utf8, const Font& font, int size, float wrapWidth, HAlign align,
                   float lineSpacing, int outlineWidth, TextBlock& out) {
    TTF_Font* f = FaceFor(font, size, 0);
    if (!f) return false;
    // The outline is drawn from a second face, while layout uses the plain one. If that face
    // cannot be opened, the text is rendered without outline or margin.
    TTF_Font* fo = outlineWidth > 0 ? FaceFor(font, size, outlineWidth) : nullptr;
    std::vector<Line> lines;
    Layout(utf8, f, wrapWidth, lines);
    int w = 0;
    for (const auto& l : lines) w = std::max(w, l.width);
    const int h = BlockHeight(f, lines.size(), lineSpacing);
    const int o = fo ? outlineWidth : 0;
    out.width = w;
    out.height = h;
    out.margin = o;
    // Starts white with zero alpha because Stamp writes only alpha. The size is kept at 1x1 or
    // more, so empty text still yields an image.
    out.fill = Image(std::max(1, w + 2 * o), std::max(1, h + 2 * o), Color32{255, 255, 255, 0});
    out.outline = fo ? Image(out.fill.width, out.fill.height, Color32{255, 255, 255, 0}) : Image();
    const int step = LineStep(f, lineSpacing);
    std::string s;
    const SDL_Color white{255, 255, 255, 255};
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        if (l.end <= l.begin) continue;
        s.assign(utf8.substr(l.begin, l.end - l.begin));
        // For a block 100 wide and a line of 60, centring gives 20 and right alignment 40.
        const int x = align == HAlign::Left ? 0 : align == HAlign::Center ? (w - l.width) / 2 : w - l.width;
        const int y = static_cast<int>(i) * step;
        // Outlined glyphs extend by the outline width on each side, so the fill is shifted by the
        // margin o to sit in the middle of them.
        Stamp(out.fill, TTF_RenderUTF8_Blended(f, s.c_str(), white), x + o, y + o);
        if (fo) Stamp(out.outline, TTF_RenderUTF8_Blended(fo, s.c_str(), white), x, y);
    }
    return true;
}

}  // namespace qm
