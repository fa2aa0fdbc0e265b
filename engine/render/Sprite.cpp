/*
 * Builds sprite handles from textures, images, files and atlas indexes, and resolves sprite names
 * to them. SpriteAtlas::Load turns one JSON index into shared SpriteData records that point at its
 * page textures. SpriteLibrary stacks such atlases under a map of runtime sprites, and loads a
 * default atlas the first time a lookup needs one. The Sprites functions forward to the library of
 * the current engine. Failed lookups and unreadable images end in one shared placeholder, so
 * callers get something drawable instead of an error.
 */
#include "engine/render/Sprite.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace qm {

namespace {
// Sprite::name() returns a reference, so an empty handle needs a string that outlives the call.
const std::string kEmptyName;

// The texture's dimensions are read before the pointer is moved into the record. A 200x100 texture
// at ppu 100 becomes 2x1 world units; a ppu of zero or less counts as 100, which also avoids
// dividing by zero.
std::shared_ptr<const SpriteData> MakeWhole(std::shared_ptr<Texture> tex, float ppu, Vec2 pivot,
                                            std::string name) {
    auto d = std::make_shared<SpriteData>();
    d->name = std::move(name);
    d->w = tex ? tex->width() : 0;
    d->h = tex ? tex->height() : 0;
    d->texture = std::move(tex);
    if (ppu <= 0) ppu = 100;
    d->size = {d->w / ppu, d->h / ppu};
    d->pivot = pivot;
    return d;
}
}  // namespace

const std::string& Sprite::name() const { return d_ ? d_->name : kEmptyName; }

// Derived from the width alone: 200 pixels over 2 units gives 100. An empty handle or a zero width
// falls back to 100.
float Sprite::pixelsPerUnit() const {
    if (!d_ || d_->size.x <= 0) return 100.0f;
    return d_->w / d_->size.x;
}

bool Sprite::hasBorder() const {
    if (!d_) return false;
    for (int b : d_->border)
        if (b > 0) return true;
    return false;
}

// Divides the pixel rectangle by the page size: x 128 and w 64 on a page 512 wide give 0.25 and
// 0.125. Without a usable texture it yields the full 0..1 range.
Rect Sprite::uvRect() const {
    if (!valid()) return {0, 0, 1, 1};
    const float tw = static_cast<float>(d_->texture->width()), th = static_cast<float>(d_->texture->height());
    if (tw <= 0 || th <= 0) return {0, 0, 1, 1};
    return {d_->x / tw, d_->y / th, d_->w / tw, d_->h / th};
}

// The y term is subtracted the other way round because normalised y runs down and local y runs up.
// For a 2x1 sprite with a centred pivot, the top-right corner (1, 0) maps to (1, 0.5).
Vec2 Sprite::LocalPoint(Vec2 n) const {
    const Vec2 s = size(), p = pivot();
    return {(n.x - p.x) * s.x, (p.y - n.y) * s.y};
}

// Inverse of LocalPoint. An axis of zero size cannot be inverted, so it answers with the pivot on
// that axis instead of dividing by zero.
Vec2 Sprite::NormalisedAt(Vec2 local) const {
    const Vec2 s = size(), p = pivot();
    return {s.x > 0 ? local.x / s.x + p.x : p.x, s.y > 0 ? p.y - local.y / s.y : p.y};
}

Sprite Sprite::FromTexture(std::shared_ptr<Texture> tex, float ppu, Vec2 pivot, std::string name) {
    if (!tex) return Placeholder();
    return Sprite(MakeWhole(std::move(tex), ppu, pivot, std::move(name)));
}

Sprite Sprite::FromImage(const Image& img, float ppu, Vec2 pivot, std::string name) {
    if (img.empty()) return Placeholder();
    // The name is needed twice, for the texture and for the sprite, so it is copied here and not
    // moved.
    return FromTexture(Texture::FromImage(img, name), ppu, pivot, name);
}

Sprite Sprite::FromFile(const std::string& path, float ppu, Vec2 pivot) {
    auto tex = Texture::FromFile(path);
    if (!tex) return Placeholder();
    return FromTexture(std::move(tex), ppu, pivot, std::filesystem::path(path).stem().string());
}

Sprite Sprite::Placeholder() {
    // Built on the first call and shared afterwards, so all placeholders compare equal. 32 pixels
    // at ppu 32 make it one world unit wide, with checks of 8 pixels.
    static const Sprite ph = [] {
        Image img(32, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                img.Set(x, y, ((x / 8) + (y / 8)) % 2 ? Color32{0, 0, 0, 255} : Color32{255, 0, 255, 255});
        auto tex = Texture::FromImage(img, "placeholder");
        tex->SetSmooth(false);
        // Casting const away is legal because MakeWhole created the object as non-const, and the
        // flag is set before any handle can see it.
        auto d = std::const_pointer_cast<SpriteData>(MakeWhole(tex, 32, {0.5f, 0.5f}, "placeholder"));
        d->placeholder = true;
        return Sprite(d);
    }();
    return ph;
}

// ---- atlas

namespace {
using nlohmann::json;

// Reads fields of the built index without ever throwing: a field of the wrong type is reported
// with its file and entry, and the default stands in for it.
struct IndexReader {
    std::string file;
    int problems = 0;

    void Report(std::string_view entry, std::string_view key, std::string_view want) {
        ++problems;
        Log::Error("Sprite atlas index {}: \"{}\" of entry \"{}\" is not {}; using the default", file, key,
                   entry, want);
    }
    // A missing key gives the default silently; only a present but unusable value is reported.
    // Fractions are cut off for integer types, so 3.9 reads as 3.
    template <class T>
    T Number(const json& obj, const char* key, T def, std::string_view entry) {
        auto it = obj.find(key);
        if (it == obj.end()) return def;
        if (!it->is_number()) {
            Report(entry, key, "a number");
            return def;
        }
        const double v = it->get<double>();
        if (!std::isfinite(v)) {
            Report(entry, key, "a finite number");
            return def;
        }
        // Converting a double that does not fit the integer type is undefined behaviour, so the
        // range is checked before the cast.
        if constexpr (std::is_integral_v<T>) {
            if (v < -1e9 || v > 1e9) {
                Report(entry, key, "a number in range");
                return def;
            }
        }
        return static_cast<T>(v);
    }
    /// An array of exactly n finite numbers, or false (reported when present).
    bool Numbers(const json& obj, const char* key, size_t n, double* out, std::string_view entry) {
        auto it = obj.find(key);
        if (it == obj.end()) return false;
        bool ok = it->is_array() && it->size() == n;
        // Elements are written as they are checked, so after a false return the front of out may
        // already be overwritten. Callers must use out only on true.
        for (size_t i = 0; ok && i < n; ++i) {
            ok = (*it)[i].is_number() && std::isfinite((*it)[i].get<double>());
            if (ok) out[i] = (*it)[i].get<double>();
        }
        if (!ok) Report(entry, key, fmt::format("a list of {} numbers", n));
        return ok;
    }
};
}  // namespace

bool SpriteAtlas::Load(const std::string& dir) {
    namespace fs = std::filesystem;
    dir_ = dir;
    // Old contents go before the index is opened, so a failed Load leaves no sprites behind.
    // SpriteLibrary::LoadAtlas therefore loads into a fresh object.
    sprites_.clear();
    pages_.clear();
    const fs::path index = fs::path(dir) / "atlas.json";
    std::ifstream in(index);
    if (!in) {
        Log::Error("Sprite atlas index {} cannot be read", index.string());
        return false;
    }
    // With exceptions switched off, a syntax error comes back as a discarded value, which the next
    // check catches.
    json j = json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("meta") || !j["meta"].is_object() ||
        !j.contains("sprites") || !j["sprites"].is_object()) {
        Log::Error("Sprite atlas index {} is not a valid atlas", index.string());
        return false;
    }
    IndexReader rd{index.string()};
    const json& meta = j["meta"];
    scale_ = rd.Number(meta, "scale", 1.0f, "meta");
    if (scale_ <= 0) scale_ = 1;
    // Scale has to be settled first because the default ppu depends on it: a scale of 0.5 gives
    // 50.
    ppu_ = rd.Number(meta, "ppu", 100.0f * scale_, "meta");
    if (ppu_ <= 0) ppu_ = 100.0f * scale_;
    const json* groups = meta.contains("groups") && meta["groups"].is_array() ? &meta["groups"] : nullptr;
    if (meta.contains("pages") && meta["pages"].is_array()) {
        const json& list = meta["pages"];
        for (size_t i = 0; i < list.size(); ++i) {
            Page pg;
            if (groups && i < groups->size() && (*groups)[i].is_string())
                pg.group = (*groups)[i].get<std::string>();
            if (!list[i].is_string()) {
                rd.Report("meta", fmt::format("pages[{}]", i), "a file name");
            } else {
                const std::string file = list[i].get<std::string>();
                // Pages are names inside the atlas folder, never paths elsewhere.
                if (file.empty() || file.find('/') != std::string::npos ||
                    file.find('\\') != std::string::npos || file == "." || file == "..") {
                    rd.Report("meta", fmt::format("pages[{}]", i), "a file name inside the atlas folder");
                } else {
                    pg.texture = Texture::FromFile((fs::path(dir) / file).string());
                    if (!pg.texture) Log::Error("Sprite atlas page {} of {} cannot be read", file, dir);
                }
            }
            // A page is added even when its texture failed, because sprites refer to pages by
            // position. If page 0 is unreadable, a sprite on page 2 must still find pages_[2].
            pages_.push_back(std::move(pg));
        }
    } else {
        rd.Report("meta", "pages", "a list of file names");
    }
    for (const auto& [name, e] : j["sprites"].items()) {
        if (!e.is_object()) {
            rd.Report(name, "(entry)", "an object");
            continue;
        }
        // The default of -1 sends an entry without a page into the missing-page branch below.
        const int page = rd.Number(e, "page", -1, name);
        if (page < 0 || page >= static_cast<int>(pages_.size()) ||
            !pages_[static_cast<size_t>(page)].texture) {
            Log::Error("Sprite {} lies on atlas page {}, which is missing", name, page);
            continue;
        }
        auto d = std::make_shared<SpriteData>();
        d->name = name;
        d->texture = pages_[static_cast<size_t>(page)].texture;
        d->x = std::max(0, rd.Number(e, "x", 0, name));
        d->y = std::max(0, rd.Number(e, "y", 0, name));
        d->w = std::max(0, rd.Number(e, "w", 0, name));
        d->h = std::max(0, rd.Number(e, "h", 0, name));
        float sppu = rd.Number(e, "ppu", ppu_, name);
        if (sppu <= 0) sppu = ppu_;
        d->size = {d->w / sppu, d->h / sppu};
        double v[4];
        // An explicit size replaces the one computed from pixels and ppu. The buffer v is reused
        // by the next two reads, so each result is copied out at once.
        if (rd.Numbers(e, "size", 2, v, name)) d->size = {static_cast<float>(v[0]), static_cast<float>(v[1])};
        if (rd.Numbers(e, "pivot", 2, v, name))
            d->pivot = {static_cast<float>(v[0]), static_cast<float>(v[1])};
        // The clamp works on doubles before the cast, so huge values cannot overflow the int; -3
        // becomes 0 and 12.7 becomes 12.
        if (rd.Numbers(e, "border", 4, v, name))
            for (size_t i = 0; i < 4; ++i)
                d->border[i] = std::max(0, static_cast<int>(std::clamp(v[i], 0.0, 1e6)));
        sprites_[name] = Sprite(std::move(d));
    }
    Log::Info("Sprite atlas {}: {} sprites on {} pages", dir, sprites_.size(), pages_.size());
    return true;
}

void SpriteAtlas::Prefetch(std::string_view group) {
    for (auto& p : pages_)
        if (p.texture && (group.empty() || p.group == group)) p.texture->Prefetch();
}

// Keeps the first occurrence of each group: pages tagged ui, battle, ui give ui, battle. Pages
// without a tag contribute one empty string.
std::vector<std::string> SpriteAtlas::Groups() const {
    std::vector<std::string> out;
    for (const auto& p : pages_)
        if (std::find(out.begin(), out.end(), p.group) == out.end()) out.push_back(p.group);
    return out;
}

// The pointer refers into the map, so it is valid only until this atlas is loaded again or
// destroyed.
const Sprite* SpriteAtlas::Find(std::string_view name) const {
    auto it = sprites_.find(name);
    return it == sprites_.end() ? nullptr : &it->second;
}

std::vector<std::string> SpriteAtlas::Names() const {
    std::vector<std::string> out;
    out.reserve(sprites_.size());
    for (const auto& [k, v] : sprites_) out.push_back(k);
    return out;
}

// ---- library

bool SpriteLibrary::LoadAtlas(const std::string& dir) {
    // Set even if the load fails: once an atlas was asked for explicitly, EnsureDefault no longer
    // loads the default one.
    triedDefault_ = true;
    auto a = std::make_unique<SpriteAtlas>();
    if (!a->Load(dir)) return false;
    // The previous atlas of this directory is dropped only after the new one has loaded, so a
    // failed reload keeps it. Directories are compared as plain text. The reloaded atlas goes to
    // the end of the list and so takes precedence over the others.
    std::erase_if(atlases_, [&](const auto& x) { return x->directory() == dir; });
    atlases_.push_back(std::move(a));
    return true;
}

void SpriteLibrary::EnsureDefault() {
    if (triedDefault_) return;
    // Marked before trying, so a missing directory or a broken index is not retried on every
    // lookup.
    triedDefault_ = true;
    std::string dir;
    // The environment variable wins over defaultContentDir_; set but empty counts as unset.
    if (const char* env = std::getenv("QM_BUILD_CONTENT_DIR"); env && *env) dir = env;
    if (dir.empty()) dir = defaultContentDir_;
    if (dir.empty()) {
        Log::Warn("No sprite atlas to load: QM_BUILD_CONTENT_DIR is not set");
        return;
    }
    (void)LoadAtlas((std::filesystem::path(dir) / "atlas").string());
}

// Replaces an earlier runtime sprite of the same name. Handles already given out keep the old
// data.
void SpriteLibrary::Register(const std::string& name, Sprite s) { runtime_[name] = std::move(s); }

void SpriteLibrary::Prefetch(std::string_view group) {
    EnsureDefault();
    for (auto& a : atlases_) a->Prefetch(group);
}

bool SpriteLibrary::Has(std::string_view name) {
    EnsureDefault();
    if (runtime_.find(name) != runtime_.end()) return true;
    for (const auto& a : atlases_)
        if (a->Find(name)) return true;
    return false;
}

// Runtime sprites hide atlas sprites, and the reverse walk lets the newest atlas win. The result
// is a handle that shares ownership, so it stays usable after its atlas is replaced.
Sprite SpriteLibrary::Get(std::string_view name) {
    EnsureDefault();
    if (auto it = runtime_.find(name); it != runtime_.end()) return it->second;
    for (auto it = atlases_.rbegin(); it != atlases_.rend(); ++it)
        if (const Sprite* s = (*it)->Find(name)) return *s;
    // Only the warning is remembered, not the miss, so a name registered later is still found.
    if (reported_.find(name) == reported_.end()) {
        reported_.emplace(name);
        Log::Warn("Sprite \"{}\" does not exist; drawing a placeholder", name);
    }
    return Sprite::Placeholder();
}

namespace Sprites {
namespace {
// Asked for on every call and not cached, so the functions below follow whichever engine is
// current. It is null when there is none.
SpriteLibrary* Lib() {
    Engine* e = Engine::CurrentOrNull();
    return e ? &e->System<SpriteLibrary>() : nullptr;
}
}  // namespace
Sprite Get(std::string_view name) {
    if (auto* l = Lib()) return l->Get(name);
    Log::Warn("Sprite \"{}\" asked for without an engine", name);
    return Sprite::Placeholder();
}
bool Has(std::string_view name) { return Lib() && Lib()->Has(name); }
bool LoadAtlas(const std::string& dir) { return Lib() && Lib()->LoadAtlas(dir); }
void Register(const std::string& name, Sprite s) {
    if (auto* l = Lib()) l->Register(name, std::move(s));
}
void Prefetch(std::string_view group) {
    if (auto* l = Lib()) l->Prefetch(group);
}
}  // namespace Sprites

}  // namespace qm
