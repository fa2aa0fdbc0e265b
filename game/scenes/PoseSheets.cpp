// Contact sheets of every figure in every pose of its controller, plus the frozen look and a
// rag-doll frame, drawn off-screen like the sprite sheets of the gallery.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>

#include "engine/anim/AnimationLibrary.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/scenes/Gallery.h"
#include "game/scenes/Rigs.h"

namespace qm::game {

namespace fs = std::filesystem;

namespace {

// One picture on the sheet: which state to show, at what time and with which parameters. A cell
// with an empty state leaves the animator where it starts, which is how the frozen and rag-doll
// cells are posed.
struct Cell {
    std::string label;
    std::string controller;  // the figure's own unless set
    std::string state;
    float time = 0.5f;
    std::map<std::string, float> floats;
    std::map<std::string, bool> bools;
    std::map<std::string, int> ints;
    bool frozen = false;
    bool ragdoll = false;
};

// Parameters that keep a state from leaving at once and give blends their full pose.
void StateParameters(const AnimatorController& c, const AnimatorState& st, Cell& cell) {
    if (st.isBlend()) cell.floats[st.blendParameter] = st.blend.back().threshold;
    auto has = [&](const char* p) { return c.FindParameter(p) >= 0; };
    const std::string& n = st.name;
    if ((n == "Run" || n == "Walk" || n == "RunShield") && has("Speed")) cell.floats["Speed"] = 1;
    if (n == "RunShield" && has("hasShield")) cell.bools["hasShield"] = true;
    if (n == "Attack" && has("Attack")) cell.bools["Attack"] = true;
    if (n == "Win" && has("Win")) cell.bools["Win"] = true;
    if (n == "Fire" && has("Fire")) cell.bools["Fire"] = true;
    // The last character is the number: "Charge2" gives '2' - '0' = 2. A state with this prefix
    // therefore has to end in a digit.
    if (n.rfind("Charge", 0) == 0 && has("AnimationType")) cell.ints["AnimationType"] = n.back() - '0';
}

// Lists the cells in drawing order: the states of the figure's own controller, the shop states for
// the mage, then the frozen and rag-doll cells. RenderFigureSheet relies on the last two being
// added for every figure, since its row count divides by a column count taken from this list.
std::vector<Cell> CellsFor(const FigureSpec& spec) {
    std::vector<Cell> cells;
    auto addController = [&](const std::string& name, bool own) {
        auto c = Animations::Controller(name);
        if (!c) return;
        for (const AnimatorState& st : c->states) {
            // A state without a clip, a one-off or a loop longer than 1 keeps this single time.
            std::vector<float> times{0.5f};
            std::shared_ptr<const AnimationClip> clip =
                Animations::Clip(st.isBlend() ? st.blend.back().clip : st.clip);
            // A cycle shows two opposite moments; a one-off its middle.
            if (clip && clip->loop && clip->length <= 1.0f) times = {0.0f, 0.25f};
            for (float t : times) {
                Cell cell;
                cell.controller = own ? std::string() : name;
                cell.state = st.name;
                cell.time = t;
                cell.label = st.name;
                // Only states shown twice need the time in the label, for example "Run 0%" and
                // "Run 25%".
                if (times.size() > 1)
                    cell.label +=
                        std::string(" ").append(std::to_string(static_cast<int>(t * 100))).append("%");
                if (st.isBlend()) cell.label += " (" + st.blendParameter + " 1)";
                StateParameters(*c, st, cell);
                cells.push_back(std::move(cell));
            }
        }
    };
    if (!spec.controller.empty()) addController(spec.controller, true);
    // The shop's mage is the same rig with its own controller.
    if (spec.figure == "mage") {
        auto shop = Animations::Controller("mage_shop");
        if (shop)
            for (const AnimatorState& st : shop->states)
                if (st.name != "Idle") {
                    // No parameters are set here, so the shop states play at the default time of
                    // 0.5 with the controller's own values.
                    Cell cell;
                    cell.controller = "mage_shop";
                    cell.state = st.name;
                    cell.label = "shop " + st.name;
                    cells.push_back(cell);
                }
    }
    Cell frozen;
    frozen.label = "frozen";
    frozen.frozen = true;
    cells.push_back(frozen);
    Cell doll;
    doll.label = "rag doll";
    doll.ragdoll = true;
    cells.push_back(doll);
    return cells;
}

// Parameters go in before Play, and Evaluate(0) then applies the pose without moving time on. Root
// motion is off so that a walking clip cannot carry the figure out of its cell.
void Pose(GameObject* fig, const Cell& cell) {
    auto* a = fig->GetComponent<Animator>();
    if (!a) return;
    a->applyRootMotion = false;
    for (auto& [k, v] : cell.floats) a->SetFloat(k, v);
    for (auto& [k, v] : cell.bools) a->SetBool(k, v);
    for (auto& [k, v] : cell.ints) a->SetInt(k, v);
    if (!cell.state.empty()) a->Play(cell.state, cell.time);
    a->Evaluate(0);
    // Held still from here on: the sheet shows one moment.
    a->SetEnabled(false);
}

// Sizes the sheet from the figure's height, builds a scene in its own engine, poses one instance
// per cell, lets the rag doll fall and saves the picture. False means no engine or no saved file.
bool RenderFigureSheet(const std::string& figure, const fs::path& file) {
    FigureSpec spec = DefaultFigureSpec(figure);
    std::vector<Cell> cells = CellsFor(spec);
    const RigProportions& P = spec.proportions;
    const float figH = P.standingHeight() + (spec.held == HeldItem::Staff ? 0.9f : 0.0f);
    const float cellH = figH * 1.2f + 0.9f;
    // For figH 2.9 a cell is 4.38 high and max(2.755, 3.0) = 3.0 wide; the 0.95 term takes over
    // only for figures taller than about 4.9.
    const float cellW = std::max(figH * 0.95f, 2.4f * figH / 2.9f + 0.6f);
    const int cols = std::min<int>(6, static_cast<int>(cells.size()));
    // Rounds up: 14 cells in 6 columns give (14 + 5) / 6 = 3 rows.
    const int rows = static_cast<int>((cells.size() + cols - 1) / cols);
    const float header = 0.35f * cellH;
    const float totalW = cols * cellW, totalH = rows * cellH + header;
    // Every figure at about the same size on its sheet, whatever its scale in the game.
    const float ppu = std::clamp(90.0f * 2.9f / figH, 60.0f, 150.0f);
    // figH 2.9 gives 90 pixels per unit, so 6 columns of 3.0 become 1620 pixels. The clamp sets in
    // below 1.74 and above 4.35.
    const int width = static_cast<int>(totalW * ppu), height = static_cast<int>(totalH * ppu);

    auto sheet = MakeSheetEngine(width, height);
    if (!sheet) return false;
    Engine& engine = *sheet;

    std::vector<std::unique_ptr<GameObject>> templates;
    std::map<std::string, GameObject*> byController;
    // One template per controller, built on first use. The empty name and the spec's own name
    // resolve to the same key and share one.
    auto templateFor = [&](const std::string& controller) {
        std::string key = controller.empty() ? spec.controller : controller;
        auto it = byController.find(key);
        if (it != byController.end()) return it->second;
        FigureSpec s = spec;
        s.controller = key;
        templates.push_back(BuildFigureTemplate(s));
        return byController[key] = templates.back().get();
    };

    std::vector<GameObject*> figures;
    engine.RegisterScene("Poses", [&](Scene& s) {
        GameObject* camGo = s.CreateObject("Camera");
        auto* cam = camGo->AddComponent<Camera>();
        // The world origin is the sheet's top left corner, with y running down to -totalH; half
        // the height as orthographic size makes the view cover all of it.
        cam->orthographicSize = totalH * 0.5f;
        cam->backgroundColor = Color::FromHex("#e9e4da");
        camGo->transform().localPosition = {totalW * 0.5f, -totalH * 0.5f, -10};

        GameObject* canvas = s.CreateObject("Labels");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>()->scaleMode = Canvas::ScaleMode::ConstantPixelSize;
        auto label = [&](const std::string& text, Vec2 world, int size, Vec2 box, Color color) {
            GameObject* go = CreateUIObject("label", canvas);
            auto* rt = go->GetComponent<RectTransform>();
            rt->SetAnchor({0, 0});
            rt->sizeDelta = box;
            // Anchored at the bottom left in pixels, so world y = -totalH lands on 0 and y = 0 on
            // the top edge.
            rt->SetAnchoredPosition({world.x * ppu, (world.y + totalH) * ppu});
            auto* t = go->AddComponent<Text>(text);
            t->fontSize = size;
            t->color = color;
            t->alignment = TextAnchor::MiddleCenter;
            t->wrap = true;
        };
        const Color ink = Color::FromHex("#1b1b24");
        label(figure + "   (controller " + (spec.controller.empty() ? std::string("none") : spec.controller) +
                  ")",
              {totalW * 0.5f, -header * 0.5f}, 34, {static_cast<float>(width), header * ppu}, ink);

        for (size_t i = 0; i < cells.size(); ++i) {
            const Cell& cell = cells[i];
            const int col = static_cast<int>(i % cols), row = static_cast<int>(i / cols);
            // cellH - figH * 1.2 is 0.9 by construction, so the ground lies 0.675 + 0.25 = 0.925
            // above the cell's lower edge and leaves room for the label.
            const float groundY = -header - (row + 1) * cellH + 0.75f * (cellH - figH * 1.2f) + 0.25f;
            const float cx = (col + 0.5f) * cellW;

            GameObject* ground = s.CreateObject("Ground");
            ground->layer = Layers::Ground;
            ground->transform().localPosition = {cx, groundY, 0};
            auto* box = ground->AddComponent<BoxCollider2D>();
            box->SetSize({cellW, 0.4f});
            // Half the thickness down, so the top of the box is the ground line; boxes as wide as
            // their cells join into one floor per row.
            box->SetOffset({0, -0.2f});
            auto* line = ground->AddComponent<LineRenderer>();
            line->useWorldSpace = false;
            line->positions = {{-cellW * 0.42f, 0, 0}, {cellW * 0.42f, 0, 0}};
            line->SetWidth(0.035f * figH / 2.9f);
            line->SetColor(Color::FromHex("#b3a88f"));
            line->sortingLayerName = "Background";

            GameObject* fig = Instantiate(*templateFor(cell.controller), nullptr);
            fig->transform().localPosition = {cx, groundY, 0};
            figures.push_back(fig);
            const float labelY = groundY - 0.12f * cellH;
            label(cell.label, {cx, labelY}, 17, {cellW * ppu, 0.1f * cellH * ppu}, ink);
        }
    });
    // Runs the builder now, so figures is filled, in the order of cells, before the next loop
    // indexes it.
    engine.LoadSceneNow("Poses");

    for (size_t i = 0; i < cells.size(); ++i) {
        GameObject* fig = figures[i];
        const Cell& cell = cells[i];
        Cell pose = cell;
        if (cell.frozen || cell.ragdoll) {
            pose = Cell{};
            pose.time = 0.3f;
        }
        Pose(fig, pose);
        auto* rig = fig->GetComponent<FigureRig>();
        if (!rig) continue;
        if (cell.frozen) rig->SetFrozenLook(true);
    }
    // One step so the kinematic parts stand where the poses put them before any turns limp.
    engine.RunFrames(2);
    for (size_t i = 0; i < cells.size(); ++i) {
        if (!cells[i].ragdoll) continue;
        auto* rig = figures[i]->GetComponent<FigureRig>();
        if (!rig) continue;
        // Bodies must be dynamic before the push, as a kinematic body ignores forces.
        rig->MakeRagdoll();
        // A blow from the front, so it falls away from its neighbours.
        if (GameObject* head = rig->Head())
            if (auto* rb = head->GetComponent<Rigidbody2D>())
                rb->AddForce(Vec2{2.5f, 0.5f} * (P.standingHeight() / 2.44f), ForceMode2D::Impulse);
    }
    // Time for the doll to fall and settle; the other figures stay put, being kinematic with their
    // animators off.
    engine.RunSeconds(2.5f);
    return engine.System<RenderSystem>().SavePNG(file.string());
}

}  // namespace

int RenderPoseSheets(const std::string& outDir) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::error_code ec;
    // The error code overload does not throw; a missing folder shows up as a failed save below.
    fs::create_directories(outDir, ec);
    // Returns the number of failed sheets, 0 when all were written; one failure does not stop the
    // rest.
    int failures = 0;
    for (const std::string& figure : FigureNames()) {
        fs::path file = fs::path(outDir) / ("poses_" + figure + ".png");
        if (RenderFigureSheet(figure, file)) {
            std::cout << file.string() << "\n";
        } else {
            Log::Error("pose sheet of {} could not be written to {}", figure, file.string());
            ++failures;
        }
    }
    return failures;
}

}  // namespace qm::game
