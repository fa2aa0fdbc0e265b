/*
 * Turns a frame's world and screen overlay into batches of triangles and draws them through SDL's
 * renderer. Renderers and overlay commands write vertices through Begin, which joins neighbours
 * with the same state, and Flush then issues the SDL calls and empties the batches. A frame is
 * drawn to the window or, in a headless run, to an off-screen texture, and render targets go
 * through the same batching and are read back to memory. Open must succeed before drawing, and
 * Shutdown retires the textures before it lets go of the renderer. GPU textures are tied to a
 * generation number, so those of an earlier renderer are not used with the current one.
 */
#include "engine/render/RenderSystem.h"

#include <SDL.h>

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/detail/Device.h"
#include "engine/render/detail/Geometry.h"
#include "engine/render/detail/TextRaster.h"
#include "engine/render/detail/World.h"

#if defined(__SANITIZE_ADDRESS__)
#define QM_RENDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang answers through __has_feature. The test is nested because a preprocessor without
// __has_feature cannot parse the call, even behind a defined() on the same line.
#define QM_RENDER_ASAN 1
#endif
#endif
#ifdef QM_RENDER_ASAN
#include <sanitizer/lsan_interface.h>
#endif

#if defined(__GLIBC__) && !defined(QM_RENDER_ASAN)
#include <malloc.h>
// __GLIBC__ is defined by the C library's own headers, so this test has to stay below an include
// that brings one in.
#define QM_RENDER_TUNE_MALLOC 1
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <list>
#include <unordered_map>

namespace qm {

// Flush hands the vertex array to SDL by a pointer cast, without copying, so a change to the size
// or field offsets of ScreenVertex must stop the build here.
static_assert(sizeof(ScreenVertex) == sizeof(SDL_Vertex), "ScreenVertex must match SDL_Vertex");
static_assert(offsetof(ScreenVertex, r) == offsetof(SDL_Vertex, color), "ScreenVertex must match SDL_Vertex");
static_assert(offsetof(ScreenVertex, u) == offsetof(SDL_Vertex, tex_coord),
              "ScreenVertex must match SDL_Vertex");

namespace {
SDL_BlendMode ToSdl(BlendMode b) {
    switch (b) {
        case BlendMode::Additive:
            return SDL_BLENDMODE_ADD;
        case BlendMode::Multiply:
            return SDL_BLENDMODE_MUL;
        default:
            return SDL_BLENDMODE_BLEND;
    }
}

// World rectangle -> output pixels (y down).
Affine2 ViewMatrix(Rect view, int w, int h) {
    // A 16 x 10 view at (-8, -5) on 1600 x 1000 pixels gives a scale of 100 and an offset of (800,
    // 500): world (0, 0) lands on (800, 500) and the top edge y = 5 on pixel row 0. An empty view
    // uses scale 1 to avoid dividing by zero.
    const float sx = view.w > 0 ? w / view.w : 1, sy = view.h > 0 ? h / view.h : 1;
    return {sx, 0, 0, -sy, -view.x * sx, (view.y + view.h) * sy};
}

// orthographicSize is half the visible height, and the width follows from the output's shape: size
// 5 on 1600 x 1000 pixels shows 10 units by 16, centred on the camera. Without a camera the view
// is that of size 5 around the origin.
Rect ViewOf(const Camera* cam, int w, int h) {
    const float size = cam ? cam->orthographicSize : 5.0f;
    const float vh = 2 * size, vw = vh * (h > 0 ? static_cast<float>(w) / h : 1.0f);
    const Vec3 p = cam ? cam->transform().position() : Vec3{};
    return {p.x - vw / 2, p.y - vh / 2, vw, vh};
}

// Headless renderers outlive their engine and serve the next one: making an EGL
// context per engine (per test) is slow, and unloading the GL driver leaves its
// allocations without a stack to explain them.
struct Parked {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    // What was asked for with forceSoftware, not what SDL delivered; Open takes the parked
    // renderer only for a run that asks for the same.
    bool software = false;
};
// Holds at most one window and renderer. Shutdown fills it only when it is empty and Open empties
// it on taking them, so they have one owner at a time.
Parked g_parked;

// The GL driver (Mesa through EGL/GLX) keeps allocations for the life of the process that leak
// checking would otherwise blame on us; they are made while the driver opens.
struct DriverAllocations {
#ifdef QM_RENDER_ASAN
    // The two calls must stay paired; as a local object this covers every return path of Open.
    DriverAllocations() { __lsan_disable(); }
    ~DriverAllocations() { __lsan_enable(); }
#endif
};

// False for an unset variable too. The match is exact, so QM_HEADLESS=true does not count as "1".
bool EnvIs(const char* name, const char* value) {
    const char* v = std::getenv(name);
    return v && std::strcmp(v, value) == 0;
}
}  // namespace

// Owns the window, the renderer and the caches, and is itself the sink that world renderers submit
// their geometry to.
class RenderSystemImpl final : public GeometrySink {
public:
    explicit RenderSystemImpl(Engine& e) : engine(e) {}
    // Shutdown may have run already after a failed Init; it resets the handles, the hook and gen,
    // so a second run finds nothing to release.
    ~RenderSystemImpl() override { Shutdown(); }

    Engine& engine;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    // Identifies the open renderer, 0 while there is none. Textures are stored with it, and
    // RenderInto makes a target's texture again when the numbers differ.
    uint64_t gen = 0;
    std::string name;
    bool accelerated = false, present = true, headless = false, software = false, reportedNoCamera = false;
    GpuTexture frame;  // headless runs draw here instead of a window's back buffer
    // -1 = no hook registered.
    int hook = -1;
    void (*glFinish)() = nullptr;  // GL renderers, headless: waits for every frame's drawing
    bool pace = false;             // vsync asked for: never present faster than the display refreshes
    // Starts at 0, which lies in the past, so the first present is not delayed and begins the
    // schedule.
    uint64_t nextPresent = 0;      // performance counter ticks

    // Some displays (virtual X servers, some drivers) ignore vsync and return from a present at
    // once; the game would then spin at thousands of frames per second and a threaded software
    // rasteriser queues frames faster than it draws them. Wait out the rest of the refresh.
    void PaceAfterPresent() {
        const uint64_t freq = SDL_GetPerformanceFrequency();
        int hz = 60;
        SDL_DisplayMode mode;
        // A failed query or a rate below 30 (SDL reports 0 for unknown) leaves 60, which also
        // keeps the division below away from zero.
        if (window && SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate >= 30)
            hz = mode.refresh_rate;
        const uint64_t interval = freq / static_cast<uint64_t>(hz);
        uint64_t now = SDL_GetPerformanceCounter();
        // Waits for one refresh at most; a deadline further away than that is ignored and replaced
        // below.
        if (nextPresent > now && nextPresent - now <= interval) {
            const uint64_t ms = (nextPresent - now) * 1000 / freq;
            // SDL_Delay can sleep longer than asked, so it stops about a millisecond short and the
            // loop spins through the rest: with 10.4 ms left, ms is 10, it sleeps 9 and spins
            // about 1.4.
            if (ms > 1) SDL_Delay(static_cast<Uint32>(ms - 1));
            while ((now = SDL_GetPerformanceCounter()) < nextPresent) {
            }
        }
        // A late frame starts a new schedule instead of rushing to catch up.
        nextPresent = (nextPresent + interval > now && nextPresent + interval - now <= interval)
                          ? nextPresent + interval
                          : now + interval;
    }
    // Size of the output in pixels. Headless it comes from the options in Open; with a window
    // UpdateSize follows the renderer's output.
    int outW = 0, outH = 0;
    // Output pixels per window unit: 2 when a window 800 units wide has 1600 pixels.
    float pixelScale = 1;
    RenderStats stats;
    // The overlay of the latest RenderFrame, borrowed from RenderWorld so that ReadPixels can draw
    // the same screen again.
    const DrawList* drawnOverlay = nullptr;

    // Batching, reused between frames.
    struct Batch {
        // Null = untextured; Native puts the white texture in its place.
        Texture* tex;
        BlendMode blend;
        int clip;
        // The batch's indices count from firstVertex, not from the start of verts, because Flush
        // passes SDL a pointer to that vertex.
        int firstVertex, vertexCount, firstIndex, indexCount;
    };
    std::vector<ScreenVertex> verts;
    std::vector<int> indices;
    std::vector<Batch> batches;
    // Clip given to new batches, an index into clipRects; negative = not clipped.
    int clipIndex = -1;
    const std::vector<Rect>* clipRects = nullptr;
    std::shared_ptr<Texture> white;

    struct SortItem {
        uint64_t key;
        // Breaks ties between equal keys. std::sort is not stable, so without it overlapping
        // renderers of the same layer and order could swap from frame to frame.
        uint64_t serial;
        Renderer* r;
    };
    std::vector<SortItem> items;
    std::vector<uint32_t> order;

    // Text textures, least recently used at the back.
    struct TextEntry {
        std::shared_ptr<Texture> fill, outline;
        int w = 0, h = 0, margin = 0;
        // This entry's place in textLru, so that a cache hit can move it to the front without a
        // search.
        std::list<std::string>::iterator lru;
    };
    std::unordered_map<std::string, TextEntry> textCache;
    std::list<std::string> textLru;
    std::unordered_map<std::string, int> fitCache;
    // Built anew by both FitSize and TextFor; kept as a member so that a lookup reuses its memory.
    std::string keyScratch;
    static constexpr size_t kTextCacheSize = 384;

    bool Open(const RenderOptions& opt);
    void Shutdown();

    // Reserves room for nv vertices and ni indices, and the caller must fill all of it. Both
    // pointers last only until the next Begin, since growing the arrays can move them. Add
    // *baseOut to indices that count from 0: in a batch that starts at vertex 100, with 108
    // vertices already stored, it is 8.
    ScreenVertex* Begin(Texture* tex, BlendMode blend, int nv, int ni, int** idxOut, int* baseOut) override {
        // Only the last batch can grow. Joining an earlier one with the same state would draw the
        // new geometry beneath what was submitted in between.
        if (batches.empty() || batches.back().tex != tex || batches.back().blend != blend ||
            batches.back().clip != clipIndex) {
            batches.push_back({tex, blend, clipIndex, static_cast<int>(verts.size()), 0,
                               static_cast<int>(indices.size()), 0});
        }
        Batch& b = batches.back();
        const size_t v0 = verts.size(), i0 = indices.size();
        verts.resize(v0 + static_cast<size_t>(nv));
        indices.resize(i0 + static_cast<size_t>(ni));
        *baseOut = static_cast<int>(v0) - b.firstVertex;
        b.vertexCount += nv;
        b.indexCount += ni;
        *idxOut = indices.data() + i0;
        return verts.data() + v0;
    }

    // Clearing keeps the vectors' capacity, so later frames seldom allocate.
    void ResetBatches() {
        verts.clear();
        indices.clear();
        batches.clear();
        clipIndex = -1;
    }

    // Can return null, for instance while the picture is not ready in a streamed frame; Flush then
    // leaves the batch out.
    SDL_Texture* Native(Texture* t) {
        if (!t) t = white.get();
        return t ? t->impl().Get(renderer, gen, !streaming) : nullptr;
    }

    // A window's frames never wait for a picture file or for more than a slice of new text:
    // what is not ready shows a frame or two later (a new scene's first frames are under the
    // fade overlay anyway). Read-backs, render targets and headless frames draw everything.
    bool streaming = false;
    // Set after the first present; until then RenderFrame does not stream.
    bool presentedAny = false;
    static constexpr double kTextBudgetUs = 4000;
    // Shared by measuring and rasterising, and set back to 0 by RenderFrame for each streamed
    // frame.
    double textSpentUs = 0;
    static double ElapsedUs(uint64_t since) {
        return static_cast<double>(SDL_GetPerformanceCounter() - since) * 1e6 /
               static_cast<double>(SDL_GetPerformanceFrequency());
    }

    void Flush() {
        // -2 matches neither a clip index nor -1 (no clip), so the first batch drawn sets SDL's
        // clip whatever was left there.
        int curClip = -2;
        for (const Batch& b : batches) {
            if (b.indexCount <= 0) continue;
            SDL_Texture* t = Native(b.tex);
            if (!t) continue;
            if (b.clip != curClip) {
                if (b.clip >= 0 && clipRects && b.clip < static_cast<int>(clipRects->size())) {
                    const Rect& c = (*clipRects)[static_cast<size_t>(b.clip)];
                    // Rounds outwards so that partly covered pixels stay visible: x = 10.4 with
                    // width 5.2 ends at 15.6 and becomes 10 to 16, width 6.
                    SDL_Rect r{static_cast<int>(std::floor(c.x)), static_cast<int>(std::floor(c.y)),
                               static_cast<int>(std::ceil(c.x + c.w) - std::floor(c.x)),
                               static_cast<int>(std::ceil(c.y + c.h) - std::floor(c.y))};
                    if (r.w <= 0 || r.h <= 0) {
                        // SDL still has an older clip at this point, so the state counts as
                        // unknown and the next batch sets its own.
                        curClip = -2;
                        continue;  // nothing of it can show
                    }
                    SDL_RenderSetClipRect(renderer, &r);
                } else {
                    SDL_RenderSetClipRect(renderer, nullptr);
                }
                curClip = b.clip;
            }
            // In SDL the blend mode belongs to the texture, not to the draw call. Two batches can
            // share a texture and differ in blend, so it is set before each draw.
            SDL_SetTextureBlendMode(t, ToSdl(b.blend));
            SDL_RenderGeometry(renderer, t, reinterpret_cast<const SDL_Vertex*>(verts.data() + b.firstVertex),
                               b.vertexCount, indices.data() + b.firstIndex, b.indexCount);
            ++stats.drawCalls;
        }
        // Leaves no clip behind for whatever is drawn next.
        if (curClip != -1) SDL_RenderSetClipRect(renderer, nullptr);
        stats.vertices += static_cast<int>(verts.size());
        ResetBatches();
    }

    // Fills items in drawing order, from root's subtree or, with a null root, from everything
    // RenderWorld lists. Without a RenderWorld the list stays empty.
    void CollectWorld(uint32_t mask, GameObject* root) {
        items.clear();
        auto add = [&](Renderer* r) {
            GameObject* go = r->gameObject();
            if (!go) return;
            const int layer = go->layer;
            // A layer outside 0 to 31 has no bit in the mask, and shifting by it would be
            // undefined, so such objects are drawn whatever the mask says.
            if (layer >= 0 && layer < 32 && !((mask >> layer) & 1u)) return;
            const uint64_t li = static_cast<uint64_t>(std::clamp(r->sortingLayerIndex(), 0, 0xffff));
            // Shifts the signed order into unsigned range so that negatives sort first: -1 becomes
            // 0x7fffffff, 0 becomes 0x80000000 and 1 becomes 0x80000001. The layer sits in the
            // upper 32 bits and therefore outweighs any order.
            const uint64_t oi =
                static_cast<uint64_t>(static_cast<int64_t>(r->sortingOrder) + 0x80000000LL) & 0xffffffffULL;
            items.push_back({(li << 32) | oi, r->renderSerial_, r});
        };
        if (root) {
            for (Renderer* r : root->GetComponentsInChildren<Renderer>(false))
                if (r->isActiveAndEnabled()) add(r);
        } else if (auto* w = engine.FindSystem<RenderWorld>()) {
            w->ForEachRenderer(add);
        }
        std::sort(items.begin(), items.end(), [](const SortItem& a, const SortItem& b) {
            return a.key != b.key ? a.key < b.key : a.serial < b.serial;
        });
    }

    void DrawWorld(Rect viewR, int w, int h, uint32_t mask, GameObject* root) {
        CollectWorld(mask, root);
        // The view members come from GeometrySink and have to be set before the Submit calls
        // below, where renderers can read them.
        view = ViewMatrix(viewR, w, h);
        viewRect = viewR;
        clipIndex = -1;
        clipRects = nullptr;
        for (const SortItem& it : items) it.r->Submit(*this);
        stats.renderers += static_cast<int>(items.size());
        Flush();
    }

    // Finds the text's textures or makes them. Returns null when rasterising fails or when a
    // streamed frame has used up its time; the caller then draws nothing for this text.
    TextEntry* TextFor(std::string_view text, const Font& font, int size, float wrapW, HAlign align,
                       float spacing, int outline) {
        keyScratch.assign(text);
        keyScratch += '\x1f';
        keyScratch += font.path();
        // The separators keep neighbouring numbers apart: size 1 with width 23 must not share a
        // key with size 12 and width 3. Colours are left out because they are applied through the
        // vertices, so one texture serves them all.
        fmt::format_to(std::back_inserter(keyScratch), "\x1f{}\x1f{}\x1f{}\x1f{}\x1f{}", size,
                       static_cast<int>(wrapW), static_cast<int>(align), spacing, outline);
        if (auto it = textCache.find(keyScratch); it != textCache.end()) {
            // Splicing moves the list node itself, so the iterator stored in the entry stays
            // valid.
            textLru.splice(textLru.begin(), textLru, it->second.lru);
            return &it->second;
        }
        // Tested before the work, not during it: a text begun at 3900 us is finished even if it
        // ends at 6000, and the next uncached one waits for a later frame.
        if (streaming && textSpentUs >= kTextBudgetUs) return nullptr;
        TextBlock block;
        const uint64_t t0 = SDL_GetPerformanceCounter();
        const bool ok = RasteriseText(text, font, size, wrapW, align, spacing, outline, block);
        textSpentUs += ElapsedUs(t0);
        if (!ok) return nullptr;
        while (textCache.size() >= kTextCacheSize && !textLru.empty()) {
            textCache.erase(textLru.back());
            textLru.pop_back();
        }
        textLru.push_front(keyScratch);
        TextEntry& e = textCache[keyScratch];
        e.fill = Texture::UploadOnce(std::move(block.fill), "text");
        if (!block.outline.empty()) e.outline = Texture::UploadOnce(std::move(block.outline), "text outline");
        e.w = block.width;
        e.h = block.height;
        e.margin = block.margin;
        e.lru = textLru.begin();
        return &e;
    }

    // Returns the font size that fits r, or -1 when the frame's text time is spent. Results are
    // cached by everything the fit depends on here: text, font, size limits, rectangle and
    // wrapping.
    int FitSize(std::string_view text, const TextStyle& st, Rect r) {
        keyScratch.assign(text);
        fmt::format_to(std::back_inserter(keyScratch), "\x1f{}\x1f{}\x1f{}\x1f{}\x1f{}\x1f{}", st.font.path(),
                       st.size, st.minSize, r.w, r.h, st.wrap);
        if (auto it = fitCache.find(keyScratch); it != fitCache.end()) return it->second;
        if (streaming && textSpentUs >= kTextBudgetUs) return -1;  // measured on a later frame
        // Entries carry no age, so a full cache is dropped whole and the sizes are measured again
        // as needed.
        if (fitCache.size() > 2048) fitCache.clear();
        const uint64_t t0 = SDL_GetPerformanceCounter();
        const int s = FitTextSize(text, st, {r.w, r.h});
        textSpentUs += ElapsedUs(t0);
        fitCache[keyScratch] = s;
        return s;
    }

    void DrawTextCommand(const DrawList& list, const DrawList::Command& c) {
        const std::string_view text = list.text(c);
        const TextStyle& st = c.style;
        const Font font = st.font.valid() ? st.font : Font::Default();
        const int size = st.bestFit ? FitSize(text, st, c.rect) : st.size;
        // Not measured yet; the command is tried again when a later frame draws the overlay.
        if (size < 0) return;
        const float wrapW = st.wrap ? c.rect.w : 0;
        TextEntry* e = TextFor(text, font, size, wrapW, st.align, st.lineSpacing, st.outlineWidth);
        if (!e || !e->fill) return;
        float x = c.rect.x, y = c.rect.y;
        // Aligns the text's own size, not the texture's: in a rectangle at x = 100, 200 wide, a
        // text 60 wide starts at 170. With a margin of 4 the texture then goes to 166.
        if (st.align == HAlign::Center)
            x += (c.rect.w - e->w) * 0.5f;
        else if (st.align == HAlign::Right)
            x += c.rect.w - e->w;
        if (st.valign == VAlign::Middle)
            y += (c.rect.h - e->h) * 0.5f;
        else if (st.valign == VAlign::Bottom)
            y += c.rect.h - e->h;
        x -= e->margin;
        y -= e->margin;
        const Affine2& m = c.xform;
        const bool plain = m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1;
        // The sum of position and offset is what must be whole, so it is rounded before the offset
        // is taken off again: x = 166.3 with tx = 0.4 gives 167, and x becomes 166.6. Under
        // rotation or scale this would not line up with pixels, so it is skipped.
        if (plain) {
            // Whole pixels keep the glyphs sharp.
            x = std::round(x + m.tx) - m.tx;
            y = std::round(y + m.ty) - m.ty;
        }
        // The quad takes the texture's full size, which can differ from e->w and e->h.
        const float w = static_cast<float>(e->fill->width()), h = static_cast<float>(e->fill->height());
        const Vec2 p[4] = {m.Apply({x, y}), m.Apply({x + w, y}), m.Apply({x + w, y + h}),
                           m.Apply({x, y + h})};
        auto quad = [&](Texture* t, Color col) {
            if (col.a <= 0) return;
            const Color32 k = Color32::From(col);
            int* idx = nullptr;
            int base = 0;
            ScreenVertex* v = Begin(t, BlendMode::Normal, 4, 6, &idx, &base);
            const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int i = 0; i < 4; ++i) v[i] = {p[i].x, p[i].y, k.r, k.g, k.b, k.a, uv[i][0], uv[i][1]};
            // Two triangles that share the diagonal from corner 0 to corner 2.
            const int ix[6] = {0, 1, 2, 0, 2, 3};
            for (int i = 0; i < 6; ++i) idx[i] = base + ix[i];
        };
        // Drawn first so that the fill covers its inner part. Its alpha is multiplied by the
        // text's, so both fade together: 0.8 with a text alpha of 0.5 gives 0.4.
        if (e->outline) quad(e->outline.get(), st.outlineColor.WithAlpha(st.outlineColor.a * st.color.a));
        quad(e->fill.get(), st.color);
    }

    void DrawOverlay(const DrawList& list) {
        const auto& cmds = list.commands();
        stats.overlayCommands = static_cast<int>(cmds.size());
        if (cmds.empty()) return;
        order.resize(cmds.size());
        for (size_t i = 0; i < cmds.size(); ++i) order[i] = static_cast<uint32_t>(i);
        // Sorts indices because the list is const. Stability keeps the recorded order within a
        // canvas: canvases 1, 0, 1, 0 are drawn as commands 1, 3, 0, 2.
        std::stable_sort(order.begin(), order.end(),
                         [&](uint32_t a, uint32_t b) { return cmds[a].canvas < cmds[b].canvas; });
        // Batches store only clip indices, so this has to stay set until the Flush at the end has
        // looked them up.
        clipRects = &list.clips();
        const auto& lv = list.vertices();
        const auto& li = list.indices();
        for (uint32_t oi : order) {
            const auto& c = cmds[oi];
            // Must precede Begin, which compares it to decide whether a new batch starts.
            clipIndex = c.clip;
            if (c.kind == DrawList::Kind::Text) {
                DrawTextCommand(list, c);
                continue;
            }
            int* idx = nullptr;
            int base = 0;
            ScreenVertex* v = Begin(c.texture, c.blend, static_cast<int>(c.vertexCount),
                                    static_cast<int>(c.indexCount), &idx, &base);
            std::memcpy(v, lv.data() + c.firstVertex, sizeof(ScreenVertex) * c.vertexCount);
            // The list's indices count from its first vertex, a batch's from its own. With
            // firstVertex 40 and base 8 the shift is -32, and index 41 becomes 9.
            const int shift = base - static_cast<int>(c.firstVertex);
            for (uint32_t i = 0; i < c.indexCount; ++i) idx[i] = li[c.firstIndex + i] + shift;
        }
        Flush();
        clipRects = nullptr;
        clipIndex = -1;
    }

    void UpdateSize() {
        int w = outW, h = outH;
        if (!headless) SDL_GetRendererOutputSize(renderer, &w, &h);
        // With no usable size the last good one is kept, so nothing downstream sees a zero width
        // or height.
        if (w <= 0 || h <= 0) return;
        if (window) {
            int ww = 0, wh = 0;
            SDL_GetWindowSize(window, &ww, &wh);
            pixelScale = ww > 0 ? static_cast<float>(w) / ww : 1.0f;
        }
        if (w != outW || h != outH) {
            outW = w;
            outH = h;
        }
        // The engine is told only of a real change, not on every frame.
        if (engine.screenWidth() != w || engine.screenHeight() != h) engine.SetScreenSize(w, h);
    }

    // Clear, world through the main camera, overlay.
    SDL_Texture* ScreenTarget() { return headless ? frame.tex : nullptr; }

    void DrawScreen(const DrawList* overlay) {
        // Counting starts over here, which is why ReadPixels saves the figures around its extra
        // drawing.
        stats = {};
        // A null target means the window's back buffer.
        SDL_SetRenderTarget(renderer, ScreenTarget());
        Camera* cam = Camera::main();
        const Color bg = cam ? cam->backgroundColor : Color::Black();
        const Color32 k = Color32::From(bg);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer, k.r, k.g, k.b, k.a);
        SDL_RenderClear(renderer);
        if (cam)
            DrawWorld(ViewOf(cam, outW, outH), outW, outH, cam->cullingMask, nullptr);
        else if (!reportedNoCamera) {
            reportedNoCamera = true;
            Log::Warn("No camera to draw the world through; only the screen overlay is drawn");
        }
        if (overlay) DrawOverlay(*overlay);
    }

    // Draws the world, or only root's subtree, into the target's texture and copies the result to
    // t.pixels. False means that no renderer is open or the texture could not be made.
    bool RenderInto(RenderTargetImpl& t, int w, int h, Rect viewR, uint32_t mask, GameObject* root,
                    Color clear) {
        if (!renderer) return false;
        // True for a target's first use and again after the renderer has been replaced, since a
        // texture belongs to the renderer that made it.
        if (!t.gpu.ValidFor(gen)) {
            t.gpu.Set(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h),
                      gen);
            if (!t.gpu.tex) {
                Log::Error("Cannot make a {}x{} render target: {}", w, h, SDL_GetError());
                return false;
            }
        }
        ResetBatches();
        SDL_SetRenderTarget(renderer, t.gpu.tex);
        const Color32 k = Color32::From(clear);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer, k.r, k.g, k.b, k.a);
        SDL_RenderClear(renderer);
        // Drawing a target does not count towards the frame's statistics.
        const RenderStats keep = stats;
        DrawWorld(viewR, w, h, mask, root);
        stats = keep;
        t.pixels = Image(w, h);
        // Reads from the target currently set, so it has to come before the screen target is
        // restored. A row is w * 4 bytes, one for each channel.
        if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, t.pixels.rgba.data(), w * 4) != 0)
            Log::Error("Cannot read the render target back: {}", SDL_GetError());
        SDL_SetRenderTarget(renderer, ScreenTarget());
        return true;
    }
};

// Takes over the parked renderer or tries GL ES 2, then desktop GL, then software. On false it can
// leave a window or renderer behind, which Init releases through Shutdown.
bool RenderSystemImpl::Open(const RenderOptions& opt) {
    [[maybe_unused]] DriverAllocations driver;
    if (opt.headless) {
        // The hint wins over a desktop session, so a headless run never opens a window.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    }
    // Video stays up for the rest of the process: starting EGL again for every engine (every test)
    // is slow, and the GL driver libraries it unloads leave their allocations unexplained.
    static bool videoStarted = false;
    // Stays false after a failure, so a later Open tries again.
    if (!videoStarted) {
#ifdef QM_RENDER_TUNE_MALLOC
        // Atlas pages are decoded into blocks of megabytes that live only until their upload. After
        // the first is freed glibc would raise its mmap threshold and keep the next ones in the heap,
        // where their pages stay resident for the rest of the run. (The sanitizers bring their own
        // allocator.)
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            Log::Error("Cannot start SDL video: {}", SDL_GetError());
            return false;
        }
        videoStarted = true;
    }
    const int w = std::max(1, opt.width), h = std::max(1, opt.height);
    headless = opt.headless;
    software = opt.forceSoftware;
    // The parked window may have another size; that does not matter, as headless frames go to a
    // texture made below in the size asked for.
    if (headless && g_parked.renderer && g_parked.software == software) {
        window = g_parked.window;
        renderer = g_parked.renderer;
        g_parked = {};
    }
    const Uint32 winFlags =
        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (opt.headless ? SDL_WINDOW_HIDDEN : 0);
    auto makeWindow = [&](Uint32 extra) {
        window = SDL_CreateWindow(opt.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                  winFlags | extra);
        if (!window) Log::Error("Cannot open a window: {}", SDL_GetError());
        return window != nullptr;
    };
    const Uint32 vs = opt.vsync && !opt.headless ? SDL_RENDERER_PRESENTVSYNC : 0;
    pace = vs != 0 && !Platform::kHostPacesFrames;
    if (!renderer && !opt.forceSoftware) {
        // Each driver gets a window of its own, and the window of a failed attempt is destroyed
        // before the next.
        for (const char* drv : {"opengles2", "opengl"}) {
            if (!makeWindow(SDL_WINDOW_OPENGL)) break;
            SDL_SetHint(SDL_HINT_RENDER_DRIVER, drv);
            renderer =
                SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | vs);
            if (renderer) break;
            Log::Info("Renderer {} is not available: {}", drv, SDL_GetError());
            SDL_DestroyWindow(window);
            window = nullptr;
        }
    }
    if (!renderer) {
        // After failed GL attempts there is no window left, so a plain one without the OpenGL flag
        // is made.
        if (!window && !makeWindow(0)) return false;
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    }
    if (!renderer) {
        Log::Error("Cannot make a renderer: {}", SDL_GetError());
        return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    name = info.name ? info.name : "unknown";
    accelerated = (info.flags & SDL_RENDERER_ACCELERATED) != 0;
    present = true;
    // A parked renderer gets a new number as well, because Shutdown has retired the old one.
    gen = Device::NewGeneration();
    Image px(1, 1, Color32{255, 255, 255, 255});
    white = Texture::FromImage(px, "white");
    white->SetSmooth(false);
    if (headless) {
        frame.Set(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h), gen);
        if (!frame.tex) {
            Log::Error("Cannot make the {}x{} off-screen frame: {}", w, h, SDL_GetError());
            return false;
        }
        outW = w;
        outH = h;
    }
    // Comes after outW and outH are set, since a headless run takes its size from them.
    UpdateSize();
    // rfind from position 0 tests the start of the name, so both "opengl" and "opengles2" match.
    if (headless && !software && name.rfind("opengl", 0) == 0)
        glFinish = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
    Log::Info("Renderer: {} ({}), {}x{} pixels, video driver {}", name,
              accelerated ? "accelerated" : "software", outW, outH,
              SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "none");
    return true;
}

// Textures go first and the renderer last, since they were made through it. Also used to clean up
// after an Open that failed halfway, hence the checks on each handle.
void RenderSystemImpl::Shutdown() {
    if (hook >= 0) engine.RemoveHook(hook);
    hook = -1;
    textCache.clear();
    textLru.clear();
    white.reset();
    if (gen) Device::Retire(gen);
    gen = 0;
    // Only a headless renderer is kept, and only while the slot is free; in all other cases it is
    // destroyed.
    if (renderer && headless && !g_parked.renderer) {
        // The next engine takes the renderer as it is, so neither the target nor the clip may
        // carry over.
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_RenderSetClipRect(renderer, nullptr);
        g_parked = {window, renderer, software};
    } else {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
    }
    renderer = nullptr;
    window = nullptr;
}

// ---- RenderSystem

RenderSystem::RenderSystem(Engine& engine) : impl_(std::make_unique<RenderSystemImpl>(engine)) {}
// Defined here because unique_ptr needs the complete RenderSystemImpl to delete it.
RenderSystem::~RenderSystem() = default;

// Once a renderer is open, further calls return true and ignore their options.
bool RenderSystem::Init(const RenderOptions& opt) {
    if (impl_->renderer) return true;
    if (!opt.contentDir.empty()) impl_->engine.System<SpriteLibrary>().SetDefaultContentDir(opt.contentDir);
    if (!impl_->Open(opt)) {
        impl_->Shutdown();
        return false;
    }
    // Registered only after Open has succeeded. The hook captures this, and Shutdown removes it.
    impl_->hook = impl_->engine.AddHook(Phase::Render, kRenderHookOrder, [this](float) {
        if (drawEveryFrame_) RenderFrame();
    });
    return true;
}

// Opens the renderer on first need, for example for a render target before Init was called. Size
// comes from the engine, and either environment variable makes the run headless.
bool RenderSystem::EnsureInit() {
    if (impl_->renderer) return true;
    RenderOptions o;
    o.width = impl_->engine.screenWidth();
    o.height = impl_->engine.screenHeight();
    o.headless = EnvIs("SDL_VIDEODRIVER", "offscreen") || EnvIs("QM_HEADLESS", "1");
    return Init(o);
}

bool RenderSystem::initialised() const { return impl_->renderer != nullptr; }
std::string RenderSystem::rendererName() const { return impl_->name; }
bool RenderSystem::accelerated() const { return impl_->accelerated; }
int RenderSystem::width() const { return impl_->outW; }
int RenderSystem::height() const { return impl_->outH; }
float RenderSystem::pixelScale() const { return impl_->pixelScale; }
// Concerns windows only: with it off, frames are drawn but not shown. Open turns it on again, so
// call this after Init.
void RenderSystem::SetPresent(bool on) { impl_->present = on; }
const RenderStats& RenderSystem::stats() const { return impl_->stats; }
void* RenderSystem::nativeRenderer() const { return impl_->renderer; }

void RenderSystem::RenderFrame() {
    RenderSystemImpl& m = *impl_;
    if (!m.renderer) return;
    m.UpdateSize();
    auto* world = m.engine.FindSystem<RenderWorld>();
    m.drawnOverlay = world ? &world->overlay() : nullptr;
    // The run's first frame on screen is drawn whole: it is what the player sees first, and what
    // the start-up benchmark times.
    if (!m.headless && m.present && m.presentedAny) {
        // On for this DrawScreen only; Native and the text functions read it to decide whether
        // something may be left for later.
        m.streaming = true;
        m.textSpentUs = 0;
        TextureImpl::UploadOneDecoded(m.renderer, m.gen);
    }
    m.DrawScreen(m.drawnOverlay);
    m.streaming = false;
    if (m.headless) {
        // Nothing presents an off-screen frame, so wait for it here as a present would: a GL driver
        // otherwise queues frame after frame (memory; a flush only starts them) until something
        // such as a new texture makes it draw them all at once (a stall of dozens of frames).
        SDL_RenderFlush(m.renderer);
        // SDL queues its own commands, so the flush above has to hand them to GL before this can
        // wait for them.
        if (m.glFinish) m.glFinish();
    } else if (m.present) {
        SDL_RenderPresent(m.renderer);
        m.presentedAny = true;
        if (m.pace) m.PaceAfterPresent();
        // The start-up benchmark times a launch up to the first frame on screen.
        static const bool exitAfterFirst = std::getenv("QM_BENCH_EXIT_AFTER_FIRST_FRAME") != nullptr;
        // _Exit ends the process without destructors or atexit handlers, so no teardown is added
        // to the measured time.
        if (exitAfterFirst) std::_Exit(0);
    }
}

// Returns the screen as RGBA, or an empty image on failure. Headless, it reads the frame texture
// as last drawn.
Image RenderSystem::ReadPixels() {
    RenderSystemImpl& m = *impl_;
    if (!m.renderer) {
        Log::Error("Cannot read pixels: the renderer is not open");
        return {};
    }
    m.UpdateSize();
    if (!m.headless) {
        // A window's back buffer is undefined after a present, so draw the current state again.
        const RenderStats keep = m.stats;
        m.DrawScreen(m.drawnOverlay);
        m.stats = keep;
    }
    SDL_SetRenderTarget(m.renderer, m.ScreenTarget());
    Image img(m.outW, m.outH);
    // The image has the size that UpdateSize has just settled, and with it the row length in
    // bytes.
    if (SDL_RenderReadPixels(m.renderer, nullptr, SDL_PIXELFORMAT_RGBA32, img.rgba.data(), m.outW * 4) != 0) {
        Log::Error("Cannot read pixels: {}", SDL_GetError());
        return {};
    }
    return img;
}

bool RenderSystem::SavePNG(const std::string& path) {
    Image img = ReadPixels();
    // Without pixels no file is written.
    if (img.empty()) return false;
    // The screen has no meaningful alpha.
    for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    return img.SavePNG(path);
}

// ---- render targets (here because they draw through the renderer's batching)

RenderTarget::RenderTarget(int width, int height)
    : w_(std::max(1, width)), h_(std::max(1, height)), impl_(std::make_unique<RenderTargetImpl>()) {}
RenderTarget::~RenderTarget() = default;

namespace {
// The renderer for the current engine, opened if need be; null without an engine or when opening
// fails. It stays the property of the RenderSystem.
RenderSystemImpl* OpenRenderer() {
    Engine* e = Engine::CurrentOrNull();
    if (!e) return nullptr;
    RenderSystem& rs = e->System<RenderSystem>();
    if (!rs.EnsureInit()) return nullptr;
    return &rs.impl();
}
}  // namespace

// The mask has all bits set, so root's objects are drawn whatever their layer.
bool RenderTarget::Render(GameObject& root, Rect view, Color clear) {
    RenderSystemImpl* r = OpenRenderer();
    return r && r->RenderInto(*impl_, w_, h_, view, ~0u, &root, clear);
}

// The view takes its shape from this target, not from the screen, so a square target shows a
// square part of the world.
bool RenderTarget::Render(const Camera& cam) {
    RenderSystemImpl* r = OpenRenderer();
    return r &&
           r->RenderInto(*impl_, w_, h_, ViewOf(&cam, w_, h_), cam.cullingMask, nullptr, cam.backgroundColor);
}

// As above, but limited to root's subtree; the camera's mask still applies.
bool RenderTarget::Render(const Camera& cam, GameObject& root) {
    RenderSystemImpl* r = OpenRenderer();
    return r &&
           r->RenderInto(*impl_, w_, h_, ViewOf(&cam, w_, h_), cam.cullingMask, &root, cam.backgroundColor);
}

// Fills only the copy in memory and needs no renderer. The GPU texture can stay as it is because
// RenderInto clears it before drawing.
bool RenderTarget::Clear(Color c) {
    impl_->pixels = Image(w_, h_, Color32::From(c));
    return true;
}

// The result of the last Render or Clear; nothing is read from the GPU here.
Image RenderTarget::ReadPixels() const { return impl_->pixels; }

Sprite RenderTarget::ToSprite(float ppu, Vec2 pivot, std::string name) const {
    // Before the first Render or Clear there are no pixels, so a new image of the target's size
    // stands in and the sprite still gets the right dimensions.
    if (impl_->pixels.empty()) return Sprite::FromImage(Image(w_, h_), ppu, pivot, std::move(name));
    return Sprite::FromImage(impl_->pixels, ppu, pivot, std::move(name));
}

bool RenderTarget::SavePNG(const std::string& path) const { return impl_->pixels.SavePNG(path); }

}  // namespace qm

#ifdef QM_RENDER_ASAN
// LeakSanitizer looks this function up by its exact name, hence extern "C" outside the namespace.
// Each line hides leaks whose stack passes through a matching library, including those made
// outside the span that DriverAllocations covers.
extern "C" const char* __lsan_default_suppressions() { return "leak:_dri.so\nleak:libGLdispatch.so\n"; }
#endif
