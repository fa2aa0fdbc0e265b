#pragma once
// CPU-side pictures and GPU textures. Textures know nothing of a particular
// renderer: the pixels are uploaded on first draw and uploaded again if the
// renderer is replaced (a new engine in the next test, a lost GL context).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace qm {

/// 8-bit RGBA pixel.
struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    constexpr bool operator==(const Color32&) const = default;
    static Color32 From(Color c);
    Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
};

/// Rows top to bottom, 4 bytes per pixel in R, G, B, A order.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    Image() = default;
    Image(int w, int h, Color32 fill = {});
    bool empty() const { return width <= 0 || height <= 0; }
    /// Pixel at (x, y) from the top-left; transparent black outside the picture.
    Color32 At(int x, int y) const;
    void Set(int x, int y, Color32 c);
    /// Writes a PNG; false (and a log line) on failure.
    [[nodiscard]] bool SavePNG(const std::string& path) const;
    /// Reads a PNG (or any format SDL_image knows); empty on failure (logged).
    static Image Load(const std::string& path);
};

class TextureImpl;

/// A picture that can be drawn. Shared by the sprites cut from it.
class Texture {
public:
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    /// Keeps a copy of the pixels (runtime pictures: photos, placeholders).
    static std::shared_ptr<Texture> FromImage(const Image& img, std::string debugName = "image");
    /// Keeps the pixels only until they are uploaded: for pictures whose owner makes them anew for
    /// another renderer (the text cache, which lives and dies with its renderer).
    static std::shared_ptr<Texture> UploadOnce(Image&& img, std::string debugName);
    /// Loads a file; null (logged) when it cannot be read.
    static std::shared_ptr<Texture> FromFile(const std::string& path);

    /// A texture read from a file: start decoding it in the background now, so its first draw
    /// only uploads. Nothing for other textures.
    void Prefetch();

    int width() const;
    int height() const;
    const std::string& name() const;
    /// Bilinear filtering (default) or nearest.
    void SetSmooth(bool on);

    TextureImpl& impl() const { return *impl_; }

private:
    explicit Texture(std::unique_ptr<TextureImpl> impl);
    std::unique_ptr<TextureImpl> impl_;
};

}  // namespace qm
