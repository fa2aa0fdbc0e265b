#pragma once
// A particle effect: emission over time and in bursts, simple forces, size and
// alpha over the lifetime. Simulated in Update on the engine clock.
#include "engine/core/Signal.h"
#include "engine/render/Renderer.h"

namespace qm {

/// A straight two-key curve over the normalised lifetime.
struct LinearCurve {
    bool enabled = false;
    float start = 1, end = 1;
    float Evaluate(float t) const { return enabled ? start + (end - start) * t : 1.0f; }
};

/// A member that starts empty in every copy (runtime state of a copied template).
template <class T>
struct Fresh : T {
    Fresh() = default;
    Fresh(const Fresh&) : T() {}
    Fresh& operator=(const Fresh&) { return *this; }
};

struct ParticleBurst {
    float time = 0;  // seconds into the cycle
    int count = 10;
    int cycles = 1;  // 0 = every interval for as long as the system emits
    float interval = 0.01f;
};

enum class ParticleShape : uint8_t {
    Cone,    // from a disc of `radius` across the object's up axis, within `angle` degrees of up
    Circle,  // from within `radius`, moving outwards over `arc` degrees starting at the object's right axis
    Point,   // from the origin, moving along the object's up axis
};

enum class SimulationSpace : uint8_t { Local, World };

class ParticleSystem : public Renderer {
public:
    QM_COMPONENT(ParticleSystem)

    struct Particle {
        Vec2 pos, vel;  // world or local, by simulationSpace
        float age, life, size, rot, angVel;
        Color color;
    };

    // ---- main
    float duration = 5.0f;
    bool looping = true;

private:
    // Beside duration and looping, so that the Update of a waiting system reads one line.
    struct State {
        bool playing = false, emitting = false, stopRaised = true;
        std::vector<Particle> particles;
        float cycleTime = 0, delayLeft = 0, emitAccum = 0;
        std::vector<int> burstDone;
    };
    Fresh<State> rt_;

public:
    bool playOnAwake = true;  // plays every time the object becomes active
    float startDelay = 0;
    float startLifetimeMin = 5, startLifetimeMax = 5;
    float startSpeedMin = 5, startSpeedMax = 5;
    float startSizeMin = 1, startSizeMax = 1;
    float startRotationMin = 0, startRotationMax = 0;      // degrees
    float angularVelocityMin = 0, angularVelocityMax = 0;  // degrees per second
    Color startColor = Color::White();
    float gravityModifier = 0;
    SimulationSpace simulationSpace = SimulationSpace::Local;
    bool useUnscaledTime = false;
    int maxParticles = 1000;
    /// Velocity lost per second (0 = none, 1 = all of it within about a second).
    float drag = 0;

    // ---- emission
    float rateOverTime = 10;
    std::vector<ParticleBurst> bursts;

    // ---- shape
    ParticleShape shape = ParticleShape::Cone;
    float angle = 25;  // cone half angle, degrees
    float radius = 1;
    float arc = 360;  // circle

    // ---- over lifetime
    LinearCurve sizeOverLifetime;
    LinearCurve alphaOverLifetime;

    // ---- look
    /// Drawn for every particle; empty = a soft round dot.
    Sprite sprite;
    BlendMode blend = BlendMode::Normal;
    void SetAdditive(bool on) { blend = on ? BlendMode::Additive : BlendMode::Normal; }

    // ---- control
    /// Starts (or resumes) emitting; also on the child systems when withChildren.
    void Play(bool withChildren = true);
    /// Stops emitting; the particles alive live out their lives.
    void Stop(bool withChildren = true);
    /// Stops emitting and removes every particle.
    void StopAndClear(bool withChildren = true);
    /// Removes every particle (emission goes on if playing).
    void Clear(bool withChildren = true);
    /// Spawns n particles now, playing or not.
    void Emit(int n);
    /// Advances the simulation by dt seconds (Update does this every frame).
    void Simulate(float dt);

    /// Playing: Play was called and neither Stop nor the end of a one-shot run with no particles left.
    bool isPlaying() const { return rt_.playing; }
    bool isEmitting() const { return rt_.emitting; }
    bool isStopped() const { return !rt_.playing && rt_.particles.empty(); }
    /// Emitting or with particles alive (this system or, with children, any below it).
    bool IsAlive(bool withChildren = true) const;
    bool isAlive() const { return IsAlive(true); }
    int particleCount() const { return static_cast<int>(rt_.particles.size()); }
    /// Seconds into the current cycle.
    float playbackTime() const { return rt_.cycleTime; }

    /// Raised once each time the system has stopped and its last particle is gone.
    Fresh<Signal<ParticleSystem&>> onStopped;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    Rect WorldBounds() const override;
    void Submit(GeometrySink& sink) const override;

    const std::vector<Particle>& particles() const { return rt_.particles; }

private:
    void Spawn(int n);
    void CheckStopped();
    void Restart();
};

}  // namespace qm
