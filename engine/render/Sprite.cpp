#include "engine/render/Sprite.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace qm {

namespace {
const std::string kEmptyName;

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

Rect Sprite::uvRect() const {
    if (!valid()) return {0, 0, 1, 1};
    const float tw = static_cast<float>(d_->texture->width()), th = static_cast<float>(d_->texture->height());
    if (tw <= 0 || th <= 0) return {0, 0, 1, 1};
    return {d_->x / tw, d_->y / th, d_->w / tw, d_->h / th};
}

Vec2 Sprite::LocalPoint(Vec2 n) const {
    const Vec2 s = size(), p = pivot();
    return {(n.x - p.x) * s.x, (p.y - n.y) * s.y};
}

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
    return FromTexture(Texture::FromImage(img, name), ppu, pivot, name);
}

Sprite Sprite::FromFile(const std::string& path, float ppu, Vec2 pivot) {
    auto tex = Texture::FromFile(path);
    if (!tex) return Placeholder();
    return FromTexture(std::move(tex), ppu, pivot, std::filesystem::path(path).stem().string());
}

Sprite Sprite::Placeholder() {
    static const Sprite ph = [] {
        Image img(32, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                img.Set(x, y, ((x / 8) + (y / 8)) % 2 ? Color32{0, 0, 0, 255} : Color32{255, 0, 255, 255});
        auto tex = Texture::FromImage(img, "placeholder");
        tex->SetSmooth(false);
        auto d = std::const_pointer_cast<SpriteData>(MakeWhole(tex, 32, {0.5f, 0.5f}, "placeholder"));
        d->placeholder = true;
        return Sprite(d);
    }();
    return ph;
}

// ---- atlas

bool SpriteAtlas::Load(const std::string& dir) {
    namespace fs = std::filesystem;
    using nlohmann::json;
    dir_ = dir;
    sprites_.clear();
    const fs::path index = fs::path(dir) / "atlas.json";
    std::ifstream in(index);
    if (!in) {
        Log::Error("Sprite atlas index {} cannot be read", index.string());
        return false;
    }
    json j = json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("meta") || !j.contains("sprites") ||
        !j["sprites"].is_object()) {
        Log::Error("Sprite atlas index {} is not a valid atlas", index.string());
        return false;
    }
    const json& meta = j["meta"];
    scale_ = meta.value("scale", 1.0f);
    ppu_ = meta.value("ppu", 100.0f * scale_);
    std::vector<std::shared_ptr<Texture>> pages;
    if (meta.contains("pages") && meta["pages"].is_array())
        for (const auto& p : meta["pages"]) {
            if (!p.is_string()) {
                pages.push_back(nullptr);
                continue;
            }
            auto tex = Texture::FromFile((fs::path(dir) / p.get<std::string>()).string());
            if (!tex) Log::Error("Sprite atlas page {} of {} cannot be read", p.get<std::string>(), dir);
            pages.push_back(std::move(tex));
        }
    for (const auto& [name, e] : j["sprites"].items()) {
        if (!e.is_object()) continue;
        const int page = e.value("page", 0);
        if (page < 0 || page >= static_cast<int>(pages.size()) || !pages[static_cast<size_t>(page)]) {
            Log::Error("Sprite {} lies on atlas page {}, which is missing", name, page);
            continue;
        }
        auto d = std::make_shared<SpriteData>();
        d->name = name;
        d->texture = pages[static_cast<size_t>(page)];
        d->x = e.value("x", 0);
        d->y = e.value("y", 0);
        d->w = e.value("w", 0);
        d->h = e.value("h", 0);
        const float sppu = e.value("ppu", ppu_);
        d->size = {d->w / sppu, d->h / sppu};
        if (e.contains("size") && e["size"].is_array() && e["size"].size() == 2)
            d->size = {e["size"][0].get<float>(), e["size"][1].get<float>()};
        if (e.contains("pivot") && e["pivot"].is_array() && e["pivot"].size() == 2)
            d->pivot = {e["pivot"][0].get<float>(), e["pivot"][1].get<float>()};
        if (e.contains("border") && e["border"].is_array() && e["border"].size() == 4)
            for (size_t i = 0; i < 4; ++i)
                d->border[i] = std::max(0, static_cast<int>(e["border"][i].get<double>()));
        sprites_[name] = Sprite(std::move(d));
    }
    Log::Info("Sprite atlas {}: {} sprites on {} pages", dir, sprites_.size(), pages.size());
    return true;
}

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
    triedDefault_ = true;
    auto a = std::make_unique<SpriteAtlas>();
    if (!a->Load(dir)) return false;
    std::erase_if(atlases_, [&](const auto& x) { return x->directory() == dir; });
    atlases_.push_back(std::move(a));
    return true;
}

void SpriteLibrary::EnsureDefault() {
    if (triedDefault_) return;
    triedDefault_ = true;
    std::string dir;
    if (const char* env = std::getenv("QM_BUILD_CONTENT_DIR"); env && *env) dir = env;
    if (dir.empty()) dir = defaultContentDir_;
    if (dir.empty()) {
        Log::Warn("No sprite atlas to load: QM_BUILD_CONTENT_DIR is not set");
        return;
    }
    (void)LoadAtlas((std::filesystem::path(dir) / "atlas").string());
}

void SpriteLibrary::Register(const std::string& name, Sprite s) { runtime_[name] = std::move(s); }

bool SpriteLibrary::Has(std::string_view name) {
    EnsureDefault();
    if (runtime_.find(name) != runtime_.end()) return true;
    for (const auto& a : atlases_)
        if (a->Find(name)) return true;
    return false;
}

Sprite SpriteLibrary::Get(std::string_view name) {
    EnsureDefault();
    if (auto it = runtime_.find(name); it != runtime_.end()) return it->second;
    for (auto it = atlases_.rbegin(); it != atlases_.rend(); ++it)
        if (const Sprite* s = (*it)->Find(name)) return *s;
    if (reported_.find(name) == reported_.end()) {
        reported_.emplace(name);
        Log::Warn("Sprite \"{}\" does not exist; drawing a placeholder", name);
    }
    return Sprite::Placeholder();
}

namespace Sprites {
namespace {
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
}  // namespace Sprites

}  // namespace qm
