#pragma once
// Reads every content file and reports each problem with its file and entry.
#include <string>
#include <vector>

namespace qm::game {

std::vector<std::string> CollectContentProblems();

}  // namespace qm::game
