#pragma once
// A tiny world per test: an engine on the virtual clock whose frames are one
// physics step each, helpers to build bodies, and a component that records the
// contact callbacks it receives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Physics2D.h"

namespace qm::test {

inline std::vector<std::string>& ContactLog() {
    static std::vector<std::string> log;
    return log;
}

/// Logs "<object> enter|exit|hit <other>" and whether the world was unlocked at the time.
struct ContactRecorder : Component {
    QM_COMPONENT(ContactRecorder)
    bool sawLockedWorld = false;
    void Note(const char* what, Collider2D& other) {
        if (PhysicsWorld::Current().locked()) sawLockedWorld = true;
        ContactLog().push_back(gameObject()->name + " " + what + " " + other.gameObject()->name);
    }
    void OnTriggerEnter2D(Collider2D& o) override { Note("enter", o); }
    void OnTriggerExit2D(Collider2D& o) override { Note("exit", o); }
    void OnCollisionEnter2D(Collider2D& o) override { Note("hit", o); }
};

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override { ContactLog().clear(); }

    Engine engine{EngineConfig{.virtualClock = true, .virtualFrameDt = 0.02}};
    PhysicsWorld& world = engine.System<PhysicsWorld>();

    /// One frame is exactly one fixed step here.
    void Steps(int n) { engine.RunFrames(n); }

    GameObject* Object(const std::string& name, Vec2 pos, float rot = 0, Transform* parent = nullptr) {
        GameObject* go = parent ? parent->gameObject()->CreateChild(name) : engine.CreateObject(name);
        go->transform().localPosition = {pos.x, pos.y, 0};
        go->transform().localRotation = rot;
        return go;
    }

    /// A box; with a body type it gets a Rigidbody2D first, without one it is static.
    GameObject* Box(const std::string& name, Vec2 pos, Vec2 size, const RigidbodyType2D* type = nullptr,
                    bool trigger = false, Transform* parent = nullptr) {
        GameObject* go = Object(name, pos, 0, parent);
        if (type) go->AddComponent<Rigidbody2D>()->SetBodyType(*type);
        auto* c = go->AddComponent<BoxCollider2D>();
        c->SetSize(size);
        c->SetTrigger(trigger);
        return go;
    }
    GameObject* StaticBox(const std::string& name, Vec2 pos, Vec2 size, bool trigger = false) {
        return Box(name, pos, size, nullptr, trigger);
    }
    GameObject* DynamicBox(const std::string& name, Vec2 pos, Vec2 size, bool trigger = false) {
        static const RigidbodyType2D t = RigidbodyType2D::Dynamic;
        return Box(name, pos, size, &t, trigger);
    }
    GameObject* KinematicBox(const std::string& name, Vec2 pos, Vec2 size, bool trigger = false) {
        static const RigidbodyType2D t = RigidbodyType2D::Kinematic;
        return Box(name, pos, size, &t, trigger);
    }
    GameObject* Circle(const std::string& name, Vec2 pos, float radius, RigidbodyType2D type,
                       bool trigger = false) {
        GameObject* go = Object(name, pos);
        go->AddComponent<Rigidbody2D>()->SetBodyType(type);
        auto* c = go->AddComponent<CircleCollider2D>();
        c->SetRadius(radius);
        c->SetTrigger(trigger);
        return go;
    }
};

inline bool Near(Vec2 a, Vec2 b, float eps = 1e-3f) { return Vec2::Distance(a, b) <= eps; }

}  // namespace qm::test
