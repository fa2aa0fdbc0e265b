#pragma once
// Reads every content file the game reads and reports each problem with its file and entry.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qm::game {

/// Every problem of the content folder (and of the built atlas index), one line each.
std::vector<std::string> CollectContentProblems();

/// Checks a built atlas index: its pages, and for every sprite a page that exists and a
/// rectangle of whole numbers.
void CheckAtlasIndex(const std::filesystem::path& file, std::string_view where,
                     std::vector<std::string>& out);

}  // namespace qm::game
