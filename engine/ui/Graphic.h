#pragma once
// Graphics: what a canvas draws. Every graphic fills its object's RectTransform.
#include "engine/render/ScreenDraw.h"
#include "engine/render/Sprite.h"
#include "engine/render/Text.h"
#include "engine/ui/RectTransform.h"

#include <string>

namespace qm {

class DrawList;
struct UiWalkState;

/// Where a graphic lands on the screen this frame.
struct UiPlacement {
    /// Axis-aligned, unflipped: `rect` is the screen rectangle. Otherwise the draw list carries
    /// `toScreen` and `rect` is in local pixels (y down).
    bool axisAligned = true;
    Rect rect;
    Affine2 toScreen;
    /// Screen pixels per canvas unit (font sizes, borders, effect distances).
    float scale = 1;
    /// Canvas units per sprite world unit (Canvas::referencePixelsPerUnit).
    float referencePixelsPerUnit = 100;
};

class Graphic : public Component {
public:
    Color color = Color::White();
    /// Catches the pointer (and blocks what lies below it).
    bool raycastTarget = true;

    /// Colour multiplier set by the widget that drives this graphic (pressed and disabled looks).
    Color tint = Color::White();
    /// Alpha multiplier set by toggles for their check mark.
    float crossFadeAlpha = 1;

    RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }
    /// Gives the object a RectTransform when it has none.
    void Awake() override;
    /// The colour drawn: color x tint, alpha x crossFadeAlpha.
    Color DrawColor(float groupAlpha) const;

    /// Appends this graphic's draw commands. `p` is where it lands; `alpha` the group fade.
    virtual void Populate(DrawList& dl, const UiPlacement& p, Color c) = 0;
    /// Preferred size in canvas units for layout groups (negative: none).
    virtual Vec2 PreferredSize() const { return {-1, -1}; }
    /// True when the screen point hits this graphic (its rectangle by default).
    virtual bool Raycast(Vec2 screen);

    /// Draws this graphic with its effects (Outline, Shadow) — called by the canvas.
    void DrawWithEffects(DrawList& dl, const UiWalkState& st);
    static UiPlacement Place(RectTransform& rt, float referencePixelsPerUnit = 100);
};

/// A sprite (or a plain colour when the sprite is empty). Named UIImage because qm::Image is
/// the render layer's picture of pixels.
class UIImage : public Graphic {
public:
    QM_COMPONENT(UIImage)
    enum class Type { Simple, Sliced, Filled };

    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    /// See FillMethod in engine/render/ScreenDraw.h for the origins.
    int fillOrigin = 0;
    float fillAmount = 1;
    bool fillClockwise = true;
    bool fillCenter = true;
    bool preserveAspect = false;
    /// Border size divider of sliced images (2 = borders half as thick).
    float pixelsPerUnitMultiplier = 1;
    BlendMode blend = BlendMode::Normal;

    UIImage() = default;
    explicit UIImage(std::string_view spriteName) { SetSprite(spriteName); }

    /// Looks the sprite up by name (the placeholder, logged once, when missing).
    void SetSprite(std::string_view name);
    void SetSprite(Sprite s) { sprite_ = std::move(s); }
    const Sprite& sprite() const { return sprite_; }
    /// Shown instead of the sprite while set (sprite-swap buttons).
    Sprite overrideSprite;
    const Sprite& activeSprite() const { return overrideSprite.valid() ? overrideSprite : sprite_; }

    /// Sizes the rectangle to the sprite's native size.
    void SetNativeSize();
    void SetFillAmount(float v) { fillAmount = Clamp01(v); }

    void Populate(DrawList& dl, const UiPlacement& p, Color c) override;
    Vec2 PreferredSize() const override;

private:
    Sprite sprite_;
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class Text : public Graphic {
public:
    QM_COMPONENT(Text)
    Text() { raycastTarget = false; }
    explicit Text(std::string s) : Text() { text = std::move(s); }

    std::string text;
    /// Empty: the default font. Localisation swaps it per language.
    Font font;
    /// In canvas units.
    int fontSize = 24;
    TextAnchor alignment = TextAnchor::UpperLeft;
    /// Break lines at the rectangle's width.
    bool wrap = true;
    bool bestFit = false;
    int bestFitMinSize = 10;
    float lineSpacing = 1;
    /// Outline drawn by the text renderer; width in canvas units, 0 = none.
    Color outlineColor = Color::Black();
    float outlineWidth = 0;

    void SetText(std::string s) { text = std::move(s); }
    void SetFont(const std::string& path) { font = Font::Load(path); }

    TextStyle Style(float scale) const;
    void Populate(DrawList& dl, const UiPlacement& p, Color c) override;
    Vec2 PreferredSize() const override;
};

/// Draws its graphic's shape four more times, shifted by ±effectDistance, under it.
class Outline : public Component {
public:
    QM_COMPONENT(Outline)
    Color effectColor{0, 0, 0, 0.5f};
    /// Canvas units; x right, y up.
    Vec2 effectDistance{1, -1};
    bool useGraphicAlpha = true;
};

/// One shifted copy under the graphic (drop shadow).
class Shadow : public Component {
public:
    QM_COMPONENT(Shadow)
    Color effectColor{0, 0, 0, 0.5f};
    Vec2 effectDistance{1, -1};
    bool useGraphicAlpha = true;
};

/// Clips its children to its rectangle; its own image is drawn when showMaskGraphic.
class Mask : public Component {
public:
    QM_COMPONENT(Mask)
    bool showMaskGraphic = true;
};

/// Clips its children to its rectangle (no graphic needed).
class RectMask2D : public Component {
public:
    QM_COMPONENT(RectMask2D)
};

}  // namespace qm
