/*
 * Passes the content folder's getter and setter straight through to the engine's Paths.
 */
#include "game/player/ContentPath.h"

#include "engine/core/Paths.h"

namespace qm {

std::filesystem::path ContentDir() { return Paths::ContentDir(); }

void SetContentDir(std::filesystem::path dir) { Paths::SetContentDir(dir); }

}  // namespace qm
