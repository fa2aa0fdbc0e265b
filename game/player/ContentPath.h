#pragma once
// Where the authored content folder is at run time.
#include <filesystem>

namespace qm {

/// The content folder: the one set by SetContentDir, else $QM_CONTENT_DIR, else the first
/// "content" folder holding "catalogues" in the working directory or one of its parents.
/// Empty when none is found.
std::filesystem::path ContentDir();
/// Fixes the content folder for the rest of the run (the command line, tests); empty to unset.
void SetContentDir(std::filesystem::path dir);

}  // namespace qm
