#pragma once
// Where things live: authored content, built content (atlas, sounds) and the
// player's data folder. Set once at start-up; tests read the environment.
#include <filesystem>
#include <string>

namespace qm::Paths {

/// Authored content (catalogues, strings, clips). $QM_CONTENT_DIR, else the value set at start-up.
std::filesystem::path ContentDir();
/// Content made by the build (atlas pages, sounds). $QM_BUILD_CONTENT_DIR, else the value set at start-up.
std::filesystem::path BuildContentDir();
/// The player's data folder: the value set at start-up, else $XDG_DATA_HOME/quillmoor or
/// ~/.local/share/quillmoor.
std::filesystem::path DataDir();

void SetContentDir(const std::filesystem::path& p);
void SetBuildContentDir(const std::filesystem::path& p);
void SetDataDir(const std::filesystem::path& p);

}  // namespace qm::Paths
