#pragma once
// Where the authored content folder is at run time, for the catalogues and their strings.
#include <filesystem>

namespace qm {

/// The authored content folder, as the engine's one resolver finds it (Paths::ContentDir).
std::filesystem::path ContentDir();
/// Sets the engine's content folder for the rest of the run; empty to unset.
void SetContentDir(std::filesystem::path dir);

}  // namespace qm
