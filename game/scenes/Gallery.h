#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qm {
class Engine;
}

namespace qm::game {
/// A fresh engine drawing off-screen at this size, for one contact sheet; null if nothing can draw.
std::unique_ptr<Engine> MakeSheetEngine(int width, int height);
/// Sheets of every figure in every pose; returns the number of sheets that failed.
int RenderPoseSheets(const std::string& outDir);
/// Screen shapes of the tour: 4:3 and 21:9.
inline const std::vector<std::pair<int, int>> kTourSizes{{1024, 768}, {1680, 720}};
/// Every menu screen and dialog in every language at each size, as PNGs in outDir. Missing
/// pictures and untranslated texts are problems (listed in `problems`); returns 0 when none.
/// `settle` is the time given to open animations before each picture.
int RenderScreenTour(const std::string& outDir, const std::vector<std::pair<int, int>>& sizes = kTourSizes,
                     std::vector<std::string>* problems = nullptr, double settle = 0.8);
}  // namespace qm::game
