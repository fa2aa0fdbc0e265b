/*
 * Emits, moves and draws particles. Update picks a clock and calls Simulate, which ages the living
 * particles, emits new ones through Spawn by rate and by bursts, and ends with CheckStopped;
 * Submit then builds one quad per particle. The state that changes while running sits in `rt_`.
 * There `emitting` says that new particles may come, `playing` stays set until the stop is
 * announced, and `stopRaised` keeps onStopped from being called twice for one run.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/render/detail/Geometry.h"

namespace qm {

namespace {
constexpr float kGravity = -9.81f;

// The look of a particle without a sprite: a soft round dot.
const Sprite& SoftDot() {
    // Built on first use, then shared by the systems that have no sprite of their own.
    static const Sprite dot = [] {
        constexpr int n = 32;
        Image img(n, n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Maps pixel centres to -1..1: column 0 lands at -0.969 and column 31 at 0.969, so
                // the dot is symmetric.
                const float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
                const float d = std::sqrt(dx * dx + dy * dy);
                const float a = Clamp01(1 - d);
                // A smooth falloff from centre to rim: halfway out a = 0.5, which gives 0.25 * 2 =
                // 0.5 and alpha 128. The corners lie beyond distance 1 and stay clear. White lets
                // the particle's colour show unchanged.
                img.Set(x, y, {255, 255, 255, static_cast<uint8_t>(std::lround(a * a * (3 - 2 * a) * 255))});
            }
        return Sprite::FromImage(img, n, {0.5f, 0.5f}, "particle");
    }();
    return dot;
}

// Particles draw from the engine's stream for looks, never from the game's.
FastRandom& FxStream() {
    static FastRandom spare;  // systems simulated without an engine (tools, tests)
    Engine* e = Engine::CurrentOrNull();
    return e ? e->fxRandom() : spare;
}

// The result may hold `ps` itself, which is why callers skip `this`. They also pass false on, so a
// child does not gather its own children again.
std::vector<ParticleSystem*> ChildSystems(ParticleSystem& ps) {
    std::vector<ParticleSystem*> out;
    if (ps.gameObject()) out = ps.gameObject()->GetComponentsInChildren<ParticleSystem>(false);
    return out;
}
}  // namespace

// Sets the clock, the carried fraction, the delay and the burst counts back to the start. Living
// particles are left alone.
void ParticleSystem::Restart() {
    rt_.cycleTime = 0;
    rt_.emitAccum = 0;
    rt_.delayLeft = startDelay;
    rt_.burstDone.assign(bursts.size(), 0);
}

void ParticleSystem::Play(bool withChildren) {
    if (withChildren) {
        for (ParticleSystem* p : ChildSystems(*this))
            if (p != this) p->Play(false);
    }
    // Playing a system that already emits does not start it over.
    if (rt_.emitting) return;
    // The second case is a one-shot that has reached its duration while its last particles are
    // still alive: it is `playing` but no longer emits.
    if (!rt_.playing || (!looping && rt_.cycleTime >= duration)) Restart();
    rt_.playing = true;
    rt_.emitting = true;
    rt_.stopRaised = false;
}

// Living particles finish their lives. With none left the stop is announced at once, otherwise by
// the Simulate step in which the last one dies.
void ParticleSystem::Stop(bool withChildren) {
    if (withChildren)
        for (ParticleSystem* p : ChildSystems(*this))
            if (p != this) p->Stop(false);
    rt_.emitting = false;
    rt_.playing = false;
    CheckStopped();
}

void ParticleSystem::StopAndClear(bool withChildren) {
    if (withChildren)
        for (ParticleSystem* p : ChildSystems(*this))
            if (p != this) p->StopAndClear(false);
    rt_.emitting = false;
    rt_.playing = false;
    rt_.particles.clear();
    CheckStopped();
}

// Emission goes on if it was on, and then CheckStopped does nothing.
void ParticleSystem::Clear(bool withChildren) {
    if (withChildren)
        for (ParticleSystem* p : ChildSystems(*this))
            if (p != this) p->Clear(false);
    rt_.particles.clear();
    CheckStopped();
}

// Works on a stopped system too, since Update keeps running while there are particles.
// `stopRaised` is not reset, so a stop already announced is not announced again when they die.
void ParticleSystem::Emit(int n) { Spawn(n); }

bool ParticleSystem::IsAlive(bool withChildren) const {
    if (rt_.emitting || !rt_.particles.empty()) return true;
    if (!withChildren || !gameObject()) return false;
    for (ParticleSystem* p : gameObject()->GetComponentsInChildren<ParticleSystem>(false))
        if (p != this && (p->rt_.emitting || !p->rt_.particles.empty())) return true;
    return false;
}

void ParticleSystem::CheckStopped() {
    if (rt_.emitting || !rt_.particles.empty() || rt_.stopRaised) return;
    // Both flags are set before the callback, because a listener may call Play from it. Setting
    // them afterwards would undo that new start.
    rt_.stopRaised = true;
    rt_.playing = false;
    onStopped(*this);
}

void ParticleSystem::OnEnable() {
    Renderer::OnEnable();
    if (playOnAwake) {
        rt_.particles.clear();
        // With `playing` off, Play is sure to begin a fresh cycle.
        rt_.playing = rt_.emitting = false;
        Play(false);
    }
}

void ParticleSystem::OnDisable() {
    Renderer::OnDisable();
    // An inactive effect keeps nothing to show; it is not a stop the owner waits for.
    rt_.particles.clear();
    rt_.playing = rt_.emitting = false;
    // Marks the stop as announced without calling onStopped; Update then returns at its first test
    // until Play clears the flag.
    rt_.stopRaised = true;
}

void ParticleSystem::Update() {
    // Stopped, empty and its stop already announced: a step would change nothing.
    if (!rt_.emitting && rt_.particles.empty() && rt_.stopRaised) return;
    Engine* e = Engine::CurrentOrNull();
    if (!e) return;
    // With effects off a looping system has nothing to show and never stops by itself: its clock
    // would only time emissions that emit nothing, so it waits until effects are back.
    if (!e->visualEffects() && looping && duration > 0 && rt_.emitting && rt_.particles.empty()) return;
    Simulate(useUnscaledTime ? e->unscaledDeltaTime() : e->deltaTime());
}

// The order matters: existing particles move first, then new ones appear, and the stop check comes
// last so that it sees the result of both. Needs no engine, unlike Update.
void ParticleSystem::Simulate(float dt) {
    if (dt < 0) dt = 0;
    // Age and move what exists first, so particles born this step start where they are emitted.
    if (!rt_.particles.empty()) {
        Vec2 g{0, kGravity * gravityModifier};
        // Local particles are turned with the object when drawn, so gravity is turned back
        // beforehand and still pulls down in the world.
        if (simulationSpace == SimulationSpace::Local && gameObject()) g = g.Rotated(-transform().rotation());
        // Drag 2 over 0.1 seconds keeps 0.8 of the speed. The floor at zero stops a long step from
        // reversing the motion.
        const float keep = drag > 0 ? std::max(0.0f, 1 - drag * dt) : 1.0f;
        size_t k = 0;
        for (size_t i = 0; i < rt_.particles.size(); ++i) {
            Particle p = rt_.particles[i];
            p.age += dt;
            if (p.age >= p.life) continue;
            p.vel = (p.vel + g * dt) * keep;
            p.pos += p.vel * dt;
            p.rot += p.angVel * dt;
            // Survivors slide down over the dead ones, in their old order.
            rt_.particles[k++] = p;
        }
        rt_.particles.resize(k);
    }
    if (rt_.emitting) {
        float step = dt;
        if (rt_.delayLeft > 0) {
            // The delay uses up part of the step and the rest still emits: with 0.05 left and a
            // step of 0.1, emission gets 0.05.
            const float used = std::min(rt_.delayLeft, step);
            rt_.delayLeft -= used;
            step -= used;
        }
        if (rt_.delayLeft <= 0) {
            const float t0 = rt_.cycleTime, t1 = t0 + step;
            // A one-shot emits nothing for time past its duration, even if the step runs over.
            const float end = looping ? t1 : std::min(t1, duration);
            // The fraction is carried on: rate 25 with steps of 0.1 adds 2.5 each time, so 2 and
            // then 3 particles appear.
            rt_.emitAccum += rateOverTime * std::max(0.0f, end - t0);
            const int n = static_cast<int>(rt_.emitAccum);
            rt_.emitAccum -= static_cast<float>(n);
            if (n > 0) Spawn(n);
            // The list of bursts can change while playing; with a different length the counts
            // start again from zero.
            if (rt_.burstDone.size() != bursts.size()) rt_.burstDone.assign(bursts.size(), 0);
            for (size_t i = 0; i < bursts.size(); ++i) {
                const ParticleBurst& b = bursts[i];
                int& done = rt_.burstDone[i];
                // Fires each repeat that is due by `end` and starts within the duration: time 0,
                // interval 0.5 and duration 1.2 give bursts at 0, 0.5 and 1. The floor on the
                // interval makes the time advance, so endless cycles (0 or less) still leave the
                // loop.
                while ((b.cycles <= 0 || done < b.cycles) &&
                       b.time + done * std::max(b.interval, 1e-4f) <= end &&
                       b.time + done * std::max(b.interval, 1e-4f) < std::max(duration, 1e-4f)) {
                    Spawn(b.count);
                    ++done;
                }
            }
            rt_.cycleTime = t1;
            if (t1 >= duration) {
                if (looping && duration > 0) {
                    // Keeps the overshoot: with duration 1, reaching 1.05 restarts at 0.05. A
                    // burst at time 0 is then caught by the next step, since burst times are
                    // compared with its end alone.
                    rt_.cycleTime = std::fmod(t1, duration);
                    std::fill(rt_.burstDone.begin(), rt_.burstDone.end(), 0);
                } else {
                    // Just emission ends here; CheckStopped waits for the particles to die.
                    rt_.emitting = false;
                }
            }
        }
    }
    CheckStopped();
}

void ParticleSystem::Spawn(int n) {
    // What doesn't fit is dropped, not saved for later: with room for 5, a request for 10 makes 5.
    n = std::min(n, maxParticles - static_cast<int>(rt_.particles.size()));
    if (n <= 0) return;
    // With effects off nothing is born, yet the caller's clock and burst counts move on. Without
    // an engine, effects count as on.
    if (Engine* e = Engine::CurrentOrNull(); e && !e->visualEffects()) return;
    FastRandom& rnd = FxStream();
    // Equal bounds take no number from the random stream.
    auto Rand = [&rnd](float a, float b) { return a == b ? a : rnd.Range(a, b); };
    // World particles are placed by the object's matrix at birth and then go their own way. Local
    // ones stay in the object's space and follow it when drawn.
    const bool world = simulationSpace == SimulationSpace::World && gameObject();
    const Affine2 m = world ? transform().WorldMatrix() : Affine2{};
    const Vec2 turn = world ? FastDirectionDeg(transform().rotation()) : Vec2{1, 0};  // cos, sin
    for (int i = 0; i < n; ++i) {
        Vec2 pos, dir{0, 1};
        switch (shape) {
            case ParticleShape::Cone: {
                pos = {Rand(-radius, radius), 0};
                dir = FastDirectionDeg(90 + Rand(-angle, angle));
                break;
            }
            case ParticleShape::Circle: {
                const float a = Rand(0, arc);
                dir = FastDirectionDeg(a);
                // The square root spreads particles evenly over the area: a quarter of a disc lies
                // within half its radius, and a draw of 0.25 gives just that half.
                pos = dir * (radius * std::sqrt(Rand(0, 1)));
                break;
            }
            case ParticleShape::Point:
                break;
        }
        Particle p;
        const float speed = Rand(startSpeedMin, startSpeedMax);
        p.pos = world ? m.Apply(pos) : pos;
        // Rotates the direction by the object's angle, using the cosine and sine computed once
        // above. The object's scale does not change the speed.
        p.vel = Vec2{dir.x * turn.x - dir.y * turn.y, dir.x * turn.y + dir.y * turn.x} * speed;
        p.age = 0;
        // A lifetime above zero keeps age / life finite in Submit.
        p.life = std::max(1e-3f, Rand(startLifetimeMin, startLifetimeMax));
        p.size = Rand(startSizeMin, startSizeMax);
        p.rot = Rand(startRotationMin, startRotationMax);
        p.angVel = Rand(angularVelocityMin, angularVelocityMax);
        p.color = startColor;
        rt_.particles.push_back(p);
    }
}

Rect ParticleSystem::WorldBounds() const {
    if (rt_.particles.empty()) return {};
    const bool world = simulationSpace == SimulationSpace::World;
    const Affine2 m = world ? Affine2{} : transform().WorldMatrix();
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const auto& p : rt_.particles) {
        const Vec2 c = m.Apply(p.pos);
        // Padded by the full size, because a turned square reaches 0.71 of its size from its
        // centre.
        x0 = std::min(x0, c.x - p.size);
        y0 = std::min(y0, c.y - p.size);
        x1 = std::max(x1, c.x + p.size);
        y1 = std::max(y1, c.y + p.size);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

void ParticleSystem::Submit(GeometrySink& sink) const {
    const int n = static_cast<int>(rt_.particles.size());
    if (n == 0) return;
    const Sprite& spr = sprite.valid() ? sprite : SoftDot();
    const bool world = simulationSpace == SimulationSpace::World;
    const Affine2 m = world ? Affine2{} : transform().WorldMatrix();
    // Just the x scale counts, and without its sign, so a mirrored object does not flip its
    // particles.
    const float scale = world ? 1.0f : std::fabs(transform().lossyScale().x);
    const float objRot = world ? 0.0f : transform().rotation();
    const Rect uv = spr.uvRect();
    const float pw = static_cast<float>(std::max(1, spr.pixelWidth())),
                ph = static_cast<float>(std::max(1, spr.pixelHeight()));
    // The longer side of the sprite gets the full particle size: 64x32 pixels give 1 and 0.5.
    const float ax = pw >= ph ? 1.0f : pw / ph, ay = ph >= pw ? 1.0f : ph / pw;
    int* idx = nullptr;
    int base = 0;
    ScreenVertex* v = sink.Begin(spr.texture(), blend, n * 4, n * 6, &idx, &base);
    for (int i = 0; i < n; ++i) {
        const Particle& p = rt_.particles[static_cast<size_t>(i)];
        const float t = p.life > 0 ? p.age / p.life : 1;
        // Half the drawn size, because the corners are measured from the centre.
        const float s = p.size * sizeOverLifetime.Evaluate(t) * scale * 0.5f;
        Color c = p.color;
        // Clamped, since a curve may leave the range 0 to 1.
        c.a *= Clamp01(alphaOverLifetime.Evaluate(t));
        const Color32 cc = Color32::From(c);
        const Vec2 centre = m.Apply(p.pos);
        const Vec2 ex = Vec2{s * ax, 0}.Rotated(p.rot + objRot), ey = Vec2{0, s * ay}.Rotated(p.rot + objRot);
        // The corners run around the quad in the same order as `uvs`, and the two triangles share
        // the diagonal from 0 to 2.
        const Vec2 q[4] = {centre - ex + ey, centre + ex + ey, centre + ex - ey, centre - ex - ey};
        const Vec2 uvs[4] = {
            {uv.x, uv.y}, {uv.x + uv.w, uv.y}, {uv.x + uv.w, uv.y + uv.h}, {uv.x, uv.y + uv.h}};
        for (int k = 0; k < 4; ++k) {
            const Vec2 sp = sink.view.Apply(q[k]);
            v[i * 4 + k] = {sp.x, sp.y, cc.r, cc.g, cc.b, cc.a, uvs[k].x, uvs[k].y};
        }
        const int b = base + i * 4;
        const int ix[6] = {0, 1, 2, 0, 2, 3};
        for (int k = 0; k < 6; ++k) *idx++ = b + ix[k];
    }
}

}  // namespace qm
