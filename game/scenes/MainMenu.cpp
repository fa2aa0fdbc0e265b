#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "game/core/ScenesLoadManager.h"
#include "game/scenes/SceneBuilders.h"
#include "game/scenes/SkillTemplates.h"

namespace qm::game {

GameObject* AddBackground(Scene& s, const std::string& sprite, float width) {
    GameObject* bg = s.CreateObject("Background");
    auto* sr = bg->AddComponent<SpriteRenderer>();
    sr->SetSprite(sprite);
    sr->sortingLayerName = "Background";
    // The art is 24 x 10 units with its ground line at 80 % of the height.
    float k = width / 24.0f;
    bg->transform().localScale = {k, k, 1};
    bg->transform().localPosition = {0, 3.0f * k, 0};
    return bg;
}

void BuildMainMenu(Scene& s) {
    AddBackground(s, "backgrounds/bg_1", 72);
    GameObject* canvas = AddCanvas(s, "MenuCanvas", 0);
    GameObject* title = CreateUIObject("Title", canvas);
    auto* rt = title->GetComponent<RectTransform>();
    rt->SetAnchor({0.5f, 0.7f});
    rt->sizeDelta = {760, 250};
    auto* img = title->AddComponent<UIImage>("screens/title");
    img->preserveAspect = true;
    img->raycastTarget = false;

    Button* play = UI::MakeButton(canvas, "PlayButton", "ui/button_green", {300, 110}, {0, -60}, "Play", 44);
    play->onClick.AddListener([] { ScenesLoadManager::LoadScene("GameScene", true); });
    Button* test = UI::MakeButton(canvas, "TestButton", "ui/button", {200, 70}, {0, -190}, "Test", 26);
    test->onClick.AddListener([] { ScenesLoadManager::LoadScene("TestScene", true); });
    BuildSkillSlots(canvas, {0, 90});
}

}  // namespace qm::game
