// A battle plays the same whether its visual effects are shown or not: effects draw from their
// own random stream. Each battle runs in a child process, so no class-wide value carries over.
#include <box2d/box2d.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/Autoplay.h"
#include "engine/core/Engine.h"
#include "engine/core/Paths.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "game/scenes/BattleProbe.h"
#include "game/scenes/GameSetup.h"

using namespace qm;

namespace {

// What the battle did: the summary, the next game random numbers and every body's pose.
std::string PlayBattle(bool effects, double seconds, int& particlesSeen) {
    // The virtual clock and the fixed seed make a run repeatable, so the effects flag is the only
    // setting that differs between the two battles.
    Engine engine{EngineConfig{.virtualClock = true, .seed = 7, .visualEffects = effects}};
    game::BootOptions opt;
    opt.headless = true;
    if (!game::Boot(engine, opt)) return "no boot";
    engine.System<RenderSystem>().SetDrawEveryFrame(false);
    if (!engine.LoadSceneNow("GameScene")) return "no battle";
    game::EnsureBattleProbe();
    app::StartAutoplay(7);
    // Rounds down to whole frames: with a step of 0.02 s, 25 s would give 1250.
    const int frames = static_cast<int>(seconds / engine.config().virtualFrameDt);
    particlesSeen = 0;
    for (int i = 0; i < frames; ++i) {
        engine.Frame();
        // A sample every 15th frame. A particle alive in several samples is counted again, so only
        // zero or not zero means anything.
        if (i % 15 == 0)
            for (ParticleSystem* ps : engine.FindObjectsOfType<ParticleSystem>())
                particlesSeen += ps->particleCount();
    }
    std::string out = game::SummaryJsonFields(engine);
    // One extra draw from the game's stream during the battle would shift these numbers, even if
    // every body still ended in the same place.
    out += fmt::format(" rng {} {}", engine.rng()(), engine.rng()());
    for (b2Body* b = PhysicsWorld::Current().b2world().GetBodyList(); b; b = b->GetNext())
        out += fmt::format(" {:.5f},{:.5f},{:.4f}", b->GetPosition().x, b->GetPosition().y, b->GetAngle());
    return out;
}

// The child sends its particle count, a newline and the battle's text through a pipe.
// particlesSeen is set only when that newline arrives.
std::string InChild(bool effects, double seconds, int& particlesSeen) {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        int seen = 0;
        const std::string result = PlayBattle(effects, seconds, seen);
        const std::string msg = std::to_string(seen) + "\n" + result;
        (void)!write(fds[1], msg.data(), msg.size());
        close(fds[1]);
        // Leaves without the exit handlers and static destructors inherited from the test process,
        // which must run only in the parent.
        _exit(0);
    }
    // read reports the end only when every write end is closed, so keeping this one open would
    // make the loop below wait forever.
    close(fds[1]);
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    // Waits only after reading to the end: a child blocked on a full pipe would never exit.
    waitpid(pid, &status, 0);
    const auto nl = got.find('\n');
    if (nl == std::string::npos) return "child failed: " + got;
    particlesSeen = std::stoi(got.substr(0, nl));
    return got.substr(nl + 1);
}

}  // namespace

TEST(VisualEffects, ABattleWithoutThemPlaysTheSameAsOneWithThem) {
    const auto dir = std::filesystem::temp_directory_path() / fmt::format("qm_effects_{}", getpid());
    std::filesystem::remove_all(dir);
    Paths::SetDataDir(dir);
    int withSeen = 0, withoutSeen = 0;
    const std::string with = InChild(true, 25, withSeen);
    // Emptied again so that the second battle cannot start from what the first one saved.
    std::filesystem::remove_all(dir);
    const std::string without = InChild(false, 25, withoutSeen);
    std::filesystem::remove_all(dir);
    EXPECT_GT(withSeen, 0) << "the battle showed no effects at all, so the comparison proves nothing";
    EXPECT_EQ(withoutSeen, 0);
    // Two runs that both failed with "no battle" would compare equal; asking for a summary field
    // rules that out.
    EXPECT_NE(with.find("\"shots\""), std::string::npos) << with;
    EXPECT_EQ(with, without);
}
