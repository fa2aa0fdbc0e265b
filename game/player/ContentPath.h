#pragma once
// Where the authored content folder is at run time, for the catalogues and their strings.
#include <filesystem>

namespace qm {

/// The engine's content folder (set at start-up, else $QM_CONTENT_DIR); when that is the
/// bare default and holds no catalogues, the first "content" folder with "catalogues" in
/// the working directory or one of its parents. Empty when none is found.
std::filesystem::path ContentDir();
/// Sets the engine's content folder for the rest of the run; empty to unset.
void SetContentDir(std::filesystem::path dir);

}  // namespace qm
