#pragma once
// Where things live: authored content, built content (atlas, sounds, fonts) and the
// player's data folder. Every module asks here, so a run finds the same folders
// whatever its working directory.
//
// Content is looked for in this order: an explicit setting (SetContentDir, or
// $QM_CONTENT_DIR / $QM_BUILD_CONTENT_DIR), then share/quillmoor beside the installed
// binary (bin/../share/quillmoor), then the build tree the binary was built in.
#include <filesystem>
#include <string>
#include <vector>

namespace qm::Paths {

/// Authored content (catalogues, strings, clips, settings).
std::filesystem::path ContentDir();
/// Content made by the build (atlas pages, sounds, fonts); in an install it is the same folder.
std::filesystem::path BuildContentDir();
/// The player's data folder: the value set at start-up, else $XDG_DATA_HOME/quillmoor or
/// ~/.local/share/quillmoor.
std::filesystem::path DataDir();
/// The installed share folder beside the running binary, or empty when there is none.
std::filesystem::path InstalledShareDir();

/// A font shipped with the game (fonts/ of the built content, else of the authored content) in
/// place of a system font path, or the system path itself when the game ships no copy.
std::string FontFile(const std::string& systemPath);

/// What is missing for a run: one line per folder or file that cannot be read, naming
/// where it was looked for. Empty when authored and built content are both in place.
std::vector<std::string> ContentProblems();

/// Explicit settings for the rest of the run; an empty path unsets.
void SetContentDir(const std::filesystem::path& p);
void SetBuildContentDir(const std::filesystem::path& p);
void SetDataDir(const std::filesystem::path& p);

}  // namespace qm::Paths
