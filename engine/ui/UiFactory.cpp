/*
 * Builds small UI subtrees in layers: Element makes the sized and placed object, MakeImage and
 * MakeLabel each put one graphic on it, and MakeButton adds a Button to an image and hangs a label
 * below it. FullScreenImage bypasses Element, since it stretches over its parent instead of taking
 * a size and position.
 */
#include "engine/ui/UiFactory.h"

namespace qm::UI {

GameObject* Element(GameObject* parent, std::string name, Vec2 size, Vec2 pos) {
    GameObject* go = CreateUIObject(std::move(name), parent);
    // Used without a null test, so this relies on CreateUIObject supplying a RectTransform.
    auto* rt = go->GetComponent<RectTransform>();
    rt->sizeDelta = size;
    rt->SetAnchoredPosition(pos);
    return go;
}

UIImage* MakeImage(GameObject* parent, std::string name, std::string_view sprite, Vec2 size, Vec2 pos,
                   Color color) {
    GameObject* go = Element(parent, std::move(name), size, pos);
    auto* img = go->AddComponent<UIImage>();
    if (!sprite.empty()) img->SetSprite(sprite);
    img->color = color;
    return img;
}

Text* MakeLabel(GameObject* parent, std::string name, std::string text, int fontSize, Vec2 size, Vec2 pos,
                TextAnchor align, Color color) {
    GameObject* go = Element(parent, std::move(name), size, pos);
    auto* t = go->AddComponent<Text>(std::move(text));
    t->fontSize = fontSize;
    t->alignment = align;
    t->color = color;
    return t;
}

Button* MakeButton(GameObject* parent, std::string name, std::string_view sprite, Vec2 size, Vec2 pos,
                   std::string text, int fontSize) {
    UIImage* img = MakeImage(parent, std::move(name), sprite, size, pos);
    // The sprite must be set before this test, which MakeImage has done; a sprite without a border
    // leaves the image type as it was.
    if (img->sprite().valid() && img->sprite().hasBorder()) img->type = UIImage::Type::Sliced;
    auto* b = img->gameObject()->AddComponent<Button>();
    b->targetGraphic = img;
    if (!text.empty()) {
        Text* t = MakeLabel(img->gameObject(), "Text", std::move(text), fontSize, size);
        t->GetComponent<RectTransform>()->Stretch();
        t->bestFit = true;
        t->wrap = false;
    }
    return b;
}

UIImage* FullScreenImage(GameObject* parent, std::string name, Color color, bool raycastTarget) {
    GameObject* go = CreateUIObject(std::move(name), parent);
    go->GetComponent<RectTransform>()->Stretch();
    // Orders the image after the siblings present now; one moved to the end later comes after it.
    go->transform().SetAsLastSibling();
    auto* img = go->AddComponent<UIImage>();
    img->color = color;
    img->raycastTarget = raycastTarget;
    return img;
}

}  // namespace qm::UI
