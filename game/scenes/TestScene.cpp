/*
 * Builds and runs a showcase of the engine: figures, a ball, a shattering shield and particles in
 * the world, with panels of easings and widgets over them. BuildTestScene creates the objects and
 * fills the fields of a TestSceneDirector, including a timed pointer script. From then on the
 * director drives the scene from the seconds since its Start: it feeds pointer events to the
 * widgets, spawns pooled impacts, knocks down the mage, breaks the shield and switches languages.
 * The templates behind the clones are owned by a TemplateKeeper, so they live as long as the
 * scene's objects do.
 */
#include "game/scenes/TestScene.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/fx/SpriteSlicer.h"
#include "engine/l10n/Localization.h"
#include "engine/l10n/LocalizationFont.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/tween/Ease.h"
#include "engine/tween/SpriteTweens.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiFactory.h"
#include "game/core/EventManager.h"
#include "game/core/ScenesLoadManager.h"
#include "game/presentation/effects/FadeAndDestroy.h"
#include "game/presentation/effects/ParticlesPoolManager.h"
#include "game/scenes/Rigs.h"

namespace qm::game {

namespace {

const Color kInk = Color::FromHex("#1b1b24");
const Color kPaper = Color::FromHex("#f4efe6");
const Color kTeal = Color::FromHex("#1fa3a8");
const Color kOrange = Color::FromHex("#e8792b");

// Height of the walking surface; the world demos are placed relative to it.
constexpr float kGroundY = -3.4f;
// Seconds on the director's clock. The ball's flight is timed from this value, so the blow and the
// arrival move together.
constexpr float kHitTime = 1.5f;
constexpr float kShatterTime = 2.35f;

/// Keeps a UI element over a point of the world (labels of the world demos).
class WorldAnchor : public Component {
public:
    QM_COMPONENT(WorldAnchor)
    Vec2 world{};
    // Runs in LateUpdate so that movement made during Update is already in place. Without a main
    // camera the label stays where it was.
    void LateUpdate() override {
        Camera* cam = Camera::main();
        if (!cam) return;
        transform().SetPosition(Vec3{ScreenToUIWorld(cam->WorldToScreenPoint(world)), 0});
    }
};

/// A pointer that presses and drags along a short script, so a headless run shows the widgets
/// answering real pointer events; afterwards the pointer is the player's.
struct PointerStep {
    // Seconds since the director started. Steps must be stored in ascending order, because
    // playback stops at the first one that is not yet due.
    float at;
    PointerPhase phase;
    // A step whose target no longer exists is skipped.
    Ref<RectTransform> target;
    Vec2 offset;  // pixels from the target's centre
};

/// The time line of the showcase.
class TestSceneDirector : public Component {
public:
    QM_COMPONENT(TestSceneDirector)

    Ref<FigureRig> mage;
    Ref<GameObject> ball;
    Ref<SpriteRenderer> crate;
    Ref<GameObject> impactHolder;
    // Borrowed from the templates that TemplateKeeper owns. The order counts: entry 0 is also the
    // impact shown when the ball hits the mage.
    std::vector<Ref<GameObject>> impactTemplates;
    std::shared_ptr<ParticlesPoolManager> pool;
    std::vector<PointerStep> script;
    Ref<RectTransform> finger;
    Ref<Text> localeTag;

    // The pool is made here and not at construction, because the builder sets impactHolder and
    // impactTemplates only after adding this component.
    void Start() override {
        start_ = Engine::Current().time();
        pool = std::make_shared<ParticlesPoolManager>(impactHolder ? &impactHolder->transform() : nullptr);
        // Clones are made ahead so that the first impacts need not build them. Six kinds at 0.18
        // seconds apart bring a kind round again after 1.08 seconds, longer than the 0.8 its
        // effect lasts, so a few of each are enough.
        for (auto& t : impactTemplates)
            if (t) pool->PreWarm(t.get(), 3);
        // The showcase switches languages; the player's own comes back when it ends.
        if (auto* sys = Engine::Current().FindSystem<LocalizationSystem>())
            playersLocale_ = sys->selectedIndex();
        // Captures the label's reference and not `this`, so the listener does not depend on the
        // director. The returned id is needed to disconnect it.
        localeSub_ = Localization::SelectedLocaleChanged().Connect([tag = localeTag](const LocaleInfo& l) {
            if (tag) tag->text = l.code;
        });
    }

    void OnDestroy() override {
        // Asks whether the system exists, since it may be absent when the scene is torn down.
        if (auto* sys = Engine::Current().FindSystem<LocalizationSystem>()) {
            // Disconnected first, so restoring the player's language below no longer calls the
            // label's listener.
            sys->selectedLocaleChanged.Disconnect(localeSub_);
            // Nothing is restored if no language was recorded (-1) or if the player's own is
            // already selected.
            if (playersLocale_ >= 0 && sys->selectedIndex() != playersLocale_)
                sys->SelectLocale(playersLocale_);
        }
    }

    void Update() override {
        // Subtracts in double and narrows only the small result, so the time line stays precise
        // however long the engine has run.
        const float t = static_cast<float>(Engine::Current().time() - start_);
        RunScript(t);
        // Pooled impacts in turn along the row, every damage kind its own look.
        while (t >= nextImpact_ && !impactTemplates.empty()) {
            const size_t kind = impactCount_ % impactTemplates.size();
            if (GameObject* tmpl = impactTemplates[kind].get()) {
                // Seven columns from -9.5 to -2.9. With six kinds against seven columns each kind
                // moves along the row, and a pairing of kind and column repeats only after 42
                // impacts.
                const float x = -9.5f + 1.1f * static_cast<float>(impactCount_ % 7);
                const float y = 2.4f + 0.25f * std::sin(1.7f * static_cast<float>(impactCount_));
                pool->Get(tmpl, Vec3{x, y, 0});
            }
            // Counted even if the template is gone, so the turn passes to the next kind.
            ++impactCount_;
            nextImpact_ += 0.18f;
        }
        // The flags make each event happen once, while the comparison with >= still catches it
        // when a frame jumps past the exact time.
        if (!struck_ && t >= kHitTime) Strike();
        if (!shattered_ && t >= kShatterTime) Shatter();
        // English and German in turn, every second.
        if (t >= nextLocale_) {
            // The first switch comes at 0.5 seconds, then one each second. If no language is
            // selected, or one other than English, the next is English.
            nextLocale_ += 1.0f;
            const LocaleInfo* l = Localization::SelectedLocale();
            Localization::System().SelectLocaleByCode(l && l->code == "en" ? "de" : "en");
        }
    }

private:
    // Turns the mage into a rag doll, pushes it and hands the ball over to physics.
    void Strike() {
        // Set before the checks, so a missing mage ends the matter instead of being tried again on
        // later frames.
        struck_ = true;
        FigureRig* rig = mage.get();
        if (!rig) return;
        // Comes before the pushes, which are meant for the loose body parts and not for the
        // animated figure.
        rig->MakeRagdoll();
        // The blow lands on the chest and the head, from the right.
        Vec2 push{-6.0f, 1.5f};
        // The torso gets 0.6 of the blow, (-3.6, 0.9), and the head the whole (-6, 1.5), so the
        // head snaps back harder.
        if (GameObject* torso = rig->Torso())
            if (auto* rb = torso->GetComponent<Rigidbody2D>())
                rb->AddForce(push * 0.6f, ForceMode2D::Impulse);
        if (GameObject* head = rig->Head())
            if (auto* rb = head->GetComponent<Rigidbody2D>()) rb->AddForce(push, ForceMode2D::Impulse);
        if (GameObject* b = ball.get()) {
            // Ends a flight that may still be running; otherwise the tween would go on setting the
            // position while physics moves the ball.
            Tweens::Kill(b);
            if (auto* rb = b->GetComponent<Rigidbody2D>()) {
                rb->SetBodyType(RigidbodyType2D::Dynamic);
                rb->SetGravityScale(1);
                // The ball flew in leftwards, so this velocity sends it back up and to the right.
                rb->SetVelocity({3, 2});
            }
            if (!impactTemplates.empty() && impactTemplates[0])
                pool->Get(impactTemplates[0].get(), b->transform().position());
        }
    }

    // Cuts the shield into pieces and lets them fade; like Strike it marks itself done first.
    void Shatter() {
        shattered_ = true;
        SpriteRenderer* sr = crate.get();
        if (!sr) return;
        Vec2 c = sr->transform().position().xy();
        // The burst point lies off the centre, to the right and below, so the pieces do not
        // scatter evenly.
        auto pieces = SpriteSlicer::ExplodeSprite(*sr, 9, c + Vec2{0.25f, -0.45f}, 45.0f);
        if (pieces.empty()) Log::Warn("TestScene: the shield did not shatter");
        // Each piece waits 0.3 seconds and fades over 1.6, so the debris is gone about 1.9 seconds
        // after the break.
        for (GameObject* p : pieces) {
            auto* f = p->AddComponent<FadeAndDestroy>();
            f->m_FadeDelay = 0.3f;
            f->m_FadeTime = 1.6f;
        }
    }

    // Plays the pointer steps that have come due, in order, and moves the visible finger along
    // with them.
    void RunScript(float t) {
        auto& input = Engine::Current().input;
        // A slow frame can make several steps due at once. They are all sent, so a press is never
        // left without its release.
        while (step_ < script.size() && t >= script[step_].at) {
            // The index moves on before the target is checked; a vanished widget therefore cannot
            // hold up the rest of the script.
            const PointerStep& s = script[step_++];
            RectTransform* rt = s.target.get();
            if (!rt) continue;
            // The place is worked out when the step plays, so it follows the layout of the moment
            // and not that of the build.
            Vec2 p = rt->ScreenCenter() + s.offset;
            input.Push(PointerEvent{s.phase, p, 1});
            if (RectTransform* f = finger.get()) {
                f->transform().SetPosition(Vec3{ScreenToUIWorld(p), 0});
                // Bright while pressed and dim after release. The image starts fully transparent,
                // so the finger appears with the first step.
                if (auto* img = f->GetComponent<UIImage>())
                    img->color.a = s.phase == PointerPhase::Up ? 0.35f : 0.85f;
            }
        }
    }

    double start_ = 0;
    int localeSub_ = 0;
    // Index of the language in use before the showcase; -1 means that none was recorded.
    int playersLocale_ = -1;
    size_t step_ = 0;
    float nextImpact_ = 0.15f;
    int impactCount_ = 0;
    float nextLocale_ = 0.5f;
    bool struck_ = false;
    bool shattered_ = false;
};

/// Holds the templates the scene copies from while it runs.
class TemplateKeeper : public Component {
public:
    // When the scene destroys this component, the last share of the vector goes and the templates
    // are freed with it.
    QM_COMPONENT(TemplateKeeper)
    std::shared_ptr<std::vector<std::unique_ptr<GameObject>>> templates;
};

// With the same corner as anchor and pivot, `pos` is the gap to that corner: {1, 1} for both and
// {-10, -10} puts the panel 10 units in from the top right.
GameObject* Panel(GameObject* canvas, const std::string& name, Vec2 anchor, Vec2 pivot, Vec2 pos, Vec2 size) {
    UIImage* img = UI::MakeImage(canvas, name, "ui/panel", size);
    img->type = UIImage::Type::Sliced;
    img->pixelsPerUnitMultiplier = 2;
    auto* rt = img->rectTransform();
    rt->SetAnchor(anchor);
    rt->pivot = pivot;
    rt->SetAnchoredPosition(pos);
    return img->gameObject();
}

Text* Label(GameObject* parent, const std::string& text, int size, Vec2 pos, Vec2 box,
            TextAnchor align = TextAnchor::MiddleLeft, Color color = kInk) {
    Text* t = UI::MakeLabel(parent, "Label", text, size, box, pos, align, color);
    return t;
}

// The label needs no position of its own here, as WorldAnchor places it.
void WorldLabel(GameObject* canvas, const std::string& text, Vec2 world) {
    Text* t = UI::MakeLabel(canvas, "WorldLabel", text, 15, {200, 24}, {}, TextAnchor::MiddleCenter, kPaper);
    t->outlineColor = kInk;
    t->outlineWidth = 2;
    t->gameObject()->AddComponent<WorldAnchor>()->world = world;
}

// A one-shot burst of sparks in the colours of a damage kind, with its motif flashing up.
std::unique_ptr<GameObject> ImpactTemplate(const std::string& kind, Color color) {
    // Sparks on the root and a picture on a child. The caller owns the result and the pool makes
    // clones of it.
    auto fx = MakeTemplate("Impact_" + kind);
    auto* ps = fx->AddComponent<ParticleSystem>();
    ps->looping = false;
    ps->duration = 0.4f;
    ps->rateOverTime = 0;
    ps->bursts = {ParticleBurst{0, 16, 1, 0.01f}};
    ps->startLifetimeMin = 0.35f;
    ps->startLifetimeMax = 0.6f;
    ps->startSpeedMin = 1.5f;
    ps->startSpeedMax = 3.5f;
    ps->startSizeMin = 0.12f;
    ps->startSizeMax = 0.26f;
    ps->shape = ParticleShape::Circle;
    ps->radius = 0.1f;
    ps->drag = 1.5f;
    ps->startColor = color;
    ps->sizeOverLifetime = {true, 1, 0.2f};
    ps->alphaOverLifetime = {true, 1, 0};
    ps->sprite = Sprites::Get("effects/spark");
    ps->SetAdditive(true);
    ps->simulationSpace = SimulationSpace::World;
    ps->sortingLayerName = "Effects";
    GameObject* motif = fx->CreateChild("Motif");
    auto* sr = motif->AddComponent<SpriteRenderer>();
    sr->SetSprite("effects/impact_" + kind);
    sr->sortingLayerName = "Effects";
    motif->transform().localScale = {0.5f, 0.5f, 1};
    // A child system that lives as long as the motif, so the pool waits for both.
    auto* glow = motif->AddComponent<ParticleSystem>();
    glow->looping = false;
    glow->duration = 0.8f;
    glow->rateOverTime = 0;
    glow->bursts = {ParticleBurst{0, 1, 1, 0.01f}};
    // Equal ends remove the randomness: this lone particle lasts exactly 0.8 seconds, longer than
    // the sparks' 0.6 at most, and so decides when the whole effect has finished.
    glow->startLifetimeMin = glow->startLifetimeMax = 0.8f;
    glow->startSpeedMin = glow->startSpeedMax = 0;
    glow->startSizeMin = glow->startSizeMax = 0.9f;
    glow->startColor = color.WithAlpha(0.35f);
    glow->alphaOverLifetime = {true, 1, 0};
    glow->sizeOverLifetime = {true, 0.5f, 1.3f};
    glow->sortingLayerName = "Effects";
    return fx;
}

void BuildWorld(Scene& s, TestSceneDirector& director, GameObject* labels,
                std::vector<std::unique_ptr<GameObject>>& keep) {
    // Ground.
    GameObject* ground = s.CreateObject("Ground");
    ground->layer = Layers::Ground;
    ground->transform().localPosition = {-5, kGroundY, 0};
    auto* box = ground->AddComponent<BoxCollider2D>();
    box->SetSize({14, 1});
    // Lowers the box by half its height, so its top edge, not its centre, lies on kGroundY.
    box->SetOffset({0, -0.5f});
    auto* line = ground->AddComponent<LineRenderer>();
    line->useWorldSpace = false;
    // These points are relative to the ground object at x = -5, so the line runs from -11 to 1 in
    // the world while the collider reaches one unit further on both sides.
    line->positions = {{-6, 0, 0}, {6, 0, 0}};
    line->SetWidth(0.08f);
    line->SetColor(Color::FromHex("#6b7a99"));
    line->sortingLayerName = "Background";

    // The mage, charging, until the ball arrives.
    auto mageTmpl = BuildFigureTemplate("mage");
    GameObject* mage = Instantiate(*mageTmpl, Vec3{-8.6f, kGroundY, 0});
    // Moved only after the copy is made, since the move empties the local pointer.
    keep.push_back(std::move(mageTmpl));
    director.mage = mage->GetComponent<FigureRig>();
    if (auto* a = mage->GetComponent<Animator>()) {
        a->SetInt("AnimationType", 1);
        // Raises the charge to full in 0.8 seconds after a delay of 0.2, well before the hit at
        // 1.5. Both lambdas hold a bare Animator pointer, so the tween must not outlive the mage
        // it is given as its last argument.
        DOValue<float>([a] { return a->GetFloat("lerpForce"); },
                       [a](float v) { a->SetFloat("lerpForce", v); }, 1.0f, 0.8f, mage)
            .SetDelay(0.2f);
    }
    WorldLabel(labels, "rag doll", {-8.2f, kGroundY - 0.35f});

    // An archer across the field keeps drawing and relaxing its bow.
    FigureSpec archerSpec = DefaultFigureSpec("archer");
    // Gives the archer's parts a sorting range apart from the mage's.
    archerSpec.sortingBase = 100;
    auto archerTmpl = BuildFigureTemplate(archerSpec);
    GameObject* archer = Instantiate(*archerTmpl, Vec3{-1.7f, kGroundY, 0});
    keep.push_back(std::move(archerTmpl));
    // The endless yoyo runs the same draw value forwards and back, so one tween both draws and
    // relaxes the bow.
    if (auto* a = archer->GetComponent<Animator>())
        DOValue<float>([a] { return a->GetFloat("lerpForce"); },
                       [a](float v) { a->SetFloat("lerpForce", v); }, 1.0f, 0.9f, archer)
            .SetEase(Ease::InOutSine)
            .SetLoops(-1, LoopType::Yoyo);
    WorldLabel(labels, "animated rig", {-1.7f, kGroundY - 0.35f});

    // The ball: flies at the mage's chest, strikes at kHitTime, then drops.
    GameObject* ballGo = s.CreateObject("Ball");
    ballGo->layer = Layers::Projectile;
    ballGo->transform().localPosition = {-2.6f, kGroundY + 1.6f, 0};
    auto* ballSr = ballGo->AddComponent<SpriteRenderer>();
    ballSr->SetSprite("items/balls/ball_fire_charged");
    ballSr->sortingLayerName = "Projectiles";
    GameObject* tail = ballGo->CreateChild("Tail");
    auto* tailSr = tail->AddComponent<SpriteRenderer>();
    tailSr->SetSprite("items/balls/ball_fire_tail");
    tailSr->sortingLayerName = "Projectiles";
    tailSr->sortingOrder = -1;
    // The ball flies to the left, so its tail trails on the right, turned round and sorted behind
    // it.
    tail->transform().localPosition = {0.75f, 0, 0};
    tail->transform().localRotation = 180;
    auto* ballRb = ballGo->AddComponent<Rigidbody2D>();
    // Kinematic while the tween carries it; Strike makes it dynamic.
    ballRb->SetBodyType(RigidbodyType2D::Kinematic);
    ballGo->AddComponent<CircleCollider2D>()->SetRadius(0.22f);
    // The flight takes what is left after the delay: 1.5 - 0.85 = 0.65 seconds, so the ball
    // arrives at kHitTime. That constant has to stay above 0.85 for the duration to be positive.
    DOMove(ballGo->transform(), Vec3{-8.3f, kGroundY + 1.75f, 0}, kHitTime - 0.85f)
        .SetDelay(0.85f)
        .SetEase(Ease::Linear)
        .OnComplete([tailRef = Ref<GameObject>(tail)] {
            if (tailRef) tailRef->SetActive(false);
        });
    director.ball = ballGo;

    // A shield that shatters into fading pieces.
    GameObject* crate = s.CreateObject("Shield");
    crate->transform().localPosition = {-4.4f, kGroundY + 0.8f, 0};
    crate->transform().localScale = {1.3f, 1.3f, 1};
    auto* crateSr = crate->AddComponent<SpriteRenderer>();
    crateSr->SetSprite("figures/swordsman/shield_wood");
    crateSr->sortingLayerName = "Characters";
    // The director's `crate` is this shield.
    director.crate = crateSr;
    WorldLabel(labels, "shatter + fade", {-4.4f, kGroundY - 0.35f});

    // A brazier of looping particles.
    GameObject* brazier = s.CreateObject("Brazier");
    brazier->transform().localPosition = {-6.3f, kGroundY + 0.05f, 0};
    auto* fire = brazier->AddComponent<ParticleSystem>();
    fire->looping = true;
    fire->rateOverTime = 40;
    fire->startLifetimeMin = 0.6f;
    fire->startLifetimeMax = 1.1f;
    fire->startSpeedMin = 1.2f;
    fire->startSpeedMax = 2.4f;
    fire->startSizeMin = 0.35f;
    fire->startSizeMax = 0.6f;
    fire->angle = 12;
    fire->radius = 0.18f;
    fire->startColor = Color::FromHex("#ff8a1f");
    fire->sizeOverLifetime = {true, 1, 0.25f};
    fire->alphaOverLifetime = {true, 0.9f, 0};
    fire->sprite = Sprites::Get("effects/burn_flame");
    fire->SetAdditive(true);
    fire->simulationSpace = SimulationSpace::World;
    fire->sortingLayerName = "Effects";
    WorldLabel(labels, "particles", {-6.3f, kGroundY - 0.35f});

    // Pooled impacts: one template per damage kind, clones come back when they stop.
    GameObject* holder = s.CreateObject("[POOL]");
    // Handed to the pool in the director's Start as the parent for its clones.
    director.impactHolder = holder;
    // Each name selects an impact sprite, so it must match the art. Fire stays first, because
    // Strike uses entry 0 for the fire ball.
    const std::pair<const char*, const char*> kinds[] = {
        {"fire", "#ff4a1a"},   {"ice", "#8fe9ff"},      {"electricity", "#ffe94a"},
        {"poison", "#7cd13a"}, {"critical", "#ff3df2"}, {"explosive", "#ff8a1f"},
    };
    for (auto& [kind, hex] : kinds) {
        auto tmpl = ImpactTemplate(kind, Color::FromHex(hex));
        // The raw pointer has to be taken before the next line moves the template away.
        director.impactTemplates.emplace_back(tmpl.get());
        keep.push_back(std::move(tmpl));
    }
    WorldLabel(labels, "pooled impact effects", {-7.0f, 1.75f});
}

// Every easing, one lane each, markers crossing their lanes side by side.
void BuildEasings(GameObject* canvas) {
    const int n = static_cast<int>(std::size(kAllEases));
    // Rounds up so that an odd count still fits in two columns: 31 easings would give 16 and 15.
    // The panel's size follows from this, so a longer list makes it taller.
    const int perCol = (n + 1) / 2;
    const float laneH = 15.5f, labelW = 86, trackW = 150, colW = labelW + trackW + 26;
    const Vec2 size{2 * colW + 24, perCol * laneH + 48};
    GameObject* panel = Panel(canvas, "Easings", {1, 1}, {1, 1}, {-10, -10}, size);
    Label(panel, "Tweens: every easing", 18, {0, size.y * 0.5f - 18}, {size.x - 20, 24},
          TextAnchor::MiddleCenter);
    for (int i = 0; i < n; ++i) {
        // Fills the first column from top to bottom, then the second.
        const int col = i / perCol, row = i % perCol;
        const float x0 = -size.x * 0.5f + 16 + col * colW;
        const float y = size.y * 0.5f - 42 - row * laneH;
        Label(panel, EaseName(kAllEases[i]), 11, {x0 + labelW * 0.5f, y}, {labelW, laneH},
              TextAnchor::MiddleLeft);
        const float tx = x0 + labelW + 6;
        // Images are placed by their centre, so the track is shifted by half its width to begin at
        // tx, where the marker starts.
        UIImage* track = UI::MakeImage(panel, "Track", "", {trackW, 3}, {tx + trackW * 0.5f, y},
                                       Color::FromHex("#d9d0bf"));
        track->raycastTarget = false;
        // Despite its name this only alternates the marker's colour from lane to lane.
        const bool bounce = i % 2 == 0;
        UIImage* marker = UI::MakeImage(panel, "Marker", "", {9, 9}, {tx, y}, bounce ? kTeal : kOrange);
        marker->raycastTarget = false;
        RectTransform* rt = marker->rectTransform();
        Ref<RectTransform> ref(rt);
        // The tween runs a plain 0 to 1 and the setter turns it into a position, tx to tx + 150.
        // An ease that overshoots carries the marker past the ends of its track, which shows its
        // shape.
        DOValue<float>([] { return 0.0f; },
                       [ref, tx, trackW, y](float u) {
                           if (ref) ref->SetAnchoredPosition({tx + u * trackW, y});
                       },
                       1.0f, 1.2f, marker->gameObject())
            .SetEase(kAllEases[i])
            .SetLoops(-1, LoopType::Yoyo);
    }
}

// Borrowed pointers to the widgets that the pointer script aims at; the canvas owns the objects.
struct Widgets {
    Button* button = nullptr;
    Toggle* toggle = nullptr;
    Slider* slider = nullptr;
    ScrollRect* scroll = nullptr;
    // The visible window of the list, not its moving content, so the scripted drag aims at a fixed
    // place.
    RectTransform* scrollItem = nullptr;
};

Widgets BuildWidgets(GameObject* canvas, TestSceneDirector& director) {
    Widgets w;
    const Vec2 size{520, 214};
    GameObject* panel = Panel(canvas, "Widgets", {1, 0}, {1, 0}, {-10, 10}, size);
    // Positions count from the panel's centre, so its top left corner is at (-260, 107).
    const float left = -size.x * 0.5f, top = size.y * 0.5f;

    // Button with a click counter.
    w.button = UI::MakeButton(panel, "Button", "ui/button", {150, 60}, {left + 95, top - 48}, "Tap", 24);
    if (auto* img = w.button->GetComponent<UIImage>()) img->type = UIImage::Type::Sliced;
    w.button->transition = Selectable::Transition::SpriteSwap;
    w.button->pressedSprite = Sprites::Get("ui/button_pressed");
    Text* clicks = Label(panel, "clicks: 0", 16, {left + 95, top - 92}, {150, 22}, TextAnchor::MiddleCenter);
    Ref<Text> clicksRef(clicks);
    // Shared, because the listener goes on counting after this function has returned.
    auto count = std::make_shared<int>(0);
    w.button->onClick.AddListener([clicksRef, count] {
        if (clicksRef) clicksRef->text = "clicks: " + std::to_string(++*count);
    });

    // Toggle.
    UIImage* toggleBg = UI::MakeImage(panel, "Toggle", "ui/toggle_off", {76, 40}, {left + 60, top - 136});
    UIImage* toggleOn = UI::MakeImage(toggleBg->gameObject(), "On", "ui/toggle_on", {76, 40});
    // Lets the press through to the background image, which carries the Toggle.
    toggleOn->raycastTarget = false;
    w.toggle = toggleBg->gameObject()->AddComponent<Toggle>();
    w.toggle->graphic = toggleOn;
    w.toggle->SetIsOnWithoutNotify(false);
    Text* toggleText = Label(panel, "off", 16, {left + 135, top - 136}, {60, 22});
    Ref<Text> toggleRef(toggleText);
    w.toggle->onValueChanged.AddListener([toggleRef](bool on) {
        if (toggleRef) toggleRef->text = on ? "on" : "off";
    });

    // Slider with its value.
    GameObject* sliderGo =
        UI::MakeImage(panel, "Slider", "ui/slider_track", {170, 20}, {left + 95, top - 180})->gameObject();
    if (auto* img = sliderGo->GetComponent<UIImage>()) img->type = UIImage::Type::Sliced;
    w.slider = sliderGo->AddComponent<Slider>();
    GameObject* fillArea = UI::Element(sliderGo, "Fill Area", {0, 0});
    fillArea->GetComponent<RectTransform>()->Stretch();
    UIImage* fill = UI::MakeImage(fillArea, "Fill", "ui/slider_fill", {0, 0});
    fill->type = UIImage::Type::Sliced;
    fill->rectTransform()->Stretch();
    fill->raycastTarget = false;
    GameObject* handleArea = UI::Element(sliderGo, "Handle Slide Area", {0, 0});
    handleArea->GetComponent<RectTransform>()->Stretch();
    UIImage* knob = UI::MakeImage(handleArea, "Handle", "ui/slider_knob", {30, 30});
    knob->preserveAspect = true;
    w.slider->fillRect = fill->rectTransform();
    w.slider->handleRect = knob->rectTransform();
    // Raises no change event, so the label below is given the matching "0.20" by hand.
    w.slider->SetValueWithoutNotify(0.2f);
    Text* sliderText = Label(panel, "0.20", 16, {left + 205, top - 180}, {50, 22});
    Ref<Text> sliderRef(sliderText);
    w.slider->onValueChanged.AddListener([sliderRef](float v) {
        // to_string writes six decimals and the first four characters are kept: 0.2 becomes
        // "0.20". This cuts rather than rounds, so 0.999 shows as "0.99".
        if (sliderRef) sliderRef->text = std::to_string(v).substr(0, 4);
    });

    // Scroll view of rows.
    const Vec2 viewSize{150, 168};
    UIImage* view =
        UI::MakeImage(panel, "Scroll View", "", viewSize, {left + 330, top - 107}, Color::FromHex("#e6ddcc"));
    // The content is 14 * 28 = 392 tall in a window of 168, so the rows outside have to be
    // clipped.
    view->gameObject()->AddComponent<RectMask2D>();
    w.scroll = view->gameObject()->AddComponent<ScrollRect>();
    w.scroll->horizontal = false;
    const int rows = 14;
    const float rowH = 28;
    GameObject* content = UI::Element(view->gameObject(), "Content", {viewSize.x, rows * rowH});
    auto* crt = content->GetComponent<RectTransform>();
    // Anchored and pivoted at its top edge, so position 0 shows the first row and the content
    // extends downwards.
    crt->anchorMin = crt->anchorMax = {0.5f, 1};
    crt->pivot = {0.5f, 1};
    crt->SetAnchoredPosition({0, 0});
    w.scroll->content = crt;
    for (int i = 0; i < rows; ++i) {
        UIImage* row = UI::MakeImage(content, "Row", "", {viewSize.x - 10, rowH - 4}, {},
                                     i % 2 ? kPaper : Color::FromHex("#cfe8e6"));
        auto* rrt = row->rectTransform();
        rrt->SetAnchor({0.5f, 1});
        // Half a row is added to reach each centre: row 0 lies at -14 and row 13 at -378, which
        // fills the content exactly.
        rrt->SetAnchoredPosition({0, -rowH * (i + 0.5f)});
        row->raycastTarget = true;
        Label(row->gameObject(), "row " + std::to_string(i + 1), 14, {0, 0}, {viewSize.x - 24, rowH - 4});
    }
    w.scrollItem = view->rectTransform();

    // Localised line, switched between English and German by the director.
    GameObject* locBox = UI::Element(panel, "Localised", {170, 60}, {left + 470 - 35, top - 60});
    (void)locBox;
    Text* tag = Label(panel, "en", 15, {left + 463, top - 24}, {100, 20}, TextAnchor::MiddleCenter, kTeal);
    // The director's listener writes the language code here at each switch; "en" is just the text
    // before the first one.
    director.localeTag = tag;
    Text* loc = Label(panel, "", 17, {left + 463, top - 84}, {96, 96}, TextAnchor::MiddleCenter);
    loc->wrap = true;
    auto* lt = loc->gameObject()->AddComponent<LocalizedText>();
    lt->text = loc;
    lt->SetEntry("Game", "Drag to aim, release to shoot");
    Text* loc2 = Label(panel, "", 17, {left + 463, top - 160}, {96, 40}, TextAnchor::MiddleCenter, kOrange);
    auto* lt2 = loc2->gameObject()->AddComponent<LocalizedText>();
    lt2->text = loc2;
    // The entry's {0} is filled with the argument "42", which shows a formatted line beside the
    // plain one.
    lt2->SetEntry("Game", "Score: {0}", {"42"});
    return w;
}

}  // namespace

void LeaveTestScene() { ScenesLoadManager::LoadScene("MainScene", true); }

void BuildTestScene(Scene& s) {
    // The game's listeners (sounds, buttons) need a bus in every scene.
    s.CreateObject("EventManager")->AddComponent<EventManager>();
    GameObject* camGo = s.CreateObject("Main Camera");
    camGo->tag = "MainCamera";
    auto* cam = camGo->AddComponent<Camera>();
    cam->orthographicSize = 5;
    cam->backgroundColor = Color::FromHex("#2b3a55");
    camGo->transform().localPosition = {0, 0, -10};

    // Far backdrop behind the world demos.
    GameObject* bg = s.CreateObject("Backdrop");
    auto* bgSr = bg->AddComponent<SpriteRenderer>();
    bgSr->SetSprite("backgrounds/bg_2");
    bgSr->sortingLayerName = "Background";
    bgSr->sortingOrder = -10;
    bgSr->color = Color{0.75f, 0.78f, 0.85f, 1};
    if (bgSr->sprite.valid()) {
        Vec2 sz = bgSr->sprite.size();
        // The larger ratio covers the 22 by 10 area in both directions: an 11 by 10 sprite needs 2
        // and 1, so it is scaled by 2. The lower bound of 0.01 prevents division by zero.
        float k = std::max(22.0f / std::max(sz.x, 0.01f), 10.0f / std::max(sz.y, 0.01f));
        bg->transform().localScale = {k, k, 1};
    }

    GameObject* director = s.CreateObject("Director");

    // Created before the world and the widgets, because their builders write into its fields.
    auto* d = director->AddComponent<TestSceneDirector>();

    GameObject* labels = s.CreateObject("WorldLabels");
    labels->AddComponent<RectTransform>();
    // Below the main canvas at 10, so the panels cover the world labels where they meet.
    labels->AddComponent<Canvas>()->sortingOrder = 5;

    // The pool copies its templates for as long as the scene runs, so the scene keeps them.
    auto keep = std::make_shared<std::vector<std::unique_ptr<GameObject>>>();
    BuildWorld(s, *d, labels, *keep);

    GameObject* canvas = s.CreateObject("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>()->sortingOrder = 10;
    BuildEasings(canvas);
    Text* title =
        UI::MakeLabel(canvas, "Title", "Toolkit showcase", 26, {360, 36}, {}, TextAnchor::MiddleLeft, kPaper);
    title->outlineColor = kInk;
    title->outlineWidth = 3;
    title->rectTransform()->SetAnchor({0, 1});
    title->rectTransform()->SetAnchoredPosition({196, -28});
    Widgets w = BuildWidgets(canvas, *d);
    Button* back = UI::MakeButton(canvas, "BackButton", "ui/button", {150, 56}, {}, "Back", 26);
    back->GetComponent<RectTransform>()->SetAnchor({1, 1});
    back->GetComponent<RectTransform>()->SetAnchoredPosition({-95, -40});
    back->onClick.AddListener([] { LeaveTestScene(); });

    UIImage* finger =
        UI::MakeImage(canvas, "Pointer", "effects/trajectory_dot", {26, 26}, {}, Color{1, 1, 1, 0});
    // The finger lies right under the scripted pointer and would otherwise catch the presses meant
    // for the widgets.
    finger->raycastTarget = false;
    finger->rectTransform()->SetAnchor({0, 0});
    d->finger = finger->rectTransform();

    // The scripted pointer: toggle on, drag the slider, scroll the list, tap and hold the button.
    auto& sc = d->script;
    RectTransform* btn = w.button->GetComponent<RectTransform>();
    RectTransform* tog = w.toggle->GetComponent<RectTransform>();
    RectTransform* sld = w.slider->GetComponent<RectTransform>();
    RectTransform* scr = w.scrollItem;
    sc.push_back({0.5f, PointerPhase::Down, tog, {}});
    sc.push_back({0.6f, PointerPhase::Up, tog, {}});
    sc.push_back({0.8f, PointerPhase::Down, btn, {}});
    sc.push_back({0.9f, PointerPhase::Up, btn, {}});
    // Eleven steps from -51 to 34 across a track 170 wide. At a canvas scale of 1 that is from (85
    // - 51) / 170 = 0.2, the slider's starting value, to (85 + 34) / 170 = 0.7.
    for (int i = 0; i <= 10; ++i)
        sc.push_back({1.0f + 0.08f * i,
                      i == 0 ? PointerPhase::Down : PointerPhase::Move,
                      sld,
                      {-51.0f + 8.5f * i, 0}});
    // Released where the last move ended, so lifting the pointer does not change the value.
    sc.push_back({1.9f, PointerPhase::Up, sld, {34, 0}});
    // The drag covers 120 pixels, from 50 to -70. At a canvas scale of 1 both ends lie within the
    // window's half height of 84.
    for (int i = 0; i <= 6; ++i)
        sc.push_back({2.0f + 0.07f * i,
                      i == 0 ? PointerPhase::Down : PointerPhase::Move,
                      scr,
                      {0, 50.0f - 20.0f * i}});
    sc.push_back({2.5f, PointerPhase::Up, scr, {0, -70}});
    // Held for half a second, so the pressed sprite can be seen before the release.
    sc.push_back({2.8f, PointerPhase::Down, btn, {}});
    sc.push_back({3.3f, PointerPhase::Up, btn, {}});

    // This function's own share of the templates ends when it returns. Without the keeper they
    // would be freed before the director's Start could warm the pool.
    director->AddComponent<TemplateKeeper>()->templates = keep;
}

}  // namespace qm::game
