/*
 * Moves premultiplied ARGB32 pixels between Image, PNG files and atlas pages, with cairo doing the
 * PNG work. Image rows are tightly packed while cairo rows may carry extra bytes, so loading and
 * saving copy row by row using the surface's stride. Failures come back as false or as an empty
 * image, and the surfaces created along the way are destroyed before returning.
 */
#include "tools/lib/Image.h"

#include <cairo.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace qm::tools {

bool SavePng(const Image& img, const std::string& path) {
    if (img.Empty()) {
        fmt::print(stderr, "qm_tools: refusing to write empty image {}\n", path);
        return false;
    }
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, img.width, img.height);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < img.height; ++y) {
        std::memcpy(data + static_cast<ptrdiff_t>(y) * stride,
                    &img.pixels[static_cast<size_t>(y) * img.width], static_cast<size_t>(img.width) * 4);
    }
    // Cairo has to be told that its pixels were changed from outside, or it may go on using what
    // it had cached.
    cairo_surface_mark_dirty(s);
    const cairo_status_t st = cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
    if (st != CAIRO_STATUS_SUCCESS) {
        fmt::print(stderr, "qm_tools: cannot write {}: {}\n", path, cairo_status_to_string(st));
        return false;
    }
    return true;
}

Image LoadPng(const std::string& path) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    Image img;
    // Cairo returns a surface object even when loading fails, so the status decides, and the
    // destroy at the end belongs to both paths.
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_t* argb = s;
        if (cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32) {
            // PNGs without alpha load as RGB24; redraw into ARGB32 so callers see one layout.
            argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(s),
                                              cairo_image_surface_get_height(s));
            cairo_t* cr = cairo_create(argb);
            cairo_set_source_surface(cr, s, 0, 0);
            cairo_paint(cr);
            cairo_destroy(cr);
        }
        cairo_surface_flush(argb);
        img = Image(cairo_image_surface_get_width(argb), cairo_image_surface_get_height(argb));
        const unsigned char* data = cairo_image_surface_get_data(argb);
        const int stride = cairo_image_surface_get_stride(argb);
        for (int y = 0; y < img.height; ++y) {
            std::memcpy(&img.pixels[static_cast<size_t>(y) * img.width],
                        data + static_cast<ptrdiff_t>(y) * stride, static_cast<size_t>(img.width) * 4);
        }
        // argb is s itself when no conversion was needed, and the destroy below already releases
        // that one.
        if (argb != s) cairo_surface_destroy(argb);
    }
    cairo_surface_destroy(s);
    return img;
}

void BlitExtruded(Image& dst, const Image& src, int x, int y, int extrude) {
    if (src.Empty()) return;
    for (int sy = -extrude; sy < src.height + extrude; ++sy) {
        const int dy = y + sy;
        if (dy < 0 || dy >= dst.height) continue;
        // Clamping makes the border repeat the nearest edge. For a source 10 high and extrude 2,
        // sy runs from -2 to 11: -2 and -1 read row 0, while 10 and 11 read row 9. Columns work
        // the same way, so the corners of the border repeat the corner pixel.
        const int cy = std::clamp(sy, 0, src.height - 1);
        for (int sx = -extrude; sx < src.width + extrude; ++sx) {
            const int dx = x + sx;
            if (dx < 0 || dx >= dst.width) continue;
            dst.At(dx, dy) = src.At(std::clamp(sx, 0, src.width - 1), cy);
        }
    }
}

}  // namespace qm::tools
