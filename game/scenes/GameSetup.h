#pragma once
// Start-up of the whole game: the store, the renderer, content and every scene.
#include <iosfwd>
#include <string>

#include "engine/core/Math.h"

namespace qm {
class Engine;
class Scene;
}  // namespace qm

namespace qm::game {

struct BootOptions {
    bool headless = false;
    int width = 1280, height = 590;
    bool autoplay = false;
};

/// Opens the store, loads the saved progress, opens the renderer, checks content and registers
/// every scene. False only when nothing can be drawn at all.
bool Boot(Engine& engine, const BootOptions& opt);
/// The scene the run starts in.
std::string FirstScene();
void RegisterScenes(Engine& engine);

/// Prints every entry of the engine's preference store as one JSON object.
int DumpSave(std::ostream& out);
/// Reads every content file and reports each problem; non-zero when there is one.
int CheckContent(std::ostream& out);
/// Contact sheets of all art into `outDir`.
int RenderGallery(const std::string& outDir);

/// Extra members of the headless JSON summary (battle statistics), without braces.
std::string SummaryJsonFields(Engine& engine);
/// Screen point (pixels) of the active button whose object has this name.
bool FindTapTarget(Engine& engine, const std::string& name, Vec2& screenPoint);
void LoadSceneThroughLoader(Engine& engine, const std::string& name);
/// The back key / Escape.
void OnBackKey();

/// The manager holder every entry scene carries (the first one of the run wins).
void AddManagersHolder(Scene& scene);

}  // namespace qm::game
