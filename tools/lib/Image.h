#pragma once
// A plain premultiplied ARGB32 image, the layout cairo uses, so pixels move
// between the rasteriser, the packer and the PNG writer without conversion.
#include <cstdint>
#include <string>
#include <vector>

namespace qm::tools {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // row-major, premultiplied ARGB (cairo's native order)

    Image() = default;
    Image(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0u) {}
    [[nodiscard]] bool Empty() const { return width <= 0 || height <= 0; }
    uint32_t& At(int x, int y) {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    [[nodiscard]] uint32_t At(int x, int y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

/// Writes the image as PNG; false (with a message on stderr) when the file cannot be written.
[[nodiscard]] bool SavePng(const Image& img, const std::string& path);
/// Reads a PNG written by SavePng; an empty image when it cannot be read.
[[nodiscard]] Image LoadPng(const std::string& path);

/// Copies src into dst at (x, y) and repeats src's outer rows and columns `extrude` pixels outwards,
/// so bilinear sampling at the sprite's edge never reads a neighbour.
void BlitExtruded(Image& dst, const Image& src, int x, int y, int extrude);

}  // namespace qm::tools
