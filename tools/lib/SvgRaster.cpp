/*
 * Turns an SVG file into a pixel image and reads the sprite hints on its root element.
 * RasteriseSvg loads the whole text, has ParseRootAttributes scan it for the hints, then gives the
 * same text to librsvg for measuring and drawing. The hints come first because the resolution
 * enters the scale. A bad hint only adds a warning, while a failure to open, parse, measure or
 * draw returns early with ok still false.
 */
#include "tools/lib/SvgRaster.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace qm::tools {
namespace {

// The value of `name="..."` or `name='...'` where the name follows a space or '<'. A plain scan:
// std::regex here cost build time and warnings for a fixed pattern.
std::optional<std::string> AttributeOf(const std::string& tag, const std::string& name) {
    auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    // A match inside a longer name is passed over and the search resumes one character later. For
    // "data-pivot", the text x-data-pivot="1" fails on the character before the match, and
    // data-pivots="1" fails on the missing '='.
    for (size_t at = tag.find(name); at != std::string::npos; at = tag.find(name, at + 1)) {
        if (at == 0 || !(space(tag[at - 1]) || tag[at - 1] == '<')) continue;
        size_t i = at + name.size();
        while (i < tag.size() && space(tag[i])) ++i;
        if (i >= tag.size() || tag[i] != '=') continue;
        ++i;
        while (i < tag.size() && space(tag[i])) ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
        size_t end = tag.find(tag[i], i + 1);
        if (end == std::string::npos) continue;
        return tag.substr(i + 1, end - i - 1);
    }
    return std::nullopt;
}

// Commas count as spaces, so "0.5,0.5" and "0.5 0.5" both give two values. Empty text and bad text
// both come back as an empty list, which the callers' size checks reject.
std::vector<double> Numbers(const std::string& s) {
    std::vector<double> out;
    std::string t = s;
    std::replace(t.begin(), t.end(), ',', ' ');
    std::istringstream in(t);
    double v = 0;
    while (in >> v) out.push_back(v);
    if (!in.eof()) out.clear();  // trailing junk: treat the whole value as bad
    return out;
}

}  // namespace

SvgInfo ParseRootAttributes(const std::string& svgText, std::string* warning) {
    SvgInfo info;
    const size_t start = svgText.find("<svg");
    if (start == std::string::npos) return info;
    const size_t end = svgText.find('>', start);
    const std::string tag =
        svgText.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
    auto warn = [&](const std::string& w) {
        if (warning) *warning += (warning->empty() ? "" : "; ") + w;
    };
    if (auto p = AttributeOf(tag, "data-pivot")) {
        auto n = Numbers(*p);
        if (n.size() == 2 && std::isfinite(n[0]) && std::isfinite(n[1]))
            info.pivot = {n[0], n[1]};
        else
            warn("bad data-pivot \"" + *p + "\" (want two numbers)");
    }
    if (auto b = AttributeOf(tag, "data-border")) {
        auto n = Numbers(*b);
        if (n.size() == 4 &&
            std::all_of(n.begin(), n.end(), [](double v) { return std::isfinite(v) && v >= 0; }))
            info.border = std::array<double, 4>{n[0], n[1], n[2], n[3]};
        else
            warn("bad data-border \"" + *b + "\" (want four non-negative numbers)");
    }
    if (auto q = AttributeOf(tag, "data-resolution")) {
        auto n = Numbers(*q);
        if (n.size() == 1 && std::isfinite(n[0]) && n[0] > 0 && n[0] <= 1)
            info.resolution = n[0];
        else
            warn("bad data-resolution \"" + *q + "\" (want one number above 0, at most 1)");
    }
    return info;
}

RasterResult RasteriseSvg(const std::string& path, double scale, int maxSide) {
    RasterResult r;
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        r.error = "cannot open";
        return r;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string text = ss.str();
    std::string warning;
    r.info = ParseRootAttributes(text, &warning);

    GError* err = nullptr;
    RsvgHandle* h =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), &err);
    if (!h) {
        r.error = err ? err->message : "librsvg could not parse the file";
        if (err) g_error_free(err);
        return r;
    }
    gdouble w = 0, hgt = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(h, &w, &hgt) || w <= 0 || hgt <= 0) {
        r.error = "no width/height on the root element (give plain numbers)";
        g_object_unref(h);
        return r;
    }
    r.info.width = w;
    r.info.height = hgt;
    double s = scale * r.info.resolution;
    const double longest = std::max(w, hgt) * s;
    // The cap replaces the scale for both axes, so the proportions stay. A 300 x 100 drawing at
    // scale 4 and resolution 0.5 gets s = 2 and would be 600 wide; with maxSide 512, s becomes 512
    // / 300 and the image is 512 x 171.
    if (longest > maxSide) s = maxSide / std::max(w, hgt);
    r.appliedScale = s;
    // Rounding up keeps a partly covered last column or row. The small subtraction stops a product
    // such as 512.0000000001 from becoming 513 and passing maxSide, and the lower bound gives tiny
    // art one pixel.
    const int pw = std::max(1, static_cast<int>(std::ceil(w * s - 1e-6)));
    const int ph = std::max(1, static_cast<int>(std::ceil(hgt * s - 1e-6)));

    cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    cairo_t* cr = cairo_create(surf);
    RsvgRectangle viewport{0, 0, w * s, hgt * s};
    const gboolean drawn = rsvg_handle_render_document(h, cr, &viewport, &err);
    cairo_destroy(cr);
    g_object_unref(h);
    if (!drawn) {
        r.error = err ? err->message : "librsvg could not render the file";
        if (err) g_error_free(err);
        cairo_surface_destroy(surf);
        return r;
    }
    // Cairo may hold back drawing, so it must flush before the pixels are read directly.
    cairo_surface_flush(surf);
    r.image = Image(pw, ph);
    const unsigned char* data = cairo_image_surface_get_data(surf);
    const int stride = cairo_image_surface_get_stride(surf);
    // Rows are copied one at a time because the stride is cairo's choice and need not equal pw *
    // 4. The copy takes each image pixel as four bytes, in cairo's own channel order with
    // premultiplied alpha.
    for (int y = 0; y < ph; ++y)
        std::memcpy(&r.image.pixels[static_cast<size_t>(y) * pw], data + static_cast<ptrdiff_t>(y) * stride,
                    static_cast<size_t>(pw) * 4);
    cairo_surface_destroy(surf);
    r.ok = true;
    if (!warning.empty()) r.error = warning;  // ok, but worth telling
    return r;
}

}  // namespace qm::tools
