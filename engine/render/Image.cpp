/*
 * Moves pictures between image files, CPU memory and renderer textures. A texture starts out with
 * its size plus either pixels or a file path, and its SDL texture is made in TextureImpl::Get when
 * a renderer asks for it. Each renderer is known by a generation number, and that number decides
 * whether an SDL texture may still be touched. File decoding can run ahead in the background; the
 * list behind Decoding() ties Prefetch, UploadOneDecoded, Get and the destructor together. Retire
 * empties the handles of one generation, after which the next Get builds them again from the file
 * or the kept pixels.
 */
#include "engine/render/Image.h"

#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/render/detail/Device.h"

namespace qm {

namespace {
// Generations handed out by NewGeneration and not yet retired.
std::vector<uint64_t>& AliveGens() {
    // Never destroyed: textures held by statics are released after other statics are gone.
    static auto* v = new std::vector<uint64_t>();
    return *v;
}
// GpuTexture objects enter in their constructor and leave in their destructor, so Retire can reach
// a handle without knowing its owner.
std::unordered_set<GpuTexture*>& GpuTextures() {
    static auto* s = new std::unordered_set<GpuTexture*>();
    return *s;
}
uint8_t ToByte(float f) { return static_cast<uint8_t>(std::lround(Clamp01(f) * 255.0f)); }
}  // namespace

namespace Device {
uint64_t NewGeneration() {
    // Numbers start at 1, which leaves 0 free to mark a handle that belongs to no renderer.
    static uint64_t next = 0;
    AliveGens().push_back(++next);
    return next;
}
// Call this while the renderer still exists: SDL frees a renderer's textures along with it, so
// destroying them afterwards would touch freed memory. The handles stay registered but empty,
// ready to be filled for another generation.
void Retire(uint64_t gen) {
    for (GpuTexture* t : GpuTextures())
        if (t->gen == gen) {
            if (t->tex) SDL_DestroyTexture(t->tex);
            t->tex = nullptr;
            t->gen = 0;
        }
    std::erase(AliveGens(), gen);
}
bool Alive(uint64_t gen) {
    const auto& v = AliveGens();
    return std::find(v.begin(), v.end(), gen) != v.end();
}
void EnsureImageLib() {
    static bool done = false;
    if (done) return;
    // Set before the attempt, so a failure is logged once and not tried again.
    done = true;
    if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0)
        Log::Warn("SDL_image has no PNG support: {}", IMG_GetError());
}
}  // namespace Device

Color32 Color32::From(Color c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

Image::Image(int w, int h, Color32 fill) : width(std::max(w, 0)), height(std::max(h, 0)) {
    // Widening to size_t before multiplying keeps large pictures from overflowing int. A 300x200
    // picture takes 240000 bytes.
    rgba.resize(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = fill.r;
        rgba[i + 1] = fill.g;
        rgba[i + 2] = fill.b;
        rgba[i + 3] = fill.a;
    }
}

Color32 Image::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    // In a picture 10 wide, pixel (3, 2) is number 23 and starts at byte 92.
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Image::Set(int x, int y, Color32 c) {
    // Writes outside the picture are dropped, so drawing code may run over the edges.
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

// The surface borrows the picture's bytes: img must outlive it and keep its buffer, and freeing
// the surface leaves the pixels alone. The const_cast is there because SDL takes a plain pointer;
// SavePNG just reads through it.
SDL_Surface* SurfaceOf(const Image& img) {
    return SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(img.rgba.data()), img.width, img.height,
                                              32, img.width * 4, SDL_PIXELFORMAT_RGBA32);
}

// The caller keeps ownership of `s`. A null surface or a failed conversion gives an empty picture.
Image ImageFromSurface(SDL_Surface* s) {
    Image out;
    if (!s) return out;
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    if (!conv) return out;
    out.width = conv->w;
    out.height = conv->h;
    out.rgba.resize(static_cast<size_t>(conv->w) * conv->h * 4);
    SDL_LockSurface(conv);
    // Copied row by row because a surface's pitch may be larger than width * 4, while Image rows
    // have no padding.
    for (int y = 0; y < conv->h; ++y)
        std::memcpy(&out.rgba[static_cast<size_t>(y) * conv->w * 4],
                    static_cast<const uint8_t*>(conv->pixels) + static_cast<size_t>(y) * conv->pitch,
                    static_cast<size_t>(conv->w) * 4);
    SDL_UnlockSurface(conv);
    SDL_FreeSurface(conv);
    return out;
}

bool Image::SavePNG(const std::string& path) const {
    if (empty()) {
        Log::Error("Cannot save an empty picture to {}", path);
        return false;
    }
    Device::EnsureImageLib();
    SDL_Surface* s = SurfaceOf(*this);
    if (!s) {
        Log::Error("Cannot save {}: {}", path, SDL_GetError());
        return false;
    }
    const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    if (!ok) Log::Error("Cannot save {}: {}", path, IMG_GetError());
    SDL_FreeSurface(s);
    return ok;
}

Image Image::Load(const std::string& path) {
    Device::EnsureImageLib();
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) {
        Log::Error("Cannot read picture {}: {}", path, IMG_GetError());
        return {};
    }
    Image img = ImageFromSurface(s);
    // The pixels were copied into img, so the surface can go.
    SDL_FreeSurface(s);
    return img;
}

// ---- textures

GpuTexture::GpuTexture() { GpuTextures().insert(this); }
// The handle must leave the registry before its memory goes, or a later Retire would follow a
// dangling pointer.
GpuTexture::~GpuTexture() {
    Release();
    GpuTextures().erase(this);
}
void GpuTexture::Release() {
    // Once the generation is retired the SDL texture is already gone, so the pointer is just
    // dropped.
    if (tex && Device::Alive(gen)) SDL_DestroyTexture(tex);
    tex = nullptr;
    gen = 0;
}

namespace {
// Textures with a background decode under way or finished, in the order they were started.
std::vector<TextureImpl*>& Decoding() {
    // These are raw pointers, so an entry has to be removed before its texture dies. Get and the
    // destructor both do that.
    static auto* v = new std::vector<TextureImpl*>();
    return *v;
}
void StopTracking(TextureImpl* t) {
    auto& v = Decoding();
    v.erase(std::remove(v.begin(), v.end(), t), v.end());
}
}  // namespace

// A valid future means this object is on the list. If the decode is still running on a thread,
// destroying the future afterwards waits for it to end.
TextureImpl::~TextureImpl() {
    if (decoding.valid()) StopTracking(this);
}

// Gives up the renderer's copy; the path or the pixels stay for the next Get.
void TextureImpl::Forget() { gpu.Release(); }

namespace {
// The file decoded once into a surface whose bytes are RGBA in memory order, ready to upload.
SurfacePtr DecodeForUpload(const std::string& path) {
    SurfacePtr s(IMG_Load(path.c_str()));
    if (!s) return nullptr;
    // A file already in this layout is passed on without a copy. A failed conversion leaves a null
    // surface, which Get handles like an unreadable file.
    if (s->format->format != SDL_PIXELFORMAT_RGBA32)
        s.reset(SDL_ConvertSurfaceFormat(s.get(), SDL_PIXELFORMAT_RGBA32, 0));
    return s;
}
}  // namespace

void TextureImpl::Prefetch() {
    // Nothing to do without a file, with pixels at hand, with a decode already started, or with a
    // texture already made. Retire clears gpu.tex, so a new renderer can prefetch again.
    if (path.empty() || !pixels.empty() || decoding.valid() || gpu.tex) return;
    Device::EnsureImageLib();
    // Without threads (the browser) the decode waits until the texture is first asked for.
    decoding = std::async(Platform::kThreads ? std::launch::async : std::launch::deferred, [p = path] {
        Platform::LowerThreadPriority();
        // Uses its own copy of the path, so the worker reads nothing from this object.
        return DecodeForUpload(p);
    });
    Decoding().push_back(this);
}

// Uploads at most one picture per call, which spreads the cost over several calls. The earliest
// started decode that is ready goes first, and the zero wait means unfinished ones don't block.
void TextureImpl::UploadOneDecoded(SDL_Renderer* r, uint64_t g) {
    const auto& v = Decoding();
    auto ready = std::find_if(v.begin(), v.end(), [](TextureImpl* t) {
        return t->decoding.valid() &&
               t->decoding.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    if (ready != v.end()) (*ready)->Get(r, g);  // takes it off the list
}

// Returns the texture for generation `g`, making it if needed. Null means a failure or, with
// `wait` false, a decode still running, so the caller can ask again later.
SDL_Texture* TextureImpl::Get(SDL_Renderer* r, uint64_t g, bool wait) {
    if (gpu.ValidFor(g)) return gpu.tex;
    if (!wait && pixels.empty() && !path.empty()) {
        Prefetch();
        // A deferred decode (no threads) reports "deferred", never "ready": it runs below.
        if (decoding.valid() && decoding.wait_for(std::chrono::seconds(0)) == std::future_status::timeout)
            return nullptr;
    }
    // A texture made for another generation is of no use to this renderer.
    Forget();
    const void* bytes = nullptr;
    int sw = 0, sh = 0, pitch = 0;
    SurfacePtr file;
    if (pixels.empty() && !path.empty()) {
        // Straight from the decoded file into the texture: no converted copy in between.
        Device::EnsureImageLib();
        if (decoding.valid()) {
            // Waits for a running decode, or runs a deferred one here. It also leaves the future
            // invalid, so the list entry must go with it; after a failure the next Get reads the
            // file afresh.
            file = decoding.get();
            StopTracking(this);
        } else {
            file = DecodeForUpload(path);
        }
        if (!file) {
            Log::Error("Cannot read picture {}: {}", path, IMG_GetError());
            return nullptr;
        }
        bytes = file->pixels;
        sw = file->w;
        sh = file->h;
        pitch = file->pitch;
    } else {
        bytes = pixels.rgba.data();
        sw = pixels.width;
        sh = pixels.height;
        pitch = pixels.width * 4;
    }
    // Also reached when an UploadOnce texture is asked for a second renderer: its pixels are gone
    // and it has no path.
    if (!bytes || sw <= 0 || sh <= 0) {
        Log::Error("Cannot read the picture {}", name);
        return nullptr;
    }
    SDL_Texture* tex = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, sw, sh);
    if (!tex) {
        Log::Error("Cannot make texture {} ({}x{}): {}", name, sw, sh, SDL_GetError());
        return nullptr;
    }
    SDL_UpdateTexture(tex, nullptr, bytes, pitch);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    gpu.Set(tex, g);
    if (!path.empty() || uploadOnce) pixels = Image{};  // the file or the owner can give them again
    return tex;
}

Texture::Texture(std::unique_ptr<TextureImpl> impl) : impl_(std::move(impl)) {}
Texture::~Texture() = default;

std::shared_ptr<Texture> Texture::UploadOnce(Image&& img, std::string debugName) {
    auto impl = std::make_unique<TextureImpl>();
    // The size is stored apart from the pixels, since width() and height() must still answer after
    // the upload has dropped them.
    impl->w = img.width;
    impl->h = img.height;
    impl->name = std::move(debugName);
    impl->pixels = std::move(img);
    impl->uploadOnce = true;
    // The constructor is private, which rules out make_shared.
    return std::shared_ptr<Texture>(new Texture(std::move(impl)));
}

std::shared_ptr<Texture> Texture::FromImage(const Image& img, std::string debugName) {
    auto t = UploadOnce(Image(img), std::move(debugName));
    t->impl().uploadOnce = false;  // nothing could make these pixels again
    return t;
}

namespace {
// Width and height from a PNG header, without decoding the picture.
bool PngSize(const std::string& path, int& w, int& h) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char head[24];
    size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (n != sizeof head || std::memcmp(head, sig, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return false;
    // Big-endian: the bytes 0, 0, 2, 128 give 2 * 256 + 128 = 640.
    auto be = [&](int o) { return (head[o] << 24) | (head[o + 1] << 16) | (head[o + 2] << 8) | head[o + 3]; };
    w = be(16);
    h = be(20);
    return w > 0 && h > 0;
}
}  // namespace

std::shared_ptr<Texture> Texture::FromFile(const std::string& path) {
    auto impl = std::make_unique<TextureImpl>();
    impl->name = path;
    // Atlas pages are large: read them when they are first drawn, and let go of the pixels once the
    // renderer has its copy (they are read again from the file if a new renderer needs them).
    int w = 0, h = 0;
    // Just the header has been checked here, so damaged picture data shows up later, as a null
    // from Get.
    if (PngSize(path, w, h)) {
        impl->w = w;
        impl->h = h;
        impl->path = path;
        return std::shared_ptr<Texture>(new Texture(std::move(impl)));
    }
    // Other formats are decoded at once. Their path stays empty, so the pixels are kept after the
    // upload and Prefetch does nothing.
    Image img = Image::Load(path);
    if (img.empty()) return nullptr;
    impl->w = img.width;
    impl->h = img.height;
    impl->pixels = std::move(img);
    return std::shared_ptr<Texture>(new Texture(std::move(impl)));
}

void Texture::Prefetch() { impl_->Prefetch(); }

int Texture::width() const { return impl_->w; }
int Texture::height() const { return impl_->h; }
const std::string& Texture::name() const { return impl_->name; }
void Texture::SetSmooth(bool on) {
    if (impl_->smooth == on) return;
    impl_->smooth = on;
    // Without a live texture the flag alone is enough, because Get applies it to the one it makes.
    if (impl_->gpu.tex && Device::Alive(impl_->gpu.gen))
        SDL_SetTextureScaleMode(impl_->gpu.tex, on ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}

}  // namespace qm
