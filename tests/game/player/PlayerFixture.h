/*
 * Gives player-data tests an isolated world: captured logs, an in-memory store, an event bus and a
 * hand-made catalogue whose entries are chosen to hit edge cases. SetUp builds that base but
 * starts no managers, so a test can still change the store or the catalogue first. StartOwnership
 * and then, if needed, StartPlayer bring the managers up on the fixture's catalogue. Record
 * appends the chosen events to a list that the tests compare or clear.
 */
#pragma once
// A live engine with the bus, a fresh in-memory store, a small catalogue and the
// player-data managers, plus a recorder of the events they send.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/core/Data_LoaderController.h"
#include "game/core/EventManager.h"
#include "game/player/CatalogueItems.h"
#include "game/player/CatalogueLoader.h"
#include "game/player/ContentPath.h"
#include "game/player/OwnershipManagers.h"
#include "game/player/PlayerManager.h"
#include "tests/support/GameStatics.h"

namespace qm::test {

inline Catalogues SmallCatalogue() {
    Catalogues c;
    auto staff = [&](std::string id, std::string ball, bool published = true) {
        StaffItem s;
        s.ID = id;
        s.Name = id + " staff";
        s.BallID = std::move(ball);
        s.isPublished = published;
        s.Price = 10;
        c.Staffs.StaffsList.push_back(std::move(s));
    };
    staff("hidden", "frbl", false);  // first in the list but not on sale
    staff("oak", "frbl");
    staff("ice", "icbl");
    staff("storm", "ltbl");
    staff("bone", "frbl");
    for (const char* id : {"frbl", "icbl", "ltbl", "PoisonBall"}) {
        ProjectileItem b;
        b.ID = id;
        b.Damage = 10;
        b.Speed = 20;
        c.Balls.FireballsList.push_back(b);
    }
    ProjectileItem arrow;
    arrow.ID = "arrow";
    c.Arrows.ArrowsList.push_back(arrow);
    ProjectileItem spear;
    spear.ID = "spear";
    c.Spears.SpearsList.push_back(spear);
    for (const char* id : {"heal", "time", "fsab"}) {
        SkillInfo k;
        k.ID = id;
        // Three levels with the first number rising 10, 20, 30, so the levels of a skill can be
        // told apart.
        for (int i = 0; i < 3; ++i) k.Levels.push_back(SkillLevel{"Level", id, 10.0f * (i + 1), 20, 50});
        c.Skills.SkillsList.push_back(k);
    }
    for (const char* id : {"leather", "bronze"}) {
        ArmorSet a;
        a.ID = id;
        a.hasBody = a.hasLegs = true;
        // Bronze has no arm piece, which lets a test wear a set that exists but lacks the part in
        // question.
        a.hasArms = std::string(id) != "bronze";
        c.Armors.ArmorSetsList.push_back(a);
    }
    for (const char* id : {"wizard", "iron"}) {
        Helmet h;
        h.ID = id;
        h.HelmetHealth = 50;
        c.Helmets.HelmetsList.push_back(h);
    }
    return c;
}

// Reads the catalogues from ContentDir() instead of using the small one above. Only the data part
// of the result is returned, so a caller sees nothing else the loader reports.
inline Catalogues LoadCataloguesForTest() { return LoadCatalogues(ContentDir()).data; }

class PlayerDataTest : public ::testing::Test {
protected:
    // The order matters. The in-memory store becomes current before Data_LoaderController is reset
    // and initialised, so both run with that store in place. The EventManager is created after
    // ResetGameStatics, so the reset can't undo it, and before any test registers a listener or
    // sends an event.
    void SetUp() override {
        Log::CaptureForTests(true);
        Log::ClearCaptured();
        PreferenceStore::SetCurrent(PreferenceStore::OpenInMemory());
        Data_LoaderController::ResetForTests();
        Data_LoaderController::Init();
        ResetGameStatics();
        engine.CreateObject("EventManager")->AddComponent<EventManager>();
        catalogue = SmallCatalogue();
    }
    // Runs while the engine member is still alive, so the statics are reset before the objects
    // they may refer to are destroyed. Clearing the current store last keeps it available during
    // the resets.
    void TearDown() override {
        ResetGameStatics();
        Data_LoaderController::ResetForTests();
        PreferenceStore::SetCurrent(nullptr);
        Log::CaptureForTests(false);
    }
    /// Creates and initialises the ownership managers on the small catalogue.
    void StartOwnership() {
        GameObject* holder = engine.CreateObject("Managers");
        staffs = holder->AddComponent<StaffsManager>();
        staffs->Database = &catalogue.Staffs;
        projectiles = holder->AddComponent<ProjectilesManager>();
        projectiles->MagicBallsDatabase = &catalogue.Balls;
        projectiles->ArrowsDatabase = &catalogue.Arrows;
        projectiles->SpearsDatabase = &catalogue.Spears;
        skills = holder->AddComponent<SkillsManager>();
        skills->Database = &catalogue.Skills;
        armor = holder->AddComponent<ArmorManager>();
        armor->ArmorSets = &catalogue.Armors;
        armor->Helmets = &catalogue.Helmets;
        staffs->Init();
        projectiles->Init();
        skills->Init();
        armor->Init();
    }

    /// Creates and initialises the player manager with `defaults` as the scene's record.
    PlayerManager* StartPlayer(PlayerItems defaults = StarterRecord()) {
        player = engine.CreateObject("PlayerManager")->AddComponent<PlayerManager>();
        player->PlayerItems = std::move(defaults);
        player->Database = &catalogue;
        player->Init();
        return player;
    }

    // Its staff and ball both exist in SmallCatalogue, so mending this record finds nothing to
    // change.
    static PlayerItems StarterRecord() {
        PlayerItems d;
        d.StaffID = "oak";
        d._staffsList = {"oak"};
        d.BallsList = {"frbl"};
        return d;
    }

    /// Records every send of the named events, in order, as "name" or "name:payload".
    void Record(std::initializer_list<std::string_view> names) {
        for (auto n : names) {
            // The listener outlives this loop, so it keeps its own string and not a view of the
            // caller's text. It also captures the fixture, so it must not fire once the fixture is
            // gone.
            std::string name(n);
            EventManager::StartListening(n, ListenerKey::Tagged(this, next_++),
                                         EventManager::WithParam([this, name](const EventParam& p) {
                                             // The checks go from no payload to integer to text.
                                             // SettingsChangeTrajectory sent with 2, for instance,
                                             // would be recorded as its name followed by ":2".
                                             if (p.IsNone())
                                                 sent.push_back(name);
                                             else if (auto i = p.AsInt())
                                                 sent.push_back(name + ":" + std::to_string(*i));
                                             else
                                                 sent.push_back(name + ":" + p.Str());
                                         }));
        }
    }

    Engine engine{EngineConfig{.virtualClock = true}};
    Catalogues catalogue;
    // These stay null until StartOwnership or StartPlayer has run. The fixture only borrows the
    // components and never deletes them.
    StaffsManager* staffs = nullptr;
    ProjectilesManager* projectiles = nullptr;
    SkillsManager* skills = nullptr;
    ArmorManager* armor = nullptr;
    PlayerManager* player = nullptr;
    std::vector<std::string> sent;

private:
    // Gives every recorded listener its own tag under the same owner. A test that registers a
    // listener of its own with this fixture as owner needs a tag outside the range in use.
    uint64_t next_ = 1;
};

}  // namespace qm::test
