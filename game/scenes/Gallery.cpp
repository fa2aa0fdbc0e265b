// Contact sheets of every sprite, drawn off-screen, so the art can be seen without playing.
#include "game/scenes/Gallery.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/scenes/GameSetup.h"

namespace qm::game {

namespace fs = std::filesystem;

// Sets the size twice, in the engine config and in the render options, so the two must be changed
// together. The null return comes from a failed renderer Init; callers have to test it before use.
std::unique_ptr<Engine> MakeSheetEngine(int width, int height) {
    EngineConfig cfg;
    cfg.virtualClock = true;
    cfg.screenWidth = width;
    cfg.screenHeight = height;
    auto engine = std::make_unique<Engine>(cfg);
    RenderOptions ro;
    ro.width = width;
    ro.height = height;
    ro.headless = true;
    ro.contentDir = Paths::BuildContentDir().string();
    if (!engine->System<RenderSystem>().Init(ro)) return nullptr;
    return engine;
}

namespace {

// One sprite from the atlas index. RenderSheet reads size as world units and pivot as fractions of
// that size, measured from the left and from the top.
struct Entry {
    std::string name;
    Vec2 size;
    Vec2 pivot;
};

// Parses with exceptions turned off, so an absent or broken index gives a value that is not an
// object and ends in the logged error and an empty map. RenderGallery takes the empty map as a
// failure.
std::map<std::string, std::vector<Entry>> ReadGroups() {
    std::map<std::string, std::vector<Entry>> groups;
    fs::path index = Paths::BuildContentDir() / "atlas" / "atlas.json";
    std::ifstream f(index);
    auto j = nlohmann::json::parse(f, nullptr, false);
    if (!j.is_object() || !j.contains("sprites")) {
        Log::Error("gallery: cannot read the atlas index {}", index.string());
        return groups;
    }
    for (auto& [name, s] : j["sprites"].items()) {
        Entry e{name,
                {s["size"][0].get<float>(), s["size"][1].get<float>()},
                {s["pivot"][0].get<float>(), s["pivot"][1].get<float>()}};
        // figures/<figure>/part -> one sheet per figure; others by their top folder
        auto slash = name.find('/');
        // A name without a slash gives npos here, so the whole name becomes its own group.
        // "figures/mage/head" goes to "figures/mage", while "ui/icons/icon_back" goes to "ui".
        std::string top = name.substr(0, slash);
        std::string group = top;
        if (top == "figures" || top == "items") {
            auto second = name.find('/', slash + 1);
            if (second != std::string::npos) group = name.substr(0, second);
        }
        groups[group].push_back(std::move(e));
    }
    for (auto& [g, v] : groups)
        std::sort(v.begin(), v.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return groups;
}

// Draws one sheet in an engine of its own and saves it. World y = 0 is the top edge of the cell
// grid: the header lies above it, from 0 to 0.8, and the rows run downwards into negative y.
bool RenderSheet(const std::string& title, const std::vector<Entry>& entries, const fs::path& file) {
    const bool wide = title.rfind("backgrounds", 0) == 0;
    const int cols = wide ? 2 : 8;
    const float cellW = wide ? 6.0f : 2.2f, cellH = wide ? 3.2f : 2.6f;
    // Rounds up, so a part-filled last row still gets its space: 9 entries in 8 columns make (9 +
    // 7) / 8 = 2 rows. A full sheet of 64 has 8 rows and is 8 * 2.2 * 90 = 1584 pixels wide.
    const int rows = static_cast<int>((entries.size() + cols - 1) / cols);
    const float pxPerUnit = 90;
    const int width = static_cast<int>(cols * cellW * pxPerUnit);
    const float header = 0.8f;
    const int height = static_cast<int>((rows * cellH + header) * pxPerUnit);

    auto sheet = MakeSheetEngine(width, height);
    if (!sheet) return false;
    Engine& engine = *sheet;

    // The builder captures locals by reference. It runs inside this function, and the engine is
    // declared after those locals, so it is destroyed before them.
    engine.RegisterScene("Sheet", [&](Scene& s) {
        GameObject* camGo = s.CreateObject("Camera");
        auto* cam = camGo->AddComponent<Camera>();
        // The orthographic size is half the view's height. The picture's shape comes from the same
        // cell numbers, so the grid fits in width too.
        cam->orthographicSize = (rows * cellH + header) * 0.5f;
        cam->backgroundColor = Color::FromHex("#e9e4da");
        float totalW = cols * cellW, totalH = rows * cellH + header;
        // Centres the view between the header's top at +0.8 and the bottom of the last row at 0.8
        // - totalH.
        camGo->transform().localPosition = {totalW * 0.5f, -totalH * 0.5f + header, -10};

        GameObject* canvas = s.CreateObject("Labels");
        canvas->AddComponent<RectTransform>();
        auto* c = canvas->AddComponent<Canvas>();
        c->scaleMode = Canvas::ScaleMode::ConstantPixelSize;

        auto label = [&](const std::string& text, Vec2 world, int size, Vec2 box) {
            GameObject* go = CreateUIObject("label", canvas);
            auto* rt = go->GetComponent<RectTransform>();
            rt->SetAnchor({0, 0});
            rt->sizeDelta = box;
            // UI world space: pixels from the bottom-left corner
            float px = (world.x) * pxPerUnit;
            // The view's bottom edge is at world y = header - totalH, so this shift turns it into
            // pixel 0.
            float py = (world.y + totalH - header) * pxPerUnit;
            rt->SetAnchoredPosition({px, py});
            auto* t = go->AddComponent<Text>(text);
            t->fontSize = size;
            t->color = Color::FromHex("#1b1b24");
            t->alignment = TextAnchor::MiddleCenter;
            t->wrap = true;
        };
        label(title, {totalW * 0.5f, header * 0.5f}, 34, {static_cast<float>(width), header * pxPerUnit});

        for (size_t i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            int col = static_cast<int>(i % cols), row = static_cast<int>(i / cols);
            // Row centres sit at 45 % of the cell from its top, a little above the middle, which
            // leaves the lower part for the name.
            Vec2 cellCenter{(col + 0.5f) * cellW, -(row + 0.45f) * cellH};
            // Shrinks large sprites and never enlarges small ones. A sprite of 4.4 x 1 in a 2.2 x
            // 2.6 cell gets 1.87 / 4.4 = 0.425. The floor of 0.01 prevents a division by zero for
            // an empty size.
            float fit = std::min({1.0f, (cellW * 0.85f) / std::max(e.size.x, 0.01f),
                                  (cellH * 0.7f) / std::max(e.size.y, 0.01f)});
            GameObject* go = s.CreateObject(e.name);
            auto* sr = go->AddComponent<SpriteRenderer>();
            sr->SetSprite(e.name);
            // Centre the sprite's box in the cell whatever its pivot.
            Vec2 pivotOffset{(e.pivot.x - 0.5f) * e.size.x * fit, (0.5f - e.pivot.y) * e.size.y * fit};
            go->transform().localPosition = {cellCenter.x + pivotOffset.x,
                                             cellCenter.y + 0.15f + pivotOffset.y, 0};
            go->transform().localScale = {fit, fit, 1};
            // With no slash, rfind gives npos and npos + 1 wraps to 0, so the full name is used.
            std::string shortName = e.name.substr(e.name.rfind('/') + 1);
            label(shortName, {cellCenter.x, cellCenter.y - cellH * 0.42f}, 15, {cellW * pxPerUnit, 30});
        }
    });
    engine.LoadSceneNow("Sheet");
    engine.RunFrames(2);
    return engine.System<RenderSystem>().SavePNG(file.string());
}

}  // namespace

int RenderGallery(const std::string& outDir) {
    // The last argument 0 keeps a driver already chosen in the environment. This has to come
    // before the first sheet opens a renderer.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::error_code ec;
    fs::create_directories(outDir, ec);
    auto groups = ReadGroups();
    if (groups.empty()) {
        std::cerr << "gallery: no sprites found (build the content first)\n";
        return 1;
    }
    int failures = 0;
    for (auto& [group, entries] : groups) {
        std::string fileName = group;
        // Turns "figures/mage" into "figures_mage", so the picture lands directly in outDir and
        // not in a subfolder.
        std::replace(fileName.begin(), fileName.end(), '/', '_');
        fs::path file = fs::path(outDir) / (fileName + ".png");
        // Large groups are split so every sheet stays readable.
        const size_t perSheet = 64;
        // A group of 130 gives slices of 64, 64 and 2, saved with the endings _1, _2 and _3. A
        // group of 64 or fewer keeps its plain name. One failed sheet is counted and the rest are
        // still drawn.
        for (size_t start = 0, part = 1; start < entries.size(); start += perSheet, ++part) {
            std::vector<Entry> slice(
                entries.begin() + static_cast<long>(start),
                entries.begin() + static_cast<long>(std::min(entries.size(), start + perSheet)));
            fs::path f = entries.size() > perSheet
                             ? fs::path(outDir) / (fileName + "_" + std::to_string(part) + ".png")
                             : file;
            if (RenderSheet(group, slice, f))
                std::cout << f.string() << "\n";
            else
                ++failures;
        }
    }
    // The pose sheets count towards the same total; the exit code only tells none from some.
    failures += RenderPoseSheets(outDir);
    return failures == 0 ? 0 : 1;
}

}  // namespace qm::game
