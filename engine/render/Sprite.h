#pragma once
// Sprites: rectangles of a texture with a world size, a pivot and an optional
// nine-slice border. Most come from the atlas that the content pipeline builds
// (<content build dir>/atlas/atlas.json + atlas_N.png pages).
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/Engine.h"
#include "engine/render/Image.h"

namespace qm {

/// Hash for maps looked up by string_view.
struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class V>
using StringMap = std::unordered_map<std::string, V, StringHash, std::equal_to<>>;

struct SpriteData {
    std::string name;
    std::shared_ptr<Texture> texture;
    int x = 0, y = 0, w = 0, h = 0;         // pixel rectangle on the texture
    Vec2 size{1, 1};                        // world units
    Vec2 pivot{0.5f, 0.5f};                 // normalised, x from the left, y down from the top
    std::array<int, 4> border{0, 0, 0, 0};  // nine-slice l, t, r, b in texture pixels
    bool placeholder = false;
};

/// Cheap-to-copy handle; an empty handle draws nothing.
class Sprite {
public:
    Sprite() = default;
    explicit Sprite(std::shared_ptr<const SpriteData> d) : d_(std::move(d)) {}

    bool valid() const { return d_ && d_->texture; }
    explicit operator bool() const { return valid(); }
    bool operator==(const Sprite& o) const { return d_ == o.d_; }

    const std::string& name() const;
    Texture* texture() const { return d_ ? d_->texture.get() : nullptr; }
    /// World size in units.
    Vec2 size() const { return d_ ? d_->size : Vec2{}; }
    /// Normalised pivot, y down from the top.
    Vec2 pivot() const { return d_ ? d_->pivot : Vec2{0.5f, 0.5f}; }
    int pixelWidth() const { return d_ ? d_->w : 0; }
    int pixelHeight() const { return d_ ? d_->h : 0; }
    /// Texture pixels per world unit.
    float pixelsPerUnit() const;
    /// Nine-slice border l, t, r, b in texture pixels (all zero: none).
    std::array<int, 4> border() const { return d_ ? d_->border : std::array<int, 4>{}; }
    bool hasBorder() const;
    bool isPlaceholder() const { return d_ && d_->placeholder; }
    /// Texture coordinates (0..1, v down) of the sprite's rectangle: x, y = top-left, w, h.
    Rect uvRect() const;
    /// Local position (world units, y up, pivot at 0) of a normalised point of the sprite (v down).
    Vec2 LocalPoint(Vec2 normalised) const;
    /// Normalised sprite coordinates (v down) of a local position.
    Vec2 NormalisedAt(Vec2 local) const;
    const SpriteData* data() const { return d_.get(); }

    /// A sprite covering a whole texture (runtime pictures: photos, render targets).
    static Sprite FromTexture(std::shared_ptr<Texture> tex, float pixelsPerUnit = 100.0f,
                              Vec2 pivot = {0.5f, 0.5f}, std::string name = "runtime");
    static Sprite FromImage(const Image& img, float pixelsPerUnit = 100.0f, Vec2 pivot = {0.5f, 0.5f},
                            std::string name = "runtime");
    /// Loads a PNG; the placeholder (logged) when it cannot be read.
    static Sprite FromFile(const std::string& path, float pixelsPerUnit = 100.0f, Vec2 pivot = {0.5f, 0.5f});
    /// The magenta/black checker drawn for anything missing.
    static Sprite Placeholder();

private:
    std::shared_ptr<const SpriteData> d_;
};

/// One loaded atlas index with its pages.
class SpriteAtlas {
public:
    /// Reads <dir>/atlas.json and its pages. False (logged) when the index is missing or broken;
    /// sprites on pages that cannot be read are skipped with a log line.
    [[nodiscard]] bool Load(const std::string& dir);
    const Sprite* Find(std::string_view name) const;
    size_t size() const { return sprites_.size(); }
    float scale() const { return scale_; }
    float pixelsPerUnit() const { return ppu_; }
    const std::string& directory() const { return dir_; }
    std::vector<std::string> Names() const;
    /// Starts decoding the pages of one use ("ui", "battle", "background:NAME"; "" = all) in the
    /// background, so their first draw only uploads.
    void Prefetch(std::string_view group);
    /// The uses the pages are split by, in page order.
    std::vector<std::string> Groups() const;

private:
    struct Page {
        std::shared_ptr<Texture> texture;
        std::string group;
    };
    std::string dir_;
    float scale_ = 1, ppu_ = 100;
    std::vector<Page> pages_;
    StringMap<Sprite> sprites_;
};

/// The engine's sprite library: the atlases loaded so far and the runtime sprites registered by name.
class SpriteLibrary : public EngineSystem {
public:
    explicit SpriteLibrary(Engine&) {}
    /// Loads (or reloads) an atlas directory. Later atlases win on equal names.
    bool LoadAtlas(const std::string& dir);
    /// When nothing is loaded yet, the first Get loads $QM_BUILD_CONTENT_DIR/atlas, else this directory.
    void SetDefaultContentDir(std::string contentBuildDir) {
        defaultContentDir_ = std::move(contentBuildDir);
    }
    void Register(const std::string& name, Sprite s);
    /// The named sprite, or the placeholder; a missing name is logged once.
    Sprite Get(std::string_view name);
    bool Has(std::string_view name);
    size_t atlasCount() const { return atlases_.size(); }
    /// Starts decoding the atlas pages of one use in the background (see SpriteAtlas::Prefetch).
    void Prefetch(std::string_view group);

private:
    void EnsureDefault();
    std::vector<std::unique_ptr<SpriteAtlas>> atlases_;
    StringMap<Sprite> runtime_;
    std::unordered_set<std::string, StringHash, std::equal_to<>> reported_;
    std::string defaultContentDir_;
    bool triedDefault_ = false;
};

/// Short forms on the current engine's library.
namespace Sprites {
Sprite Get(std::string_view name);
bool Has(std::string_view name);
bool LoadAtlas(const std::string& dir);
void Register(const std::string& name, Sprite s);
/// Decodes the pages of one use ahead of their first draw ("ui", "battle", "background:NAME").
void Prefetch(std::string_view group);
}  // namespace Sprites

}  // namespace qm
