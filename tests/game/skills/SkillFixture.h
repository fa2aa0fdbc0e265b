#pragma once
// A small battlefield for the skill tests: the combat fixture plus a skill catalogue
// with one row per effect, the mage standing under its place (the PlayerMarker the
// enemies aim at), and builders for skill objects as the battle scene makes them.
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/player/buffs/Buff.h"
#include "game/player/buffs/EquipmentBuffs.h"
#include "game/projectiles/ProjectileFx.h"
#include "game/skills/FanShield.h"
#include "game/skills/Skill.h"
#include "game/skills/SkillButtons.h"
#include "game/skills/SkillEffects.h"
#include "tests/game/combat/CombatFixture.h"

namespace qm::test {

/// Stands for the enemy kind that shields never stop (looked up by its type name).
struct EnemySwordsmanController : Component {
    QM_COMPONENT(EnemySwordsmanController)
};

class SkillTest : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        SkillButtonController::ResetStatics();
        // One level each: {HealthOrDuration, CooldownTime}.
        const std::pair<const char*, std::pair<float, float>> rows[] = {
            {"fsab", {4, 10}},       {"fsrf", {4, 10}},  {"hsab", {30, 10}},   {"hsrf", {30, 10}},
            {"meteor", {12.7f, 50}}, {"bhole", {0, 40}}, {"dummy", {100, 30}}, {"fairy", {3, 40}},
            {"hitall", {0, 20}},     {"heal", {10, 20}}, {"long", {15, 10}}};
        for (auto& [id, v] : rows) {
            SkillInfo s;
            s.ID = id;
            s.Name = id;
            s.Icon = std::string("ui/skills/skill_") + id;
            SkillLevel l;
            l.HealthOrDuration = v.first;
            l.CooldownTime = v.second;
            s.Levels.push_back(l);
            catalogue.Skills.SkillsList.push_back(s);
        }
        auto* skills = engine.CreateObject("SkillsManager")->AddComponent<SkillsManager>();
        skills->Database = &catalogue.Skills;
        skills->Init();
        Record({"Start_Skill_fsab", "Skill_fsab_Ready", "Skill_long_Ready", "Skill_bhole_Ready",
                "Skill_meteor_Ready", "Skill_hsab_Ready", "Skill_dummy_Ready"});
    }
    void TearDown() override {
        ProjectileFx::soundPlayer = nullptr;
        SkillButtonController::ResetStatics();
        BuffsManager::ResetForTests();
        CombatTest::TearDown();
    }

    /// The mage under its place at `pos`; the place carries the marker.
    PlayerMageController* PlacedMage(Vec2 pos = {-10, 0}) {
        place = engine.CreateObject("PlayerPlace");
        place->transform().localPosition = {pos.x, pos.y, 0};
        PlayerMageController* m = Mage(pos);
        m->gameObject()->RemoveComponent(m->GetComponent<PlayerMarker>());
        m->transform().SetParent(&place->transform(), true);
        place->AddComponent<PlayerMarker>();
        return m;
    }

    /// A skill object of type T with this identifier, under `parent` (a scene root when null),
    /// registered as it wakes. `build` adds what the effect needs before it wakes.
    template <class T, class Build>
    T* SkillObject(const std::string& id, Vec2 at, GameObject* parent, Build build) {
        auto tmpl = MakeTemplate(id);
        tmpl->tag = "Player";
        tmpl->transform().localPosition = {at.x, at.y, 0};
        T* k = tmpl->AddComponent<T>();
        k->SkillID = id;
        build(*tmpl);
        GameObject* go =
            parent ? Instantiate(*tmpl, &parent->transform()) : Instantiate(*tmpl, Vec3{at.x, at.y, 0});
        return go->GetComponent<T>();
    }
    template <class T>
    T* SkillObject(const std::string& id, Vec2 at = {}, GameObject* parent = nullptr) {
        return SkillObject<T>(id, at, parent, [](GameObject&) {});
    }

    /// A shield of type T round `at`: a trigger circle of radius 3.
    template <class T>
    T* Shield(const std::string& id, Vec2 at) {
        return SkillObject<T>(id, at, nullptr, [](GameObject& g) {
            g.AddComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
            auto* c = g.AddComponent<CircleCollider2D>();
            c->SetRadius(3);
            c->SetTrigger(true);
        });
    }

    /// A dynamic enemy projectile at `pos` flying with `v`, without gravity.
    Projectile* Flying(Vec2 pos, Vec2 v, float damage, const char* tag = "Enemy") {
        GameObject* go = engine.CreateObject("Flying");
        go->tag = tag;
        go->transform().localPosition = {pos.x, pos.y, 0};
        auto* rb = go->AddComponent<Rigidbody2D>();
        rb->SetBodyType(RigidbodyType2D::Dynamic);
        rb->SetGravityScale(0);
        rb->SetMass(1);
        auto* c = go->AddComponent<CircleCollider2D>();
        c->SetRadius(0.2f);
        c->SetTrigger(true);
        auto* p = go->AddComponent<Projectile>();
        p->Damage = damage;
        p->DmgType = DamageType::PHYSICAL;
        engine.RunFrames(1);  // awake: its collider starts off until launched
        c->SetEnabled(true);
        rb->SetVelocity(v);
        p->oldVelocity2D = v;
        return p;
    }

    /// A cooldown-reduction buff of this share in percent, collected as if worn.
    void CooldownBuff(float percent) {
        GameObject* holder = engine.CreateObject("Buffs");
        auto* b = holder->AddComponent<SkillCooldownReduceBuff>();
        b->ReducePercent = percent;
        BuffsManager::buffs.emplace_back(b);
    }

    void Send(const std::string& name) { EventManager::SendEvent(name); }

    GameObject* place = nullptr;
};

}  // namespace qm::test
