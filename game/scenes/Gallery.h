#pragma once
#include <string>

namespace qm::game {
/// Sheets of every figure in every pose; returns the number of sheets that failed.
int RenderPoseSheets(const std::string& outDir);
}  // namespace qm::game
