/*
 * Draws small scenes with the atlas sprites and checks single pixels of the result, covering
 * placement, sorting, blending, slicing, meshes and the reading of atlas files. Most tests follow
 * one path: create an object, set its renderer, call Frame and compare pixels whose colour follows
 * from the geometry. Tests that loop over cases destroy their objects and run one more frame
 * before the next case. The atlas reading tests load their own SpriteAtlas from a temporary folder
 * and look at the captured log as well. The last test builds its own engine to choose the software
 * renderer.
 */
#include "RenderFixture.h"
#include "engine/render/Renderer.h"

namespace qm::test {

struct PlacementCase {
    const char* name;
    Vec2 position;
    bool pivotTopLeft;
    // One point just within the sprite's edge and one just beyond it, so that a shift of a
    // fraction of a unit is noticed.
    Vec2 inside, outside;  // world points
};

TEST_F(RenderTest, SpritePlacementFollowsPositionAndPivot) {
    const PlacementCase cases[] = {
        {"centred", {0, 0}, false, {0.4f, -0.4f}, {0.6f, 0}},
        {"moved", {3, 2}, false, {3.4f, 2.4f}, {2.4f, 2}},
        {"pivot top-left", {0, 0}, true, {0.9f, -0.9f}, {-0.2f, 0.2f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* go = engine->CreateObject("s");
        go->transform().SetPosition(Vec2{c.position});
        auto* sr = go->AddComponent<SpriteRenderer>();
        sr->SetSprite("red");
        if (c.pivotTopLeft) {
            // The pivot is changed on a copy of the sprite data, so the atlas's own red sprite
            // keeps its centred pivot. Pivot (0, 0) is the top-left corner: the sprite then covers
            // x 0 to 1 and y -1 to 0.
            auto d = std::make_shared<SpriteData>(*sr->sprite.data());
            d->pivot = {0, 0};
            sr->sprite = Sprite(d);
        }
        Image img = Frame();
        const Vec2 in = Px(c.inside), out = Px(c.outside);
        EXPECT_TRUE(Near(img.At(int(in.x), int(in.y)), kRed));
        EXPECT_TRUE(Near(img.At(int(out.x), int(out.y)), kBlack));
        Destroy(go);
        // A frame after Destroy lets the object go before the next case, whose outside point might
        // otherwise fall on the old sprite.
        engine->Frame();
    }
}

TEST_F(RenderTest, FlipMirrorsAroundThePivot) {
    auto* sr = engine->CreateObject("s")->AddComponent<SpriteRenderer>();
    sr->SetSprite("halves");
    // Scaled to 4 units the sprite covers pixels 80 to 120, with its colours meeting at the pivot
    // on pixel 100. The points at 90 and 110 therefore lie in the middle of each half.
    sr->gameObject()->transform().localScale = {4, 4, 1};
    Image img = Frame();
    EXPECT_TRUE(Near(img.At(90, 50), kRed));
    EXPECT_TRUE(Near(img.At(110, 50), kBlue));
    sr->flipX = true;
    img = Frame();
    EXPECT_TRUE(Near(img.At(90, 50), kBlue));
    EXPECT_TRUE(Near(img.At(110, 50), kRed));
}

TEST_F(RenderTest, RotationAndParentScaleApply) {
    auto* parent = engine->CreateObject("p");
    parent->transform().localScale = {2, 1, 1};
    auto* child = parent->CreateChild("c");
    child->transform().localPosition = {2, 0, 0};
    child->AddComponent<SpriteRenderer>()->SetSprite("red");
    Image img = Frame();
    // The child sits at x = 4 and is 2 units wide.
    EXPECT_TRUE(Near(img.At(int(Px({3.2f, 0}).x), 50), kRed));
    EXPECT_TRUE(Near(img.At(int(Px({2.8f, 0}).x), 50), kBlack));
    parent->transform().localRotation = 90;
    img = Frame();
    // Turned a quarter: now at (0, 4), 2 units tall and 1 wide.
    const Vec2 top = Px({0, 4.9f}), side = Px({0.7f, 4});
    EXPECT_TRUE(Near(img.At(int(top.x), int(top.y)), kRed));
    EXPECT_TRUE(Near(img.At(int(side.x), int(side.y)), kBlack));
}

// Both sprites cover the centre pixel, so its colour tells which was drawn last. The layer decides
// first, then the order within the layer, then the submission; an order of 100 in Default
// therefore still loses to -100 in Foreground.
TEST_F(RenderTest, SortingLayerThenOrderThenSubmission) {
    struct Case {
        const char* name;
        const char* layerA;
        int orderA;
        const char* layerB;
        int orderB;
        Color32 want;  // A is red, B is green; B is enabled after A
    } cases[] = {
        {"higher order on top", "Default", 5, "Default", 1, kRed},
        {"later layer beats order", "Default", 100, "Foreground", -100, kGreen},
        {"earlier layer under", "Effects", 0, "Characters", 50, kRed},
        {"equal keys: later submission on top", "Default", 0, "Default", 0, kGreen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* a = engine->CreateObject("a")->AddComponent<SpriteRenderer>();
        a->SetSprite("red");
        a->sortingLayerName = c.layerA;
        a->sortingOrder = c.orderA;
        auto* b = engine->CreateObject("b")->AddComponent<SpriteRenderer>();
        b->SetSprite("green");
        b->sortingLayerName = c.layerB;
        b->sortingOrder = c.orderB;
        EXPECT_TRUE(Near(Frame().At(100, 50), c.want));
        Destroy(a->gameObject());
        Destroy(b->gameObject());
        engine->Frame();
    }
}

// With equal sorting keys the renderer enabled last is on top. Switching a's object off and on
// puts it after b, and disabling only its component uncovers b again.
TEST_F(RenderTest, ReEnablingMovesARendererToTheTopOfItsOrder) {
    auto* a = engine->CreateObject("a")->AddComponent<SpriteRenderer>();
    a->SetSprite("red");
    auto* b = engine->CreateObject("b")->AddComponent<SpriteRenderer>();
    b->SetSprite("green");
    EXPECT_TRUE(Near(Frame().At(100, 50), kGreen));
    a->gameObject()->SetActive(false);
    a->gameObject()->SetActive(true);
    EXPECT_TRUE(Near(Frame().At(100, 50), kRed));
    a->SetEnabled(false);
    EXPECT_TRUE(Near(Frame().At(100, 50), kGreen));
}

TEST_F(RenderTest, CustomSortingLayersAndUnknownNamesLoggedOnce) {
    SortingLayers::Set({"Back", "Default", "Front"});
    auto* a = engine->CreateObject("a")->AddComponent<SpriteRenderer>();
    a->SetSprite("red");
    a->sortingLayerName = "Front";
    auto* b = engine->CreateObject("b")->AddComponent<SpriteRenderer>();
    b->SetSprite("green");
    b->sortingLayerName = "Nowhere";  // sorts as Default
    // A high order cannot lift b over a, because Default comes before Front in the list and the
    // layer is compared first.
    b->sortingOrder = 1000;
    EXPECT_TRUE(Near(Frame().At(100, 50), kRed));
    // A second frame sorts the unknown name again, which would log a second line if the warning
    // were not remembered.
    Frame();
    int lines = 0;
    for (const auto& l : Log::Captured()) lines += l.find("Nowhere") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

// Half transparent red over half green gives 255 * 0.5 = 128 red and 128 * 0.5 = 64 green.
// Additive keeps the background's full 128 green and adds 255 red. The tint halves the sprite's
// red to 128, and since the sprite is opaque again no green shows through.
TEST_F(RenderTest, AlphaBlendingAndAdditive) {
    cam->backgroundColor = Color(0, 0.5f, 0, 1);
    auto* a = engine->CreateObject("a")->AddComponent<SpriteRenderer>();
    a->SetSprite("red");
    a->color = Color(1, 1, 1, 0.5f);
    Image img = Frame();
    EXPECT_TRUE(Near(img.At(100, 50), {128, 64, 0, 255}, 8));
    a->color = Color::White();
    a->blend = BlendMode::Additive;
    img = Frame();
    EXPECT_TRUE(Near(img.At(100, 50), {255, 128, 0, 255}, 8));
    a->color = Color(0.5f, 0.5f, 1, 1);  // tint multiplies
    a->blend = BlendMode::Normal;
    img = Frame();
    EXPECT_TRUE(Near(img.At(100, 50), {128, 0, 0, 255}, 8));
}

TEST_F(RenderTest, SlicedSpriteKeepsItsBorder) {
    auto* sr = engine->CreateObject("p")->AddComponent<SpriteRenderer>();
    sr->SetSprite("panel");
    sr->drawMode = SpriteDrawMode::Sliced;
    // The panel covers pixels 60 to 140 across and 30 to 70 down. Plain stretching would scale it
    // 4 times across and 2 times down, making the borders 16 and 8 pixels thick, so the blue
    // points at x = 70 and y = 36 would turn red.
    sr->size = {8, 4};  // 80 x 40 pixels; the border stays 4 pixels
    Image img = Frame();
    EXPECT_TRUE(Near(img.At(62, 50), kRed));   // left border
    EXPECT_TRUE(Near(img.At(70, 50), kBlue));  // inside
    EXPECT_TRUE(Near(img.At(100, 32), kRed));  // top border
    EXPECT_TRUE(Near(img.At(100, 36), kBlue));
    EXPECT_TRUE(Near(img.At(137, 50), kRed));  // right border
    EXPECT_TRUE(Near(img.At(56, 50), kBlack));
}

// An unknown name gives a usable sprite instead of an empty one, and asking twice logs once. The
// pattern is tested by counting colours rather than by position, so its exact layout is left open.
TEST_F(RenderTest, MissingSpriteIsLoggedOnceAndDrawnAsPlaceholder) {
    Sprite s = Sprites::Get("no/such/sprite");
    Sprite again = Sprites::Get("no/such/sprite");
    EXPECT_TRUE(s.isPlaceholder());
    EXPECT_TRUE(again.valid());
    int lines = 0;
    for (const auto& l : Log::Captured()) lines += l.find("no/such/sprite") != std::string::npos;
    EXPECT_EQ(lines, 1);
    auto* go = engine->CreateObject("ph");
    go->transform().localScale = {4, 4, 1};
    go->AddComponent<SpriteRenderer>(s);
    Image img = Frame();
    int magenta = 0, dark = 0;
    // Stays one pixel inside the square from 80 to 120 by 30 to 70, so edge pixels do not count.
    // Of the 38 * 38 = 1444 pixels, more than 300 must be magenta and more than 300 dark.
    for (int y = 31; y < 69; ++y)
        for (int x = 81; x < 119; ++x) {
            Color32 c = img.At(x, y);
            magenta += c.r > 200 && c.g < 50 && c.b > 200;
            dark += c.r < 50 && c.g < 50 && c.b < 50;
        }
    EXPECT_GT(magenta, 300);
    EXPECT_GT(dark, 300);
}

TEST_F(RenderTest, AtlasIndexIsRead) {
    Sprite p = Sprites::Get("panel");
    ASSERT_FALSE(p.isPlaceholder());
    EXPECT_EQ(p.pixelWidth(), 20);
    EXPECT_FLOAT_EQ(p.size().x, 2);
    EXPECT_TRUE(p.hasBorder());
    EXPECT_EQ(p.border()[2], 4);
    EXPECT_FLOAT_EQ(p.pixelsPerUnit(), 10);
    EXPECT_FALSE(Sprites::Get("red").hasBorder());
    // Texture coordinates are fractions of the 64 pixel page, so the panel at y = 20 with a width
    // of 20 gives 20 / 64 for both.
    const Rect uv = p.uvRect();
    EXPECT_FLOAT_EQ(uv.y, 20.0f / 64);
    EXPECT_FLOAT_EQ(uv.w, 20.0f / 64);
}

TEST_F(RenderTest, BrokenAtlasIsRejectedWithALogLine) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("qm_broken_atlas_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The text breaks off inside a list, so parsing fails. The folder asked for further down was
    // never created; both cases must return false and not throw.
    std::ofstream(dir / "atlas.json") << "{\"meta\": [1, 2";
    SpriteAtlas a;
    EXPECT_FALSE(a.Load(dir.string()));
    EXPECT_TRUE(Log::CapturedContains("not a valid atlas"));
    EXPECT_FALSE(a.Load((dir / "absent").string()));
    fs::remove_all(dir);
}

// A built index with fields of the wrong type is read without throwing: each bad field is named
// with its file and entry, and the entry falls back (or, without a page, is left out).
TEST_F(RenderTest, WrongTypedAtlasFieldsAreReportedAndFallBack) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("qm_typed_atlas_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::copy_file(fs::path(MakeTestAtlas()) / "atlas_0.png", dir / "atlas_0.png",
                  fs::copy_options::overwrite_existing);
    // The page list holds one good name, one that leads out of the folder and one that is no
    // string. Each entry below it has its own fault except the last, which shows that bad
    // neighbours do not spoil a good entry.
    std::ofstream(dir / "atlas.json")
        << R"({"meta":{"scale":"big","ppu":10,"pages":["atlas_0.png","../evil.png",7]},
      "sprites":{
        "quoted_page":{"page":"0","x":0,"y":0,"w":10,"h":10},
        "bad_fields":{"page":0,"x":"10","y":0,"w":10,"h":10,"size":["a",1],"pivot":5,"border":[1,2]},
        "huge":{"page":0,"x":1e300,"y":0,"w":10,"h":10},
        "outside":{"page":1,"x":0,"y":0,"w":10,"h":10},
        "not_an_object":[1,2,3],
        "good":{"page":0,"x":20,"y":0,"w":10,"h":10,"pivot":[0.25,0.75],"size":[1,1]}}})";
    SpriteAtlas a;
    ASSERT_TRUE(a.Load(dir.string()));
    EXPECT_EQ(a.Find("quoted_page"), nullptr);
    // This entry names page 1, whose file name was refused, so it has no picture to cut from and
    // is left out like the one with the quoted page number.
    EXPECT_EQ(a.Find("outside"), nullptr);
    EXPECT_EQ(a.Find("not_an_object"), nullptr);
    const std::string index = (dir / "atlas.json").string();
    EXPECT_TRUE(Log::CapturedContains(index + ": \"page\" of entry \"quoted_page\" is not a number"));
    EXPECT_TRUE(
        Log::CapturedContains("\"pages[1]\" of entry \"meta\" is not a file name inside the atlas folder"));
    EXPECT_TRUE(Log::CapturedContains("\"scale\" of entry \"meta\""));

    const Sprite* bad = a.Find("bad_fields");
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->data()->x, 0);           // default for the quoted number
    EXPECT_FLOAT_EQ(bad->size().x, 1.0f);   // from w / ppu, the size list being broken
    EXPECT_FLOAT_EQ(bad->pivot().x, 0.5f);  // the default pivot
    EXPECT_FALSE(bad->hasBorder());
    EXPECT_TRUE(Log::CapturedContains("\"border\" of entry \"bad_fields\" is not a list of 4 numbers"));
    ASSERT_NE(a.Find("huge"), nullptr);
    // 1e300 is a valid number in the file but does not fit an integer, so it falls back to 0 just
    // as a value of the wrong type does.
    EXPECT_EQ(a.Find("huge")->data()->x, 0);
    const Sprite* good = a.Find("good");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->data()->x, 20);
    EXPECT_FLOAT_EQ(good->pivot().y, 0.75f);
    fs::remove_all(dir);
}

TEST_F(RenderTest, MeshRendererDrawsATexturedPolygon) {
    auto* go = engine->CreateObject("piece");
    auto* m = go->AddComponent<MeshRenderer2D>();
    m->sprite = Sprites::Get("halves");
    // The right half of the sprite, blown up to 4 x 4 units left of the origin.
    m->vertices = {{-4, 2}, {0, 2}, {0, -2}, {-4, -2}};
    // The v coordinate runs downwards: the upper vertices at y = 2 take 0 and the lower ones take
    // 1. With u from 0.5 to 1 only the blue half is used, so the polygon shows no red.
    m->uvs = {{0.5f, 0}, {1, 0}, {1, 1}, {0.5f, 1}};
    Image img = Frame();
    EXPECT_TRUE(Near(img.At(80, 50), kBlue));
    EXPECT_TRUE(Near(img.At(101, 50), kBlack));
    // UvsFromSprite maps local points through the sprite's own size and pivot.
    m->vertices = {{-0.5f, 0.5f}, {0, 0.5f}, {0, -0.5f}, {-0.5f, -0.5f}};
    m->UvsFromSprite();
    // For a sprite of 1 x 1 units with a centred pivot, the point (0, 0.5) gives u = 0.5 + 0 =
    // 0.5, and (0, -0.5) gives v = 0.5 + 0.5 = 1.
    EXPECT_NEAR(m->uvs[1].x, 0.5f, 1e-5f);
    EXPECT_NEAR(m->uvs[2].y, 1.0f, 1e-5f);
}

// The line is logged while SetUp initialises the renderer, so this depends on the capture having
// been switched on before that.
TEST_F(RenderTest, ReportsTheRendererInUse) {
    EXPECT_TRUE(Log::CapturedContains("Renderer: "));
    EXPECT_FALSE(rs->rendererName().empty());
    EXPECT_EQ(engine->screenWidth(), 200);
    EXPECT_EQ(engine->screenHeight(), 100);
}

}  // namespace qm::test

namespace qm::test {

// The software fallback draws what the GL renderer draws.
TEST(SoftwareRendererTest, DrawsTheSameScene) {
    // Does not use the fixture, whose SetUp has already initialised its renderer without
    // forceSoftware.
    Engine engine{EngineConfig{.virtualClock = true, .screenWidth = 200, .screenHeight = 100}};
    auto& rs = engine.System<RenderSystem>();
    RenderOptions opt;
    opt.width = 200;
    opt.height = 100;
    opt.headless = true;
    opt.forceSoftware = true;
    ASSERT_TRUE(rs.Init(opt));
    EXPECT_EQ(rs.rendererName(), "software");
    ASSERT_TRUE(Sprites::LoadAtlas(MakeTestAtlas()));
    auto* camGo = engine.CreateObject("cam");
    camGo->AddComponent<Camera>()->backgroundColor = Color::Black();
    auto* a = engine.CreateObject("a")->AddComponent<SpriteRenderer>();
    a->SetSprite("halves");
    // Covers pixels 80 to 120 as in the flip test, so the same points show the two halves, and 130
    // lies outside.
    a->transform().localScale = {4, 4, 1};
    a->sortingOrder = 1;
    engine.CreateObject("b")->AddComponent<SpriteRenderer>()->SetSprite("green");
    engine.Frame();
    Image img = rs.ReadPixels();
    EXPECT_TRUE(Near(img.At(90, 50), kRed));
    EXPECT_TRUE(Near(img.At(110, 50), kBlue));
    EXPECT_TRUE(Near(img.At(130, 50), kBlack));
}

}  // namespace qm::test
