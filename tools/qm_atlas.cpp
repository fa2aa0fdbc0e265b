// qm_atlas: content/art/**/*.svg -> atlas pages + atlas.json.
#include <fmt/format.h>

#include <CLI/CLI.hpp>

#include "tools/lib/Atlas.h"

// Option values land directly in opt, BuildAtlas does the work, and its report becomes console
// text and the exit code. Messages go to stderr, the closing status line to stdout.
int main(int argc, char** argv) {
    CLI::App app{"Rasterise the game's SVG art and pack it into texture atlas pages"};
    qm::tools::AtlasOptions opt;
    app.add_option("--art", opt.artDir, "folder of SVG files (searched recursively)")->required();
    app.add_option("--out", opt.outDir, "output folder for atlas.json and atlas_N.png")->required();
    app.add_option("--cache", opt.cacheDir, "folder for the per-file raster cache");
    // A given scale of 0 or 9 fails at parsing; without the option, the default from AtlasOptions
    // stands.
    app.add_option("--scale", opt.scale, "pixels per SVG unit (QM_ATLAS_SCALE)")->check(CLI::Range(0.1, 8.0));
    app.add_option("--max-page", opt.maxPage, "largest page side in pixels")->check(CLI::Range(64, 16384));
    app.add_flag("--force", opt.force, "rebuild even when nothing changed");
    // Returns from main itself on --help or a bad option, so BuildAtlas never runs without --art
    // and --out.
    CLI11_PARSE(app, argc, argv);

    const auto rep = qm::tools::BuildAtlas(opt);
    for (const auto& w : rep.warnings) fmt::print(stderr, "qm_atlas: warning: {}\n", w);
    for (const auto& p : rep.problems) fmt::print(stderr, "qm_atlas: error: {}\n", p);
    if (rep.skipped) {
        fmt::print("qm_atlas: up to date\n");
        return 0;
    }
    fmt::print("qm_atlas: {} sprites on {} page(s), {} drawn, rest from cache\n", rep.sprites, rep.pages,
               rep.rasterised);
    // Warnings leave the exit code at 0, but a single listed problem makes it 1 even when ok is
    // true.
    return rep.ok && rep.problems.empty() ? 0 : 1;
}
