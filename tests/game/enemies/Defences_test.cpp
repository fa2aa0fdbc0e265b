/*
 * Tests what stands between an enemy and a shot: shields, helmets and defences set off by an
 * approaching projectile; a chain of hinged links comes last. Each test builds a few objects in
 * code and runs a frame or more so that components can set themselves up. Most then call Hit,
 * ShouldFire or OnTriggerEnter2D directly instead of waiting for physics to bring objects
 * together. Hit returns the object that stopped the shot, or null when a loose helmet lets it
 * pass, so the return value matters as much as the damage.
 */
#include "engine/physics/Joint2D.h"
#include "engine/render/Renderer.h"
#include "tests/game/enemies/EnemyFixture.h"

namespace qm::test {
namespace {

// Anchors come out of transform arithmetic, for which exact float equality would be too strict.
bool Near(Vec2 a, Vec2 b, float eps = 1e-3f) { return Vec2::Distance(a, b) <= eps; }

class DefenceTest : public EnemyTest {
protected:
    /// A shield object with a sprite, a body and a box, under `parent` (or at the top level).
    ShieldController* Shield(ShieldType type, GameObject* parent = nullptr) {
        GameObject* go = parent ? parent->CreateChild("Shield") : engine.CreateObject("Shield");
        go->tag = "Enemy";
        go->AddComponent<SpriteRenderer>()->sprite = Sprite::Placeholder();
        // Kinematic, so gravity does not pull the shield away between frames.
        go->AddComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
        go->AddComponent<BoxCollider2D>()->SetSize({1, 2});
        auto* s = go->AddComponent<ShieldController>();
        // A resistance of 1 to fire makes wood ignore fire altogether, which the table of hit
        // sequences relies on.
        s->Resistances = {{ShieldType::WOODEN, {{DamageType::FIRE, 1}}}};
        s->Init(type);
        return s;
    }
    /// A helmet of `health` on the head of an enemy figure.
    HelmetController* Helmet(Character* wearer, float health) {
        GameObject* head = wearer->HeadPart()->gameObject();
        GameObject* h = head->CreateChild("Helmet");
        // The tag has an effect: a projectile that the helmet deflects takes it over.
        h->tag = wearer->gameObject()->tag;
        h->transform().localPosition = {0, 0.3f, 0};
        h->AddComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
        h->AddComponent<CircleCollider2D>()->SetRadius(0.5f);
        auto* hc = h->AddComponent<HelmetController>();
        hc->Health = health;
        return hc;
    }
};

TEST_F(DefenceTest, ShieldStatesFollowTheHitsTheyTake) {
    struct Case {
        const char* name;
        ShieldType type;
        std::vector<DamageType> hits;
        bool cracked, broken;
    };
    const auto P = DamageType::PHYSICAL, F = DamageType::FIRE, B = DamageType::BLACKHOLE;
    // Wood has two steps: the first hit that counts cracks it, the second breaks it. In the fourth
    // row five hits land but only the two physical ones count, so the shield still ends up broken.
    const Case cases[] = {
        {"wood cracks on the first hit", ShieldType::WOODEN, {P}, true, false},
        {"wood breaks on the second", ShieldType::WOODEN, {P, P}, true, true},
        {"a resisted type leaves wood whole", ShieldType::WOODEN, {F, F, F, F}, false, false},
        {"resisted hits never count", ShieldType::WOODEN, {F, P, F, F, P}, true, true},
        {"a black hole passes without effect", ShieldType::WOODEN, {B, B, P}, true, false},
        {"iron stays whole for ever", ShieldType::IRON, {P, P, P, P, P, P, F}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShieldController* s = Shield(c.type);
        engine.RunFrames(1);
        for (DamageType t : c.hits) {
            Projectile* p = Shot({-2, 1}, {10, 0}, 50, t);
            // Every hit is reported as stopped by the shield, including resisted ones, black holes
            // and the one that breaks it. Only the state tells them apart.
            EXPECT_EQ(s->Hit(s->gameObject(), *p), s->gameObject());
        }
        EXPECT_EQ(s->isWoodenDamaged, c.cracked);
        EXPECT_EQ(s->isBroken, c.broken);
        // A cracked shield still counts as a defence; only a broken one stops doing so.
        EXPECT_EQ(s->defenceKind(), c.broken ? DefenceKind::None : DefenceKind::Shield);
        engine.RunFrames(1);
    }
}

TEST_F(DefenceTest, AShieldOfTypeNoneIsRemovedAtSetUp) {
    ShieldController* s = Shield(ShieldType::NONE);
    // The Ref turns false once its object is gone, whereas a raw pointer would be left dangling
    // and could not be checked.
    Ref<GameObject> go = s->gameObject();
    engine.RunFrames(1);
    EXPECT_FALSE(go);
}

TEST_F(DefenceTest, ABrokenShieldLeavesItsSwordsmanAndTellsIt) {
    auto* sw = Figure<EnemySwordsmanController>("Swordsman", {5, 0});
    sw->gameObject()->AddComponent<Animator>("swordsman");
    // The swordsman keeps his own record of the shield type besides the shield object below him.
    // Both have to change when the shield breaks, or he would go on acting as if covered.
    sw->Shield = ShieldType::WOODEN;
    ShieldController* s = Shield(ShieldType::WOODEN, sw->gameObject());
    Marker({-1000, 0});
    engine.RunFrames(2);
    EXPECT_TRUE(sw->animator()->GetBool("hasShield"));
    // Two physical hits are just enough to break wood.
    for (int i = 0; i < 2; ++i) s->Hit(s->gameObject(), *Shot({0, 1}, {10, 0}, 30, DamageType::PHYSICAL));
    EXPECT_EQ(sw->Shield, ShieldType::NONE);
    EXPECT_FALSE(sw->animator()->GetBool("hasShield"));
    // Checked before another frame runs: the shield is detached within the hit itself.
    EXPECT_EQ(s->transform().parent(), nullptr);
    engine.RunFrames(1);
    EXPECT_EQ(sw->gameObject()->GetComponentInChildren<ShieldController>(true), nullptr);
}

TEST_F(DefenceTest, AShieldOnTheFlightLineSparesTheBody) {
    auto* enemy = Figure<Character>("Enemy", {5, 0});
    ShieldController* s = Shield(ShieldType::IRON, enemy->gameObject());
    // With the enemy at x = 5 this puts the shield at x = 4, covering 3.5 to 4.5. The shot is at x
    // = 4.9 when it touches the head, already past the shield, so the shield must be found by
    // looking back along the flight line.
    s->transform().localPosition = {-1, 1.5f, 0};
    engine.RunFrames(2);
    // A shot that touches the head, flying right along y = 1.5 through the shield.
    Projectile* p = Shot({4.9f, 1.5f}, {20, 0}, 40, DamageType::PHYSICAL);
    EXPECT_EQ(enemy->Hit(enemy->HeadPart()->gameObject(), *p), s->gameObject());
    EXPECT_FLOAT_EQ(enemy->Damaged, 0);
}

TEST_F(DefenceTest, AHelmetDeflectsUntilKnockedOffAndIsThenInertDebris) {
    auto* enemy = Figure<Character>("Enemy", {5, 0});
    HelmetController* h = Helmet(enemy, 20);
    int broken = 0;
    h->onHelmetBroken.Connect([&] { ++broken; });
    engine.RunFrames(2);
    EXPECT_EQ(h->gameObject()->layer, enemy->gameObject()->layer) << "helmets take their wearer's layer";

    Projectile* first = Shot({2, 3}, {20, 0}, 15, DamageType::PHYSICAL);
    // The ball needs a dynamic body, since the deflection is read from that body's velocity below.
    first->gameObject()->AddComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Dynamic);
    // The speed before the impact, set by hand because no physics step has run for this ball.
    first->oldVelocity2D = {20, 0};
    EXPECT_EQ(h->Hit(h->gameObject(), *first), h->gameObject());
    EXPECT_FALSE(h->isKnockedOff);
    // 20 health less 15 damage leaves 5, so the helmet holds and throws the ball back.
    EXPECT_FLOAT_EQ(h->Health, 5);
    EXPECT_EQ(first->gameObject()->tag, "Enemy") << "the deflected ball now carries the helmet's tag";
    EXPECT_LT(first->body()->velocity().x, 0) << "and flies back";

    // The same 15 damage is now more than the 5 left, which knocks the helmet off. This hit is
    // still stopped: the helmet gives way only for the shots after it.
    Projectile* second = Shot({2, 3}, {20, 0}, 15, DamageType::PHYSICAL);
    EXPECT_EQ(h->Hit(h->gameObject(), *second), h->gameObject());
    EXPECT_TRUE(h->isKnockedOff);
    EXPECT_EQ(broken, 1);
    EXPECT_EQ(h->gameObject()->tag, "Untagged");
    EXPECT_EQ(h->transform().parent(), nullptr);
    EXPECT_EQ(h->defenceKind(), DefenceKind::None);

    // Lying loose, it stops nothing and is not knocked off again.
    Projectile* third = Shot({2, 3}, {20, 0}, 15, DamageType::PHYSICAL);
    EXPECT_EQ(h->Hit(h->gameObject(), *third), nullptr);
    EXPECT_EQ(broken, 1);
    // Places the loose helmet at y = 1, right on the line of the next shot towards the body. Still
    // counted as a defence, it would take the hit.
    h->transform().SetPosition(Vec3{4, 1, 0});
    Projectile* ground = Shot({4.9f, 1}, {20, 0}, 15, DamageType::PHYSICAL);
    enemy->Hit(enemy->gameObject()->transform().Find("Body")->gameObject(), *ground);
    EXPECT_FLOAT_EQ(enemy->Damaged, 15) << "a loose helmet on the line no longer shields the body";
    EXPECT_EQ(h->gameObject()->layer, Layers::Debris);
}

TEST_F(DefenceTest, BlackHolesPassHelmets) {
    auto* enemy = Figure<Character>("Enemy", {5, 0});
    HelmetController* h = Helmet(enemy, 20);
    engine.RunFrames(2);
    // The damage of 500 is far above the health of 20, so an unchanged health can only mean that
    // the hit was ignored.
    h->Hit(h->gameObject(), *Shot({2, 3}, {20, 0}, 500, DamageType::BLACKHOLE));
    EXPECT_FLOAT_EQ(h->Health, 20);
    EXPECT_FALSE(h->isKnockedOff);
}

TEST_F(DefenceTest, EnemiesWearTheHelmetsOfTheListInTurn) {
    // This vector owns the templates and refs merely points at them, so it has to live until the
    // last enemy has been dressed.
    std::vector<std::unique_ptr<GameObject>> helmets;
    std::vector<Ref<GameObject>> refs;
    for (const char* n : {"A", "B", "C"}) {
        helmets.push_back(MakeTemplate(n));
        helmets.back()->AddComponent<SpriteRenderer>();
        refs.emplace_back(helmets.back().get());
    }
    std::vector<std::string> worn;
    for (int i = 0; i < 4; ++i) {
        // The holder sits on a head bone whose picture is drawn at a figure's sorting base.
        GameObject* bone = engine.CreateObject("HeadBone");
        auto* face = bone->AddComponent<SpriteRenderer>();
        face->sortingLayerName = "Characters";
        // A different order in each round, 28, 128, 228 and 328, so the helmet has to take its own
        // from this picture; a fixed number would fit one round at most.
        face->sortingOrder = 100 * i + 28;
        GameObject* head = bone->CreateChild("HelmetPoint");
        head->tag = "Enemy";
        head->AddComponent<EnemyHelmet>()->Helmets = refs;
        engine.RunFrames(1);
        ASSERT_EQ(head->transform().childCount(), 1u);
        GameObject* h = head->transform().GetChild(0).gameObject();
        // The templates are named by a single letter, so the first letter of the copy's name tells
        // which one it was made from.
        worn.push_back(h->name.substr(0, 1));
        EXPECT_EQ(h->tag, "Enemy");
        // Worn helmets are mirrored horizontally.
        EXPECT_FLOAT_EQ(h->transform().localScale.x, -1);
        auto* sr = h->GetComponent<SpriteRenderer>();
        EXPECT_EQ(sr->sortingLayerName, "Characters");
        EXPECT_EQ(sr->sortingOrder, face->sortingOrder + 1) << "drawn over the head";
    }
    // Each round creates a new EnemyHelmet, so the turn is kept across components and not inside
    // one. After the third helmet it starts again with the first.
    EXPECT_EQ(worn, (std::vector<std::string>{"A", "B", "C", "A"}));
}

// ---- active defences

class ActiveDefenceTest : public DefenceTest {
protected:
    /// An enemy shooter-like figure with an animator that has "lerpForce" and a defence child.
    template <class D>
    D* Defended(Vec2 pos) {
        auto* enemy = Figure<CharacterEnemy>("Enemy", pos);
        enemy->gameObject()->AddComponent<Animator>("archer");
        GameObject* d = enemy->gameObject()->CreateChild("Defence");
        // This tag decides whose side the defence is on: projectiles tagged "Enemy" count as its
        // own.
        d->tag = "Enemy";
        auto* def = d->AddComponent<D>();
        // The waiting times in the tests below are built on these 3 s.
        def->CooldownTime = 3;
        return def;
    }
    // The arguments vary what ShouldFire looks at: the side by tag, whether there is a Projectile
    // component, and the layer. The object sits on the projectile layer by default even without
    // that component.
    Collider2D* Intruder(const char* tag, bool projectile, int layer = Layers::Projectile) {
        GameObject* go = engine.CreateObject("Intruder");
        go->tag = tag;
        go->layer = layer;
        auto* c = go->AddComponent<CircleCollider2D>();
        c->SetRadius(0.2f);
        if (projectile) go->AddComponent<Projectile>();
        return c;
    }
};

TEST_F(ActiveDefenceTest, OnlyTheOtherSidesProjectilesFireADefence) {
    auto* d = Defended<EnemyCharacterDefence>({5, 0});
    engine.RunFrames(2);
    struct Case {
        const char* name;
        Collider2D* other;
        bool fires;
    };
    // Only the first row has the other side's tag, a Projectile component and a layer other than
    // debris. The falling limb lacks just the component and the last row just the right layer, so
    // neither tag nor layer is enough alone.
    const Case cases[] = {
        {"the player's ball", Intruder("Player", true), true},
        {"an enemy's own arrow", Intruder("Enemy", true), false},
        {"a loose helmet", Intruder("Untagged", false, Layers::Debris), false},
        {"a falling limb", Intruder("Player", false), false},
        {"a projectile knocked onto the debris layer", Intruder("Player", true, Layers::Debris), false},
    };
    for (const Case& c : cases) EXPECT_EQ(d->ShouldFire(*c.other), c.fires) << c.name;

    Collider2D* ball = cases[0].other;
    // Each state is undone before the next one is set, so that every refusal has a single cause.
    d->character->gameObject()->GetComponent<Animator>()->SetFloat("lerpForce", 0.4f);
    EXPECT_FALSE(d->ShouldFire(*ball)) << "not while drawing a shot";
    d->character->gameObject()->GetComponent<Animator>()->SetFloat("lerpForce", 0);
    d->character->isShocked = true;
    EXPECT_FALSE(d->ShouldFire(*ball)) << "not while shocked";
    d->character->isShocked = false;
    d->character->isFrozen = true;
    EXPECT_FALSE(d->ShouldFire(*ball)) << "not while frozen";
    d->character->isFrozen = false;

    // Called by hand in place of a physics contact; this is what uses the defence up and starts
    // the cooldown.
    d->OnTriggerEnter2D(*ball);
    EXPECT_FALSE(d->isReady);
    EXPECT_FALSE(d->ShouldFire(*ball)) << "cooling down";
    // Just over the cooldown of 3 s.
    RunFor(3.05);
    EXPECT_TRUE(d->isReady);
}

// Counts what its detection circle reports, telling its own figure's parts apart.
struct ReportingDefence : EnemyCharacterDefence {
    QM_COMPONENT(ReportingDefence)
    int ownParts = 0, others = 0;
    // Counts first and then hands the contact on, so the defence behaves as usual. While no
    // character is known, a contact counts as foreign.
    void OnTriggerEnter2D(Collider2D& other) override {
        const Character* c = character.get();
        (c && other.transform().IsChildOf(c->transform()) ? ownParts : others) += 1;
        EnemyCharacterDefence::OnTriggerEnter2D(other);
    }
};

TEST_F(ActiveDefenceTest, TheDetectionCircleNeverPairsWithItsOwnFiguresParts) {
    auto* enemy = Figure<CharacterEnemy>("Enemy", {5, 0});
    constexpr int kGroup = 77;  // as the figure's rig gives every part one group when it wakes
    // Done before the defence is added, because its body is expected to take over the group the
    // figure's parts already have.
    for (Rigidbody2D* rb : enemy->gameObject()->GetComponentsInChildren<Rigidbody2D>(true))
        rb->SetIgnoreCollisionGroup(kGroup);
    GameObject* d = enemy->gameObject()->CreateChild("Defence");
    d->tag = "Enemy";
    auto* def = d->AddComponent<ReportingDefence>();
    // A radius of 4 takes in the whole figure, so without the shared group its parts would be
    // reported as contacts.
    def->DetectionRadius = 4;
    def->DetectionHeight = 1;
    engine.RunFrames(3);
    // The test never adds this body: the defence makes its own for the detection circle.
    ASSERT_NE(d->GetComponent<Rigidbody2D>(), nullptr);
    EXPECT_EQ(d->GetComponent<Rigidbody2D>()->ignoreCollisionGroup(), kGroup);
    EXPECT_EQ(def->ownParts, 0);

    GameObject* other = engine.CreateObject("Other");
    // Well inside the circle and without a group. This guards against a circle that reports
    // nothing at all, which would also pass the check above.
    other->transform().localPosition = {5, 1, 0};
    other->AddComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
    other->AddComponent<CircleCollider2D>()->SetRadius(0.2f);
    engine.RunFrames(3);
    EXPECT_EQ(def->others, 1) << "what is not its own figure is still seen";
    EXPECT_EQ(def->ownParts, 0);
}

TEST_F(ActiveDefenceTest, TheBubbleStaysUpHalfTheCooldownAndSwallowsProjectiles) {
    auto bubble = MakeTemplate("Bubble");
    bubble->tag = "Enemy";
    // The size of the raised bubble: it starts at 0 and is expected to grow to 2.
    bubble->transform().localScale = {2, 2, 1};
    bubble->AddComponent<EnemyShieldAbsorber>();
    auto* d = Defended<EnemyCharacterDefenceShield>({5, 0});
    // The local unique_ptr keeps the template alive for the whole test; the defence only refers to
    // it.
    d->ShieldPrefab = bubble.get();
    engine.RunFrames(2);
    EnemyShieldAbsorber* s = d->shield.get();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->transform().parent(), nullptr) << "detached into the scene";
    // Half of the 3 s cooldown.
    EXPECT_FLOAT_EQ(s->Time, 1.5f);
    EXPECT_FLOAT_EQ(s->transform().localScale.x, 0) << "hidden until raised";

    Collider2D* ball = Intruder("Player", true);
    d->OnTriggerEnter2D(*ball);
    RunFor(0.4);
    EXPECT_NEAR(s->transform().localScale.x, 2, 1e-3f);
    // Taken before the absorber destroys the projectile, since the raw pointer is of no use
    // afterwards.
    Ref<GameObject> shot = ball->gameObject();
    s->OnTriggerEnter2D(*ball);
    engine.RunFrames(1);
    EXPECT_FALSE(shot) << "the projectile is eaten";
    // About 1.9 s since it was raised, which covers the 1.5 s it stays up and the time it needs to
    // shrink.
    RunFor(1.5);
    EXPECT_NEAR(s->transform().localScale.x, 0, 1e-3f) << "down again after 1.5 s";
    // This brings the total to about 3.1 s, just past the cooldown.
    RunFor(1.2);
    EXPECT_TRUE(d->isReady) << "and ready again after 3 s";

    // The bubble is detached from the enemy, so it does not vanish along with him and has to be
    // removed explicitly when he dies.
    Ref<GameObject> bubbleObject = s->gameObject();
    d->character->Die();
    RunFor(0.5);
    EXPECT_FALSE(bubbleObject) << "removed after its enemy dies";
}

TEST_F(ActiveDefenceTest, TeleportLandsOnAFreePointOrStaysReady) {
    auto* d = Defended<EnemyCharacterDefenceTeleport>({5, 0});
    // The zone runs from x = 20 to x = 30 and has almost no height, so only x is left to chance.
    d->TeleportZone = {20, 0, 10, 0.01f};
    engine.RunFrames(2);
    Collider2D* ball = Intruder("Player", true);
    // Far from both the figure and the zone, so the ball's own collider cannot take up a landing
    // point.
    ball->transform().SetPosition(Vec3{-50, 0, 0});
    d->OnTriggerEnter2D(*ball);
    EXPECT_TRUE(d->character->isFrozen) << "untouchable while it blinks";
    RunFor(0.4);
    Vec3 at = d->character->transform().position();
    EXPECT_GE(at.x, 20);
    EXPECT_LE(at.x, 30);
    EXPECT_FALSE(d->character->isFrozen);
    // The blink changes scale and colliders for a moment. Both must be restored, or the enemy
    // would stay shrunken or could not be hit.
    EXPECT_NEAR(d->character->transform().localScale.x, 1, 1e-3f);
    for (Collider2D* c : d->character->GetComponentsInChildren<Collider2D>()) EXPECT_TRUE(c->enabled());

    // Every point of the zone taken by another enemy: no blink, still ready.
    auto* blocker = Figure<CharacterEnemy>("Blocker", {25, 0});
    // 30 wide around x = 25, it covers 10 to 40 and so the whole zone.
    blocker->gameObject()->AddComponent<BoxCollider2D>()->SetSize({30, 6});
    RunFor(3.1);
    // Being ready has to be certain first: a defence still cooling down would not blink either,
    // and the check would prove nothing.
    ASSERT_TRUE(d->isReady);
    d->OnTriggerEnter2D(*ball);
    // A blink that finds no room does not cost the cooldown.
    EXPECT_TRUE(d->isReady);
    EXPECT_FALSE(d->character->isFrozen);
}

// Three links hanging from a static hook, a weight on the last one: each link is hinged to the
// one above it, the weight to the last link.
TEST_F(DefenceTest, AChainHangsLinkByLinkFromItsStart) {
    constexpr float kHeight = 0.24f;
    GameObject* hook = engine.CreateObject("Hook");
    hook->transform().localPosition = {0, 5, 0};
    auto* start = hook->AddComponent<Rigidbody2D>();
    start->SetBodyType(RigidbodyType2D::Static);
    GameObject* chainGo = engine.CreateObject("Chain");
    // The same place as the hook, which is why the first link's anchor on the hook comes out as 0,
    // 0.
    chainGo->transform().localPosition = {0, 5, 0};
    auto* chain = chainGo->AddComponent<ChainController>();
    chain->ChainStart = start;
    std::vector<GameObject*> links;
    for (int i = 0; i < 3; ++i) {
        GameObject* link = chainGo->CreateChild("Link" + std::to_string(i));
        // Each link hangs 0.24 below the one before, so the third sits at y = 4.52.
        link->transform().localPosition = {0, -kHeight * static_cast<float>(i), 0};
        link->AddComponent<ChainPartMarker>();
        // Body and hinge sit on a child of the marked link: they count when on or below it.
        GameObject* body = link->CreateChild("Body");
        body->AddComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Dynamic);
        body->AddComponent<CircleCollider2D>()->SetRadius(0.05f);
        body->AddComponent<HingeJoint2D>();
        links.push_back(link);
    }
    // Has a body but no marker. It is the last child, so a chain built from bodies alone would
    // wrongly hang the weight on it.
    chainGo->CreateChild("NotALink")->AddComponent<Rigidbody2D>();
    GameObject* weight = engine.CreateObject("Weight");
    // Starts off to the side, about 1.41 from the hook and farther than the chain reaches, so the
    // joints have to pull it in.
    weight->transform().localPosition = {1, 4, 0};
    weight->AddComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Dynamic);
    weight->AddComponent<CircleCollider2D>()->SetRadius(0.2f);
    auto* end = weight->AddComponent<HingeJoint2D>();
    chain->ChainEnd = end;
    engine.RunFrames(1);

    auto hinge = [&](int i) { return links[i]->GetComponentInChildren<HingeJoint2D>(); };
    EXPECT_EQ(hinge(0)->connectedBody(), start);
    EXPECT_TRUE(Near(hinge(0)->connectedAnchor(), {0, 0}));
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(hinge(i)->connectedBody(), links[i - 1]->GetComponentInChildren<Rigidbody2D>());
        // In the coordinates of the link above, the joint lies one link height below that link's
        // origin.
        EXPECT_TRUE(Near(hinge(i)->connectedAnchor(), {0, -kHeight}));
    }
    EXPECT_EQ(end->connectedBody(), links[2]->GetComponentInChildren<Rigidbody2D>());
    // The weight gets the same offset as a further link would, no matter where it started.
    EXPECT_TRUE(Near(end->connectedAnchor(), {0, -kHeight}));

    // Let it swing and settle: the weight stays within the chain's reach of the hook.
    RunFor(3);
    // Three gaps of 0.24 make 0.72 from hook to weight. The limit of 1.01 leaves room for joints
    // that give a little under load.
    const float reach = 4 * kHeight + 0.05f;
    EXPECT_LE(Vec2::Distance(weight->transform().position().xy(), {0, 5}), reach);
    EXPECT_LT(weight->transform().position().y, 5);
}

}  // namespace
}  // namespace qm::test
