/*
 * Builds the start-up scene and the main menu scene in code from shared pieces: a camera,
 * canvases, text labels and the holder object of the managers. Both scene builders put the camera
 * and the managers in first, then their own content, and add the save notice last. Canvases are
 * stacked by sorting order, with scene content at the bottom, the save notice at 29000 and the
 * loader's black-out image at 30000. The helpers return the created object, which stays owned by
 * the scene or its parent, so callers can adjust it further.
 */
#include "game/scenes/SceneBuilders.h"

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/core/Data_LoaderController.h"
#include "game/core/EventManager.h"
#include "game/core/InitController.h"
#include "game/core/Manager.h"
#include "game/core/ScenesLoadManager.h"
#include "game/core/ScenesLoader.h"
#include "game/core/TimeManager.h"
#include "game/scenes/GameSetup.h"

namespace qm::game {

GameObject* AddCamera(Scene& s, Color clear, float orthographicSize) {
    GameObject* go = s.CreateObject("Main Camera");
    go->tag = "MainCamera";
    auto* cam = go->AddComponent<Camera>();
    cam->backgroundColor = clear;
    cam->orthographicSize = orthographicSize;
    // Set back along z so that sprites lying at z = 0 are in front of the camera.
    go->transform().localPosition = {0, 0, -10};
    return go;
}

GameObject* AddCanvas(Scene& s, const std::string& name, int order) {
    GameObject* go = s.CreateObject(name);
    go->AddComponent<RectTransform>();
    auto* c = go->AddComponent<Canvas>();
    c->sortingOrder = order;
    return go;
}

GameObject* AddLabel(GameObject* parent, const std::string& name, const std::string& text, int size,
                     Vec2 anchor, Vec2 pos, Vec2 boxSize, Color color) {
    GameObject* go = CreateUIObject(name, parent);
    auto* rt = go->GetComponent<RectTransform>();
    rt->SetAnchor(anchor);
    rt->sizeDelta = boxSize;
    // Set after the anchor, because the offset is measured from it.
    rt->SetAnchoredPosition(pos);
    auto* t = go->AddComponent<Text>(text);
    t->fontSize = size;
    t->color = color;
    t->alignment = TextAnchor::MiddleCenter;
    // Big lettering gets an outline and small print does not: size 40 gives a width of 3, sizes 28
    // and 20 give 0.
    t->outlineWidth = size >= 40 ? 3 : 0;
    t->outlineColor = Color::FromHex("#1b1b24");
    return go;
}

void AddManagersHolder(Scene& s) {
    GameObject* holder = s.CreateObject("[MANAGERS]");
    holder->AddComponent<ManagersHolderSingleton>();
    holder->AddComponent<EventManager>();
    holder->AddComponent<Tolm_ScenesLoader>();

    // Children in dependency order: a manager's Init may use the ones above it.
    GameObject* loader = holder->CreateChild("ScenesLoadManager");
    loader->AddComponent<ScenesLoadManager>();
    GameObject* fadeCanvas = CreateUIObject("FadeCanvas", loader);
    // Must stay above the other canvases, the save notice at 29000 included, so that a fade covers
    // the whole screen.
    fadeCanvas->AddComponent<Canvas>()->sortingOrder = 30000;
    GameObject* fade = CreateUIObject("FadeImage", fadeCanvas);
    fade->GetComponent<RectTransform>()->Stretch();
    fade->AddComponent<UIImage>()->color = Color::FromHex("#101018");

    holder->CreateChild("TimeManager")->AddComponent<TimeManager>();
    AddGameManagers(holder);
}

// Tells the player, on every menu screen, that this run's progress will not be kept.
void AddSaveNotice(Scene& s) {
    // An empty reason means that saving works, and then no canvas is created.
    if (Data_LoaderController::saveBlockedReason.empty()) return;
    GameObject* canvas = AddCanvas(s, "SaveNoticeCanvas", 29000);
    AddLabel(canvas, "SaveNotice",
             "Progress cannot be saved this run: " + Data_LoaderController::saveBlockedReason, 20,
             {0.5f, 1.0f}, {0, -24}, {1240, 40}, Color::FromHex("#ffb347"));
}

void BuildInitScene(Scene& s) {
    AddCamera(s, Color::FromHex("#101018"));
    AddManagersHolder(s);
    GameObject* canvas = AddCanvas(s, "InitCanvas", 0);
    GameObject* title = CreateUIObject("Title", canvas);
    auto* rt = title->GetComponent<RectTransform>();
    rt->SetAnchor({0.5f, 0.6f});
    rt->sizeDelta = {720, 240};
    auto* img = title->AddComponent<UIImage>("screens/title");
    img->preserveAspect = true;
    // The picture is decoration and must not catch taps.
    img->raycastTarget = false;
    AddLabel(canvas, "Loading", "...", 28, {0.5f, 0.25f}, {0, 0}, {400, 60}, Color::FromHex("#c9d3e0"));
    GameObject* init = s.CreateObject("InitController");
    init->AddComponent<InitController>()->logging = true;
    AddSaveNotice(s);
}

void BuildMainScene(Scene& s) {
    GameObject* cam = AddCamera(s, Color::FromHex("#2b3a55"), 15);
    // Replaces the whole position that AddCamera set, so the z of -10 has to be repeated here. The
    // prefetch at the end runs just when a render system exists, is initialised and draws every
    // frame, which spares runs without a picture the decoding.
    cam->transform().localPosition = {0, 9, -10};
    AddManagersHolder(s);
    BuildMainMenu(s);
    AddSaveNotice(s);
    // A battle is the likely next scene: its pages decode in the background while the menu shows.
    if (auto* rs = Engine::Current().FindSystem<RenderSystem>();
        rs && rs->initialised() && rs->drawEveryFrame())
        Sprites::Prefetch("battle");
}

}  // namespace qm::game
