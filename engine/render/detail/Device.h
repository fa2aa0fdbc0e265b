#pragma once
// Internal: the SDL side of textures. Only .cpp files of engine/render include this.
#include <SDL.h>

#include <cstdint>
#include <future>
#include <memory>
#include <string>

#include "engine/render/Image.h"

namespace qm {

/// Renderers come and go (one per engine); each gets a generation so a texture
/// made on an earlier one is recognised as stale instead of used.
namespace Device {
uint64_t NewGeneration();
/// Destroys every texture made on that renderer (call before destroying or reusing it).
void Retire(uint64_t gen);
bool Alive(uint64_t gen);
/// Starts SDL_image once per process.
void EnsureImageLib();
}  // namespace Device

/// An SDL texture that belongs to one renderer generation; released when that renderer retires.
struct GpuTexture {
    SDL_Texture* tex = nullptr;
    uint64_t gen = 0;
    GpuTexture();
    ~GpuTexture();
    GpuTexture(const GpuTexture&) = delete;
    GpuTexture& operator=(const GpuTexture&) = delete;
    void Release();
    void Set(SDL_Texture* t, uint64_t g) {
        Release();
        tex = t;
        gen = t ? g : 0;
    }
    bool ValidFor(uint64_t g) const { return tex && gen == g; }
};

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

class TextureImpl {
public:
    ~TextureImpl();
    int w = 0, h = 0;
    std::string name;
    Image pixels;             // kept for pictures made at run time
    std::string path;         // reloaded from here when the pixels were dropped after upload
    bool uploadOnce = false;  // no copy after upload: the owner makes it anew for a new renderer
    bool smooth = true;
    GpuTexture gpu;
    std::future<SurfacePtr> decoding;  // a file being decoded in the background

    /// Starts decoding the file on a worker thread, unless it is on the GPU or under way already.
    void Prefetch();

    /// The texture on renderer `r` (generation `gen`), made or remade when needed; null on failure.
    /// Without `wait`, a file not decoded yet starts decoding in the background and gives null
    /// until it is ready, so a frame never stalls on a picture (it shows a frame later).
    SDL_Texture* Get(SDL_Renderer* r, uint64_t gen, bool wait = true);
    /// Uploads the first file decoded in the background and not yet on the GPU, if any, so a
    /// page prefetched for a coming scene costs an idle frame and not that scene's first frame.
    static void UploadOneDecoded(SDL_Renderer* r, uint64_t gen);
    void Forget();
};

/// SDL surface of an Image (the surface borrows the pixels).
SDL_Surface* SurfaceOf(const Image& img);
/// Copies any SDL surface into an RGBA Image.
Image ImageFromSurface(SDL_Surface* s);

}  // namespace qm

namespace qm {

struct RenderTargetImpl {
    GpuTexture gpu;
    Image pixels;  // read back after every render
};

}  // namespace qm
