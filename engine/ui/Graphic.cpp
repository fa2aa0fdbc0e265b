/*
 * Turns UI components into draw-list commands. DrawWithEffects draws one graphic: it resolves the
 * colour, gets the placement from Place, then runs the subclass's Populate for each effect copy
 * and last for the graphic itself. Place yields either a plain screen rectangle or local pixels
 * under a pushed transform; Populate can treat both alike because pixel sizes are multiplied by
 * the placement's scale. UIImage and Text supply Populate, and their PreferredSize feeds the
 * layout groups.
 */
#include "engine/ui/Graphic.h"

#include <cmath>

#include "engine/ui/Canvas.h"

namespace qm {

// ------------------------------------------------------------------ Graphic

void Graphic::Awake() {
    if (!GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
}

Color Graphic::DrawColor(float groupAlpha) const {
    Color c = color * tint;
    // The fades multiply: an alpha of 0.8 after tinting, a crossFadeAlpha of 0.5 and a group alpha
    // of 0.5 give 0.2.
    c.a *= crossFadeAlpha * groupAlpha;
    return c;
}

bool Graphic::Raycast(Vec2 screen) {
    auto* rt = rectTransform();
    return rt && rt->ContainsScreenPoint(screen);
}

// Reads the Transform's matrix as it stands, without SyncChain, so the rectangle and its parents
// must already be placed.
UiPlacement Graphic::Place(RectTransform& rt, float refPPU) {
    UiPlacement p;
    p.referencePixelsPerUnit = refPPU;
    Affine2 m = rt.transform().WorldMatrix();
    Rect r = rt.rect();
    float screenH = static_cast<float>(Engine::Current().screenHeight());
    constexpr float eps = 1e-5f;
    // Without rotation, skew or mirroring, two opposite corners describe the whole screen
    // rectangle.
    if (std::fabs(m.b) < eps && std::fabs(m.c) < eps && m.a > 0 && m.d > 0) {
        Vec2 lo = m.Apply({r.x, r.y});
        Vec2 hi = m.Apply({r.x + r.w, r.y + r.h});
        p.axisAligned = true;
        // World y runs up and screen y down, so the upper corner gives the top: on a 1080 pixel
        // high screen, world y 100 to 300 becomes top 780, height 200.
        p.rect = {lo.x, screenH - hi.y, hi.x - lo.x, hi.y - lo.y};
        p.scale = m.d;
        return p;
    }
    // Rotated, mirrored or skewed: draw in local pixels (y down) through a transform.
    Affine2 toScreen{1, 0, 0, -1, 0, screenH};
    Affine2 flip{1, 0, 0, -1, 0, 0};
    p.axisAligned = false;
    // Applied right to left: flip turns y-down local pixels back into y-up units, m takes them to
    // the world, toScreen takes them to the screen.
    p.toScreen = toScreen * m * flip;
    p.rect = {r.x, -(r.y + r.h), r.w, r.h};
    p.scale = 1;
    return p;
}

void Graphic::DrawWithEffects(DrawList& dl, const UiWalkState& st) {
    auto* rt = rectTransform();
    if (!rt) return;
    Color c = DrawColor(st.alpha);
    // A graphic faded to nothing also drops its effects, even those with useGraphicAlpha off.
    if (c.a <= 0.001f) return;
    UiPlacement p = Place(*rt, st.referencePixelsPerUnit);
    if (p.rect.w <= 0 && p.rect.h <= 0) return;
    // The effect copies and the graphic share this transform, so an early return added further
    // down must not skip the matching PopTransform.
    if (!p.axisAligned) dl.PushTransform(p.toScreen);

    auto shifted = [&](Vec2 d, Color ec, bool useAlpha) {
        if (useAlpha) ec.a *= c.a;
        UiPlacement q = p;
        // Effect distances are canvas units with y up; local pixels already carry the scale.
        float k = p.axisAligned ? p.scale : 1.0f;
        // With scale 2, a distance of {1, -1} moves the copy 2 pixels right and 2 down.
        q.rect.x += d.x * k;
        q.rect.y -= d.y * k;
        Populate(dl, q, ec);
    };
    // Effects are drawn in component order and before the graphic, which therefore covers them.
    // Several enabled effects on one object all draw.
    for (auto& comp : gameObject()->components()) {
        if (auto* sh = ComponentCast<Shadow>(comp.get()); sh && sh->enabled())
            shifted(sh->effectDistance, sh->effectColor, sh->useGraphicAlpha);
        if (auto* o = ComponentCast<Outline>(comp.get()); o && o->enabled()) {
            Vec2 d = o->effectDistance;
            shifted({d.x, d.y}, o->effectColor, o->useGraphicAlpha);
            shifted({d.x, -d.y}, o->effectColor, o->useGraphicAlpha);
            shifted({-d.x, d.y}, o->effectColor, o->useGraphicAlpha);
            shifted({-d.x, -d.y}, o->effectColor, o->useGraphicAlpha);
        }
    }
    Populate(dl, p, c);
    if (!p.axisAligned) dl.PopTransform();
}

// ------------------------------------------------------------------ UIImage

void UIImage::SetSprite(std::string_view name) {
    if (name.empty()) {
        sprite_ = Sprite();
        return;
    }
    sprite_ = Sprites::Get(name);
}

Vec2 UIImage::PreferredSize() const {
    const Sprite& s = activeSprite();
    // A missing sprite reports 0 rather than the negative "none" of the base class.
    if (!s.valid()) return {0, 0};
    // A sprite 0.64 world units wide prefers 64 canvas units.
    return s.size() * 100.0f;
}

void UIImage::SetNativeSize() {
    auto* rt = rectTransform();
    if (!rt || !activeSprite().valid()) return;
    float ppu = 100;
    if (auto* c = GetComponentInParent<Canvas>()) ppu = c->referencePixelsPerUnit;
    rt->SetSize(activeSprite().size() * ppu);
}

void UIImage::Populate(DrawList& dl, const UiPlacement& p, Color c) {
    const Sprite& s = activeSprite();
    Rect r = p.rect;
    // The size checks keep both divisions below away from zero. Sliced images are left out and
    // fill the whole rectangle.
    if (preserveAspect && s.valid() && type != Type::Sliced && s.size().x > 0 && s.size().y > 0 && r.w > 0 &&
        r.h > 0) {
        float want = s.size().x / s.size().y;
        float have = r.w / r.h;
        Vec2 pivot{0.5f, 0.5f};
        if (auto* rt = rectTransform()) pivot = rt->pivot;
        // The rectangle is too wide for the sprite: a square sprite in 200 x 100 gets width 100,
        // and a centred pivot moves it 50 to the right.
        if (have > want) {
            float w = r.h * want;
            r.x += (r.w - w) * pivot.x;
            r.w = w;
        } else {
            float h = r.w / want;
            // The pivot counts from the bottom but this rectangle's y from the top, hence 1 -
            // pivot.y: a pivot of 1 keeps the top edge in place.
            r.y += (r.h - h) * (1 - pivot.y);
            r.h = h;
        }
    }
    switch (type) {
        case Type::Simple:
            if (s.valid())
                dl.DrawSprite(r, s, c, 0, {0.5f, 0.5f}, false, false, blend);
            else
                dl.DrawRect(r, c, blend);
            break;
        case Type::Sliced:
            if (s.valid() && s.hasBorder() && s.pixelWidth() > 0) {
                // Border pixels of the texture -> canvas units -> screen pixels.
                float unitsPerTexel =
                    s.size().x * p.referencePixelsPerUnit / static_cast<float>(s.pixelWidth());
                // Zero or negative multipliers count as 1, so the division below stays valid.
                float mult = pixelsPerUnitMultiplier > 0 ? pixelsPerUnitMultiplier : 1;
                // A 64 pixel sprite 0.64 units wide at 100 reference pixels has 1 canvas unit per
                // texel; scale 3 and multiplier 2 make that 1.5 screen pixels.
                dl.DrawSliced(r, s, c, unitsPerTexel * p.scale / mult, fillCenter, blend);
            } else if (s.valid()) {
                dl.DrawSprite(r, s, c, 0, {0.5f, 0.5f}, false, false, blend);
            } else {
                dl.DrawRect(r, c, blend);
            }
            break;
        case Type::Filled: {
            // fillAmount is public and can be set without SetFillAmount, so it is clamped again
            // here.
            float amount = Clamp01(fillAmount);
            if (amount <= 0) break;
            const Sprite& use = s.valid() ? s : UiSystem::current().WhiteSprite();
            dl.DrawFilled(r, use, c, fillMethod, fillOrigin, amount, fillClockwise, blend);
            break;
        }
    }
}

// ------------------------------------------------------------------ Text

TextStyle Text::Style(float scale) const {
    TextStyle st;
    st.font = font;
    // Rounded to whole pixels and never below 1: size 24 at scale 1.5 gives 36.
    st.size = std::max(1, static_cast<int>(std::lround(static_cast<float>(fontSize) * scale)));
    st.color = color;
    // Relies on the order of TextAnchor, three columns per row: LowerCenter is 7, so 7 % 3 = 1 is
    // the centre column and 7 / 3 = 2 the bottom row. Reordering the enum would break this.
    int a = static_cast<int>(alignment);
    st.align = static_cast<HAlign>(a % 3);
    st.valign = static_cast<VAlign>(a / 3);
    st.wrap = wrap;
    st.outlineColor = outlineColor;
    // A thin outline keeps at least one pixel when scaled down; only a width of zero or less turns
    // it off.
    st.outlineWidth = outlineWidth > 0 ? std::max(1, static_cast<int>(std::lround(outlineWidth * scale))) : 0;
    st.bestFit = bestFit;
    st.minSize = std::max(1, static_cast<int>(std::lround(static_cast<float>(bestFitMinSize) * scale)));
    st.lineSpacing = lineSpacing;
    return st;
}

void Text::Populate(DrawList& dl, const UiPlacement& p, Color c) {
    if (text.empty()) return;
    TextStyle st = Style(p.scale);
    // Style fills in the raw colour field; the colour passed in also carries tint and fades. The
    // outline has its own colour, so its alpha is faded separately.
    st.color = c;
    st.outlineColor.a *= c.a;
    dl.DrawText(p.rect, text, st);
}

Vec2 Text::PreferredSize() const {
    if (text.empty()) return {0, 0};
    Vec2 one = MeasureText(text, font, fontSize, 0, lineSpacing, static_cast<int>(std::lround(outlineWidth)));
    if (!wrap) return one;
    float width = 0;
    if (auto* rt = rectTransform()) width = rt->size().x;
    if (width <= 0) return one;
    Vec2 wrapped =
        MeasureText(text, font, fontSize, width, lineSpacing, static_cast<int>(std::lround(outlineWidth)));
    // The width stays that of the unwrapped text while the height follows the current rectangle:
    // text 500 wide in a 200 wide rectangle prefers 500 by its height when wrapped at 200.
    return {one.x, wrapped.y};
}

}  // namespace qm
