// A physics frame of a battle-sized world through the engine layer, side by side
// with the same bodies stepped on a bare b2World: 8 figures of 11 capsule parts
// (4 alive and animated as kinematic bodies, 4 fallen as rag dolls), 30 magic
// balls in flight (dynamic triggers, relaunched when they leave the field) and
// 200 debris pieces (re-dropped a few per frame so the pile never fully sleeps).
//
// BM_SideBySide interleaves both in one loop and reports the ratio engine/bare.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Physics2D.h"

using namespace qm;

namespace {

constexpr int kFigures = 8;
// Figures 0 to 3 are alive and 4 to 7 fallen. Both worlds split them by index, so the living ones
// must come first.
constexpr int kAliveFigures = 4;
constexpr int kBalls = 30;
constexpr int kDebris = 200;
// Read by both worlds on each frame, the settling frames of their constructors included, so a
// benchmark that changes it has to do so before it builds them.
int g_redropPerFrame = 4;  // 0: the pile settles and sleeps
constexpr float kDt = 0.02f;

// One figure: part name, parent index, local position, capsule size (w, h).
struct PartSpec {
    // Index into kParts, or -1 for the figure's root. A parent must stand before its children,
    // because both builders look it up among the parts already made.
    int parent;
    // The part's pivot, measured from its parent's pivot. Part 4 hangs on 3, 1 and 0, so it sits
    // at (0, 0.5) + (-0.1, 0.8) + (0, -0.6) = (-0.1, 0.7) from the root.
    Vec2 local;
    Vec2 size;
};
constexpr PartSpec kParts[11] = {
    {-1, {0, 0}, {0.35f, 0.5f}},                                        // pelvis
    {0, {0, 0.5f}, {0.4f, 0.9f}},                                       // torso
    {1, {0, 0.9f}, {0.45f, 0.45f}},                                     // head
    {1, {-0.1f, 0.8f}, {0.15f, 0.6f}}, {3, {0, -0.6f}, {0.13f, 0.6f}},  // left arm
    {1, {0.1f, 0.8f}, {0.15f, 0.6f}},  {5, {0, -0.6f}, {0.13f, 0.6f}},  // right arm
    {0, {-0.1f, 0}, {0.18f, 0.7f}},    {7, {0, -0.7f}, {0.16f, 0.7f}},  // left leg
    {0, {0.1f, 0}, {0.18f, 0.7f}},     {9, {0, -0.7f}, {0.16f, 0.7f}},  // right leg
};

// Degrees, as a pure function of time, so either world can ask for the pose at any moment without
// stored state. The swing stays within 25 degrees either way, well inside the joints' limit of 70.
float LimbAngle(int figure, int part, double t) {
    if (part == 0) return 0;
    return 25.0f * static_cast<float>(std::sin(t * 4.0 + figure * 0.7 + part * 0.9));
}
// Five columns by three rows give 15 places, so balls 0 and 15 start at the same point. Their
// velocities differ, (14, 6) against (15, 6), and as triggers they do not push each other.
Vec2 BallStart(int i) { return {-20.0f + (i % 5) * 0.5f, 2.0f + (i % 3)}; }
Vec2 BallVelocity(int i) { return {14.0f + (i % 7), 6.0f + (i % 5)}; }
// The integer division picks the row: 40 pieces to a row, five rows for 200. Piece 45 is column 5
// of row 1, at (-7.5, 6.4).
Vec2 DebrisDrop(int i) { return {-10.0f + (i % 40) * 0.5f, 6.0f + (i / 40) * 0.4f}; }

// ------------------------------------------------------------ engine world

/// Plays the figure's "animation": limbs swing about their pivots.
struct Swing : Component {
    QM_COMPONENT(Swing)
    int figure = 0;
    std::vector<Ref<GameObject>> parts;
    void Update() override {
        double t = Time::time();
        // Starts at 1 because the pelvis does not swing.
        for (size_t p = 1; p < parts.size(); ++p)
            parts[p]->transform().localRotation = LimbAngle(figure, int(p), t);
    }
};

/// Relaunches balls that left the field and re-drops a few debris pieces each frame.
struct Recycler : Component {
    QM_COMPONENT(Recycler)
    std::vector<Ref<Rigidbody2D>> balls, debris;
    // Carried over from frame to frame, so the pieces take turns: at four a frame, each of the 200
    // is dropped again every 50 frames.
    int next = 0;
    void Update() override {
        for (size_t i = 0; i < balls.size(); ++i) {
            Rigidbody2D* b = balls[i].get();
            // The ground cannot stop a trigger, so balls fall through it and are caught below -4.
            // The left side needs no test, since balls are launched rightwards at 14 or more.
            if (b->position().y < -4 || b->position().x > 25) {
                b->SetPosition(BallStart(int(i)));
                b->SetVelocity(BallVelocity(int(i)));
            }
        }
        // The wrap divides by the list's size, so the list must be filled before the first frame;
        // the constructor does that before it settles the world.
        for (int k = 0; k < g_redropPerFrame; ++k, next = (next + 1) % int(debris.size())) {
            Rigidbody2D* d = debris[next].get();
            d->SetPosition(DebrisDrop(next));
            d->SetVelocity({0, 0});
        }
    }
};

// Builds the scene out of engine objects. BareWorld repeats the same sizes, places and masses by
// hand, so a change to one has to be made in the other or the ratio compares different loads.
struct EngineWorld {
    std::unique_ptr<Engine> engine;
    EngineWorld() {
        engine = std::make_unique<Engine>(EngineConfig{.virtualClock = true, .virtualFrameDt = kDt});
        Engine& e = *engine;
        GameObject* ground = e.CreateObject("ground");
        // The slab is 1 thick and centred at -0.5, which puts its top at y = 0.
        ground->transform().localPosition = {0, -0.5f, 0};
        ground->AddComponent<BoxCollider2D>()->SetSize({80, 1});
        for (int f = 0; f < kFigures; ++f) {
            bool alive = f < kAliveFigures;
            GameObject* root = e.CreateObject("figure");
            root->transform().localPosition = {-8.0f + f * 2.2f, alive ? 1.4f : 0.6f, 0};
            if (!alive) root->transform().localRotation = 90;
            auto* swing = root->AddComponent<Swing>();
            swing->figure = f;
            std::vector<GameObject*> made;
            for (int p = 0; p < 11; ++p) {
                const PartSpec& s = kParts[p];
                GameObject* parent = s.parent < 0 ? root : made[s.parent];
                GameObject* go = parent->CreateChild("part");
                go->transform().localPosition = {s.local.x, s.local.y, 0};
                auto* rb = go->AddComponent<Rigidbody2D>();
                rb->SetBodyType(alive ? RigidbodyType2D::Kinematic : RigidbodyType2D::Dynamic);
                rb->SetIgnoreCollisionGroup(f + 1);
                auto* cap = go->AddComponent<CapsuleCollider2D>();
                cap->SetSize(s.size);
                // A capsule hangs below its pivot, as a limb does from its joint. The head, part
                // 2, is the exception and rises above the neck.
                cap->SetOffset({0, p == 2 ? s.size.y * 0.5f : -s.size.y * 0.5f});
                if (s.parent >= 0) {
                    auto* h = go->AddComponent<HingeJoint2D>();
                    h->SetConnectedBody(made[s.parent]->GetComponent<Rigidbody2D>());
                    h->SetUseLimits(true);
                    h->SetLimits({-70, 70});
                }
                made.push_back(go);
                swing->parts.emplace_back(go);
            }
            // A fallen figure's limbs belong to the physics; a running Swing would overwrite their
            // rotation on each frame.
            if (!alive) swing->SetEnabled(false);
        }
        auto* rec = e.CreateObject("recycler")->AddComponent<Recycler>();
        for (int i = 0; i < kBalls; ++i) {
            GameObject* go = e.CreateObject("ball");
            go->layer = Layers::Projectile;
            go->transform().localPosition = {BallStart(i).x, BallStart(i).y, 0};
            auto* rb = go->AddComponent<Rigidbody2D>();
            rb->SetVelocity(BallVelocity(i));
            auto* c = go->AddComponent<CircleCollider2D>();
            c->SetRadius(0.2f);
            c->SetTrigger(true);
            rec->balls.emplace_back(rb);
        }
        for (int i = 0; i < kDebris; ++i) {
            GameObject* go = e.CreateObject("debris");
            go->layer = Layers::Debris;
            Vec2 p = DebrisDrop(i);
            go->transform().localPosition = {p.x, p.y, 0};
            // Scatters the starting angles over 0 to 89 degrees: piece 6 gets 102 % 90 = 12. The
            // bare world uses the same formula.
            go->transform().localRotation = float(i * 17 % 90);
            auto* rb = go->AddComponent<Rigidbody2D>();
            rb->SetMass(0.1f);
            go->AddComponent<BoxCollider2D>()->SetSize({0.2f, 0.15f});
            rec->debris.emplace_back(rb);
        }
        // 100 frames of 0.02 s are two simulated seconds, spent here so that the first fall of the
        // debris is not timed.
        e.RunFrames(100);  // settle
    }
    void Frame() { engine->Frame(); }
};

// --------------------------------------------------------------- bare world

struct BareWorld {
    b2World world{b2Vec2(0, -9.81f)};
    std::vector<b2Body*> alive;  // kinematic parts of the living figures, 11 per figure
    std::vector<b2Body*> balls, debris;
    int next = 0;
    double time = 0;

    // The core is a thin box and the polygon's radius supplies the rest. For 0.35 by 0.5, r is
    // 0.175, half 0.075 and core 0.002: the box is 0.002 by 0.077 and the radius 0.173, which add
    // up to 0.175 by 0.25, half the size asked for. When height equals width, as for the head,
    // half is 0 and the shape is nearly a circle.
    static b2PolygonShape Capsule(Vec2 size, Vec2 offset) {
        // The same rounded sliver the engine builds for a capsule.
        float r = size.x * 0.5f, half = std::max(0.0f, size.y * 0.5f - r), core = 0.4f * b2_linearSlop;
        b2PolygonShape s;
        s.SetAsBox(core, half + core, b2Vec2(offset.x, offset.y), 0);
        s.m_radius = r - core;
        return s;
    }
    // Scales the inertia along with the mass, so the body turns as its shape suggests. Call it
    // after the fixture is made and on dynamic bodies only: Box2D reports zero mass for kinematic
    // ones, and this divides by it. Capsules need it because Box2D works out a polygon's mass
    // without its radius, leaving almost nothing.
    static void MassOne(b2Body* b, float m = 1) {
        b2MassData md;
        b->GetMassData(&md);
        // Must come before the mass is overwritten, as it needs the old value.
        md.I *= m / md.mass;
        md.mass = m;
        b->SetMassData(&md);
    }
    BareWorld() {
        b2BodyDef gd;
        gd.position.Set(0, -0.5f);
        b2PolygonShape gs;
        gs.SetAsBox(40, 0.5f);
        world.CreateBody(&gd)->CreateFixture(&gs, 0);
        for (int f = 0; f < kFigures; ++f) {
            bool isAlive = f < kAliveFigures;
            Affine2 rootM = Affine2::TRS({-8.0f + f * 2.2f, isAlive ? 1.4f : 0.6f}, isAlive ? 0 : 90, {1, 1});
            std::vector<Affine2> world_;
            std::vector<float> rots;
            std::vector<b2Body*> made;
            for (int p = 0; p < 11; ++p) {
                const PartSpec& s = kParts[p];
                Affine2 pm = s.parent < 0 ? rootM : world_[s.parent];
                float prot = s.parent < 0 ? (isAlive ? 0 : 90) : rots[s.parent];
                // There is no object tree here, so each part's place is built from its parent's
                // matrix. The parts have no rotation of their own at the start and take over the
                // root's 0 or 90 degrees.
                Affine2 m = pm * Affine2::TRS(s.local, 0, {1, 1});
                world_.push_back(m);
                rots.push_back(prot);
                b2BodyDef bd;
                bd.type = isAlive ? b2_kinematicBody : b2_dynamicBody;
                bd.position.Set(m.tx, m.ty);
                bd.angle = prot * kDeg2Rad;
                b2Body* b = world.CreateBody(&bd);
                b2PolygonShape shape = Capsule(s.size, {0, p == 2 ? s.size.y * 0.5f : -s.size.y * 0.5f});
                b2FixtureDef fd;
                fd.shape = &shape;
                fd.density = 1;
                fd.friction = 0.4f;
                // Box2D never collides fixtures that share a negative group, so a figure's
                // overlapping capsules do not push each other apart. The + 1 keeps figure 0 out of
                // group 0, which means no group.
                fd.filter.groupIndex = static_cast<int16>(-(f + 1));
                b->CreateFixture(&fd);
                if (!isAlive) MassOne(b);
                if (s.parent >= 0) {
                    b2RevoluteJointDef jd;
                    // Initialize takes the current angle between the two bodies as zero, so the
                    // limits count from the pose the figure is built in.
                    jd.Initialize(made[s.parent], b, b2Vec2(m.tx, m.ty));
                    jd.enableLimit = true;
                    jd.lowerAngle = -70 * kDeg2Rad;
                    jd.upperAngle = 70 * kDeg2Rad;
                    world.CreateJoint(&jd);
                }
                made.push_back(b);
                // Figure f's part p therefore lands at f * 11 + p, the index Frame uses.
                if (isAlive) alive.push_back(b);
            }
        }
        for (int i = 0; i < kBalls; ++i) {
            b2BodyDef bd;
            bd.type = b2_dynamicBody;
            bd.position.Set(BallStart(i).x, BallStart(i).y);
            bd.linearVelocity.Set(BallVelocity(i).x, BallVelocity(i).y);
            b2Body* b = world.CreateBody(&bd);
            b2CircleShape c;
            c.m_radius = 0.2f;
            b2FixtureDef fd;
            fd.shape = &c;
            fd.density = 1;
            fd.isSensor = true;
            b->CreateFixture(&fd);
            MassOne(b);
            balls.push_back(b);
        }
        for (int i = 0; i < kDebris; ++i) {
            b2BodyDef bd;
            bd.type = b2_dynamicBody;
            Vec2 p = DebrisDrop(i);
            bd.position.Set(p.x, p.y);
            bd.angle = float(i * 17 % 90) * kDeg2Rad;
            b2Body* b = world.CreateBody(&bd);
            b2PolygonShape s;
            s.SetAsBox(0.1f, 0.075f);
            b2FixtureDef fd;
            fd.shape = &s;
            fd.density = 1;
            fd.friction = 0.4f;
            b->CreateFixture(&fd);
            MassOne(b, 0.1f);
            debris.push_back(b);
        }
        // As many settling frames as the engine's world runs.
        for (int i = 0; i < 100; ++i) Frame();
    }
    void Frame() {
        // What the game does: animate the living figures, relaunch balls, re-drop debris...
        double t = time + kDt;
        for (int f = 0; f < kAliveFigures; ++f)
            for (int p = 1; p < 11; ++p) {
                // The speed that turns the part from its present angle to the next one in exactly
                // one step: 1 degree in 0.02 s is about 0.87 rad/s.
                float rate = (LimbAngle(f, p, t) - LimbAngle(f, p, time)) * kDeg2Rad / kDt;
                alive[f * 11 + p]->SetAngularVelocity(rate);
            }
        for (size_t i = 0; i < balls.size(); ++i) {
            b2Body* b = balls[i];
            if (b->GetPosition().y < -4 || b->GetPosition().x > 25) {
                b->SetTransform(b2Vec2(BallStart(int(i)).x, BallStart(int(i)).y), 0);
                b->SetLinearVelocity(b2Vec2(BallVelocity(int(i)).x, BallVelocity(int(i)).y));
            }
        }
        for (int k = 0; k < g_redropPerFrame; ++k, next = (next + 1) % int(debris.size())) {
            Vec2 p = DebrisDrop(next);
            debris[next]->SetTransform(b2Vec2(p.x, p.y), debris[next]->GetAngle());
            debris[next]->SetLinearVelocity(b2Vec2(0, 0));
            // Needed for a sleeping piece: neither SetTransform nor a zero velocity wakes a body,
            // and it would hang in the air where it was put.
            debris[next]->SetAwake(true);
        }
        // ...then one step.
        world.Step(kDt, 8, 3);
        // Moved on only after the step, so the next frame's rate starts from the angle just
        // reached.
        time = t;
    }
};

void BM_EngineFrame(benchmark::State& state) {
    EngineWorld w;
    for (auto _ : state) w.Frame();
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);

void BM_BareWorldStep(benchmark::State& state) {
    BareWorld w;
    for (auto _ : state) w.Frame();
}
BENCHMARK(BM_BareWorldStep)->Unit(benchmark::kMicrosecond);

void BM_SideBySide(benchmark::State& state) {
    g_redropPerFrame = static_cast<int>(state.range(0));
    PhysicsWorld::SetBox2DProfiling(true);  // the Box2D step counters below read its profile
    EngineWorld e;
    BareWorld b;
    double engineNs = 0, bareNs = 0, engineBox2d = 0, bareBox2d = 0;
    // Taken once the engine's world exists; BareWorld owns a plain b2World and does not touch the
    // current one.
    b2World& ew = PhysicsWorld::Current().b2world();
    using Clock = std::chrono::steady_clock;
    // Each pass runs one frame of both, so a slow spell of the machine weighs on both sums and
    // disturbs the ratio less than two separate runs would.
    for (auto _ : state) {
        auto t0 = Clock::now();
        e.Frame();
        auto t1 = Clock::now();
        b.Frame();
        auto t2 = Clock::now();
        engineNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        bareNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        // Box2D's profile holds only the latest step, in milliseconds, so it is added up after
        // each frame and multiplied by 1000 for the microsecond counters.
        engineBox2d += ew.GetProfile().step;
        bareBox2d += b.world.GetProfile().step;
    }
    double n = static_cast<double>(state.iterations());
    state.counters["engine_us"] = engineNs / n / 1000.0;
    state.counters["bare_us"] = bareNs / n / 1000.0;
    state.counters["ratio"] = bareNs > 0 ? engineNs / bareNs : 0;
    state.counters["bodies"] = static_cast<double>(PhysicsWorld::Current().bodyCount());
    // Box2D's own time inside each world's step: equal loads, whatever the layer costs.
    state.counters["engine_b2step_us"] = engineBox2d * 1000.0 / n;
    state.counters["bare_b2step_us"] = bareBox2d * 1000.0 / n;
    // Everything in the frame but Box2D's step: mostly the layer's own time around it, with the
    // frame's upkeep and the little the figures' updates take.
    state.counters["frame_but_b2step_us"] = engineNs / n / 1000.0 - engineBox2d * 1000.0 / n;
    // Counts at the end of the run, not averages. Set side by side, they show whether the two
    // worlds carry a similar load.
    state.counters["engine_contacts"] = static_cast<double>(PhysicsWorld::Current().contactCount());
    state.counters["bare_contacts"] = static_cast<double>(b.world.GetContactCount());
    // Both settings are global and outlive this call, so they are put back for whichever benchmark
    // runs next in the process.
    g_redropPerFrame = 4;
    PhysicsWorld::SetBox2DProfiling(false);
}
// Argument: debris pieces re-dropped per frame (0 lets the pile sleep, which leaves
// Box2D little to do and shows the layer's own per-body cost most).
BENCHMARK(BM_SideBySide)->Arg(4)->Arg(0)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
