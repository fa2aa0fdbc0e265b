#pragma once
#include <memory>
#include <string>

namespace qm {
class Engine;
}

namespace qm::game {
/// A fresh engine drawing off-screen at this size, for one contact sheet; null if nothing can draw.
std::unique_ptr<Engine> MakeSheetEngine(int width, int height);
/// Sheets of every figure in every pose; returns the number of sheets that failed.
int RenderPoseSheets(const std::string& outDir);
}  // namespace qm::game
