/*
 * Turns a tree of SVG drawings into packed PNG pages and one JSON index. A build first compares
 * the index on disk with the drawings and stops if nothing changed; otherwise it takes each image
 * from the raster cache or draws it, packs the images group by group, and writes the pages before
 * the index. An SVG's path below the art folder gives the sprite's name, and from that follow its
 * page group, cache file and index key. Failures on single drawings are collected in the report
 * while the rest go on.
 */
#include "tools/lib/Atlas.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

#include "tools/lib/Image.h"
#include "tools/lib/Packer.h"
#include "tools/lib/SvgRaster.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace qm::tools {
namespace {

// The count runs from the file clock's own epoch, so it serves for comparing files, not as a
// calendar time. A time that cannot be read comes back as 0.
int64_t MTimeOf(const fs::path& p) {
    std::error_code ec;
    auto t = fs::last_write_time(p, ec);
    if (ec) return 0;
    return static_cast<int64_t>(t.time_since_epoch().count());
}

// Parsing runs with exceptions off, so damaged text yields a discarded value rather than a throw.
// out is overwritten even then, so BuildAtlas reads into a temporary and keeps its empty cache
// object on failure.
bool ReadJson(const fs::path& p, json& out) {
    std::ifstream f(p);
    if (!f) return false;
    out = json::parse(f, nullptr, false);
    return !out.is_discarded();
}

// Write beside the target and rename, so a crash never leaves half an index behind.
bool WriteTextAtomically(const fs::path& p, const std::string& text) {
    const fs::path tmp = p.string() + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        f << text;
        // A full disk may show up only at the flush; checking it here keeps a short file from
        // replacing the good one. The block then closes the stream before the rename.
        if (!f.flush()) return false;
    }
    std::error_code ec;
    fs::rename(tmp, p, ec);
    return !ec;
}

// Flattens the name so the cache needs no subfolders: figures/mage/head becomes
// figures~mage~head.png.
std::string CacheFileName(const std::string& name) {
    std::string s = name;
    std::replace(s.begin(), s.end(), '/', '~');
    return s + ".png";
}

// One drawing on its way from raster or cache to a page. file is the path used in messages, and
// appliedScale the pixels per SVG unit really drawn, which can differ from the requested scale.
struct Sprite {
    std::string name;
    std::string file;
    SvgInfo info;
    double appliedScale = 1;
    Image image;
};

}  // namespace

std::string SpriteNameFor(const std::string& relativePath) {
    std::string s = relativePath;
    std::replace(s.begin(), s.end(), '\\', '/');
    if (s.size() >= 4 && s.compare(s.size() - 4, 4, ".svg") == 0) s.resize(s.size() - 4);
    return s;
}

// Decides by the first path segment alone: backgrounds/forest gives background:forest,
// effects/spark gives battle, icons/sword gives ui. A name without a slash is its own first
// segment.
std::string AtlasGroupFor(const std::string& spriteName) {
    const auto slash = spriteName.find('/');
    const std::string top = spriteName.substr(0, slash);
    if (top == "backgrounds")
        return "background:" + spriteName.substr(slash == std::string::npos ? 0 : slash + 1);
    if (top == "figures" || top == "effects") return "battle";
    return "ui";
}

std::vector<std::string> ListSvgs(const std::string& artDir) {
    std::vector<std::string> out;
    std::error_code ec;
    if (!fs::is_directory(artDir, ec)) return out;
    for (auto it = fs::recursive_directory_iterator(artDir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file() && it->path().extension() == ".svg")
            out.push_back(fs::relative(it->path(), artDir).generic_string());
    }
    // Directory order is unspecified; sorting gives the packer the same input order on each run.
    std::sort(out.begin(), out.end());
    return out;
}

// Types are tested before values are read, so a damaged or foreign index leads to a rebuild rather
// than a json exception.
bool AtlasUpToDate(const AtlasOptions& opt) {
    const fs::path index = fs::path(opt.outDir) / "atlas.json";
    json j;
    if (!ReadJson(index, j) || !j.contains("meta") || !j["meta"].is_object() || !j.contains("sprites") ||
        !j["sprites"].is_object())
        return false;
    const json& meta = j["meta"];
    if (!meta.contains("scale") || !meta["scale"].is_number() || !meta.contains("groups")) return false;
    if (std::abs(meta["scale"].get<double>() - opt.scale) > 1e-9) return false;
    if (!meta.contains("pages") || !meta["pages"].is_array()) return false;
    for (const auto& page : meta["pages"])
        if (!page.is_string() || !fs::exists(fs::path(opt.outDir) / page.get<std::string>())) return false;
    const int64_t built = MTimeOf(index);
    const auto svgs = ListSvgs(opt.artDir);
    // Equal counts plus the name lookup below mean the two sets match. A drawing that failed last
    // time is absent from the index, so the counts differ and the next run tries again.
    if (svgs.size() != j["sprites"].size()) return false;  // a file was added or removed
    for (const auto& rel : svgs) {
        if (!j["sprites"].contains(SpriteNameFor(rel))) return false;
        if (MTimeOf(fs::path(opt.artDir) / rel) > built) return false;
    }
    return true;
}

AtlasReport BuildAtlas(const AtlasOptions& opt) {
    AtlasReport rep;
    if (!opt.force && AtlasUpToDate(opt)) {
        rep.ok = true;
        rep.skipped = true;
        return rep;
    }
    std::error_code ec;
    fs::create_directories(opt.outDir, ec);
    if (ec) {
        rep.problems.push_back(fmt::format("{}: cannot create output folder: {}", opt.outDir, ec.message()));
        return rep;
    }
    json cache = json::object();
    const fs::path cacheIndex = opt.cacheDir.empty() ? fs::path() : fs::path(opt.cacheDir) / "cache.json";
    if (!opt.cacheDir.empty()) {
        fs::create_directories(opt.cacheDir, ec);
        json c;
        if (ReadJson(cacheIndex, c) && c.is_object()) cache = c;
    }

    // The largest side a drawing may have and still fit with padding on both edges: 4096 - 2 * 2 =
    // 4092 by default.
    const int maxSprite = opt.maxPage - 2 * opt.padding;
    std::vector<Sprite> sprites;
    std::set<std::string> names;
    for (const auto& rel : ListSvgs(opt.artDir)) {
        Sprite s;
        s.file = rel;
        s.name = SpriteNameFor(rel);
        // names takes in a drawing even if it fails to draw later, because the cleanup at the end
        // deletes the cache entries of names not in it.
        if (!names.insert(s.name).second) continue;
        const fs::path src = fs::path(opt.artDir) / rel;
        const int64_t mtime = MTimeOf(src);
        bool fromCache = false;
        if (!opt.cacheDir.empty() && cache.contains(s.name)) {
            const json& e = cache[s.name];
            // The time must be equal, not merely older, so putting back an earlier copy of a
            // drawing also redraws it.
            if (e.value("mtime", int64_t{-1}) == mtime &&
                std::abs(e.value("scale", -1.0) - opt.scale) < 1e-9) {
                s.image = LoadPng((fs::path(opt.cacheDir) / CacheFileName(s.name)).string());
                if (!s.image.Empty()) {
                    s.info.width = e.value("w", 0.0);
                    s.info.height = e.value("h", 0.0);
                    s.info.pivot = {e["pivot"][0].get<double>(), e["pivot"][1].get<double>()};
                    if (e.contains("border"))
                        s.info.border =
                            std::array<double, 4>{e["border"][0].get<double>(), e["border"][1].get<double>(),
                                                  e["border"][2].get<double>(), e["border"][3].get<double>()};
                    s.appliedScale = e.value("applied", opt.scale);
                    fromCache = true;
                }
            }
        }
        if (!fromCache) {
            RasterResult r = RasteriseSvg(src.string(), opt.scale, maxSprite);
            if (!r.ok) {
                rep.problems.push_back(fmt::format("{}: {}", rel, r.error));
                continue;
            }
            if (!r.error.empty()) rep.warnings.push_back(fmt::format("{}: {}", rel, r.error));
            // The expected scale is the requested one times the drawing's own resolution; less
            // than that means it was shrunk to fit. With scale 1 and resolution 2, anything below
            // 2 warns.
            if (r.appliedScale < opt.scale * r.info.resolution - 1e-9)
                rep.warnings.push_back(fmt::format(
                    "{}: larger than an atlas page, drawn at {:.3f} px per unit", rel, r.appliedScale));
            s.info = r.info;
            s.image = std::move(r.image);
            s.appliedScale = r.appliedScale;
            ++rep.rasterised;
            if (!opt.cacheDir.empty() &&
                SavePng(s.image, (fs::path(opt.cacheDir) / CacheFileName(s.name)).string())) {
                json e = {{"mtime", mtime},     {"scale", opt.scale},        {"w", s.info.width},
                          {"h", s.info.height}, {"applied", s.appliedScale}, {"pivot", s.info.pivot}};
                if (s.info.border) e["border"] = *s.info.border;
                cache[s.name] = e;
            }
        }
        sprites.push_back(std::move(s));
    }

    // One set of pages per use, so a scene decodes only what it shows.
    std::map<std::string, std::vector<size_t>> groups;
    // Holds indices, since sprites owns the images. The map is ordered by group name, which fixes
    // the page order: backgrounds, then battle, then ui.
    for (size_t i = 0; i < sprites.size(); ++i) groups[AtlasGroupFor(sprites[i].name)].push_back(i);
    std::vector<Image> pages;
    std::vector<std::string> pageGroups;
    json jsprites = json::object();
    for (const auto& [group, members] : groups) {
        std::vector<PackSize> sizes;
        sizes.reserve(members.size());
        for (size_t i : members)
            sizes.push_back(
                {sprites[i].image.width + 2 * opt.padding, sprites[i].image.height + 2 * opt.padding});
        const PackResult packed = PackRects(sizes, opt.maxPage, opt.maxPage);
        // The packer's page numbers start again for each group, and first shifts them to atlas
        // numbers: with 3 pages already there, the group's page 1 becomes page 4. It has to be
        // taken before the new pages are added.
        const size_t first = pages.size();
        for (const auto& p : packed.pages) {
            pages.emplace_back(p.width, p.height);
            pageGroups.push_back(group);
        }
        for (size_t k = 0; k < members.size(); ++k) {
            const Sprite& s = sprites[members[k]];
            const PackPlacement& pl = packed.placements[k];
            if (pl.page < 0) {
                rep.problems.push_back(fmt::format("{}: could not be placed on an atlas page", s.file));
                continue;
            }
            const size_t page = first + static_cast<size_t>(pl.page);
            // Steps inside the padding, so x and y in the index point at the image itself and the
            // extruded edge lies around it.
            const int x = pl.x + opt.padding, y = pl.y + opt.padding;
            BlitExtruded(pages[page], s.image, x, y, opt.padding);
            json e = {{"page", page},
                      {"x", x},
                      {"y", y},
                      {"w", s.image.width},
                      {"h", s.image.height},
                      {"pivot", {s.info.pivot[0], s.info.pivot[1]}},
                      {"size", {s.info.width / 100.0, s.info.height / 100.0}}};
            const auto b = s.info.border.value_or(std::array<double, 4>{0, 0, 0, 0});
            e["border"] = {std::lround(b[0] * s.appliedScale), std::lround(b[1] * s.appliedScale),
                           std::lround(b[2] * s.appliedScale), std::lround(b[3] * s.appliedScale)};
            // Written only for sprites drawn at another scale than the requested one; the others
            // go by the ppu in meta.
            if (std::abs(s.appliedScale - opt.scale) > 1e-9) e["ppu"] = s.appliedScale * 100.0;
            jsprites[s.name] = e;
        }
    }

    json pageNames = json::array();
    bool ok = true;
    for (size_t p = 0; p < pages.size(); ++p) {
        const std::string file = fmt::format("atlas_{}.png", p);
        pageNames.push_back(file);
        const fs::path tmp = fs::path(opt.outDir) / (file + ".tmp.png");
        if (!SavePng(pages[p], tmp.string())) {
            rep.problems.push_back(fmt::format("{}: cannot write page", file));
            ok = false;
            continue;
        }
        fs::rename(tmp, fs::path(opt.outDir) / file, ec);
    }
    // Pages left from a bigger earlier build would only confuse a reader of the folder.
    for (size_t p = pages.size();; ++p) {
        const fs::path stale = fs::path(opt.outDir) / fmt::format("atlas_{}.png", p);
        // Pages are numbered without gaps, so the first missing file ends the search: after 3 new
        // pages over 5 old ones, atlas_3 and atlas_4 go and atlas_5 stops it.
        if (!fs::exists(stale)) break;
        fs::remove(stale, ec);
    }

    json index = {
        {"meta",
         {{"scale", opt.scale}, {"ppu", 100.0 * opt.scale}, {"pages", pageNames}, {"groups", pageGroups}}},
        {"sprites", jsprites}};
    // Comes after the pages: an index newer than the drawings lets the next run skip the build, so
    // it must not appear while pages are still to be written.
    if (!WriteTextAtomically(fs::path(opt.outDir) / "atlas.json", index.dump())) {
        rep.problems.push_back(fmt::format("{}/atlas.json: cannot write index", opt.outDir));
        ok = false;
    }
    if (!opt.cacheDir.empty()) {
        // Forget SVGs that no longer exist.
        for (auto it = cache.begin(); it != cache.end();) {
            if (!names.count(it.key())) {
                fs::remove(fs::path(opt.cacheDir) / CacheFileName(it.key()), ec);
                it = cache.erase(it);
            } else {
                ++it;
            }
        }
        (void)WriteTextAtomically(cacheIndex, cache.dump());
    }
    rep.sprites = static_cast<int>(jsprites.size());
    rep.pages = static_cast<int>(pages.size());
    // Drawings that failed to draw or fit are listed in problems but leave ok true; a page or
    // index that cannot be written clears it.
    rep.ok = ok;
    return rep;
}

}  // namespace qm::tools
