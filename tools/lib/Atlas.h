#pragma once
// Builds the sprite atlas: every SVG under the art folder rasterised, packed onto
// pages and described by one JSON index (format in tools/README.md).
#include <string>
#include <vector>

namespace qm::tools {

struct AtlasOptions {
    std::string artDir;    // content/art
    std::string outDir;    // receives atlas.json and atlas_N.png
    std::string cacheDir;  // per-SVG raster cache; empty = no cache
    double scale = 1.0;    // QM_ATLAS_SCALE: pixels per SVG unit
    int maxPage = 4096;
    int padding = 2;     // pixels around each sprite, filled by edge extrusion
    bool force = false;  // rebuild even when the index is newer than every SVG
};

struct AtlasReport {
    bool ok = false;
    bool skipped = false;  // nothing changed since the last build
    int sprites = 0;
    int pages = 0;
    int rasterised = 0;                 // SVGs drawn this run (the rest came from the cache)
    std::vector<std::string> problems;  // "file: message": files that could not be used
    std::vector<std::string> warnings;  // "file: message": used, but something was off
};

/// Sprite name of an SVG path relative to the art folder: "figures/mage/head.svg" -> "figures/mage/head".
std::string SpriteNameFor(const std::string& relativePath);

/// The page set a sprite goes on: "battle" (figures and effects), "background:NAME" (each
/// background alone, since a scene shows one) or "ui" (everything else).
std::string AtlasGroupFor(const std::string& spriteName);

/// Every SVG under artDir, relative paths with '/' separators, sorted.
std::vector<std::string> ListSvgs(const std::string& artDir);

/// True when the index in outDir exists, was built at `scale`, lists exactly the current SVGs
/// and is newer than all of them.
bool AtlasUpToDate(const AtlasOptions& opt);

/// Rasterises, packs and writes the atlas. Never throws; problems are listed in the report.
AtlasReport BuildAtlas(const AtlasOptions& opt);

}  // namespace qm::tools
