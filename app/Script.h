#pragma once
// Drives the game from a text file, as a tester would with a finger.
#include <iosfwd>
#include <string>
#include <vector>

namespace qm {
class Engine;
}

namespace qm::app {

/// Carries out the file's lines in order, one JSON line each; non-zero on an unknown or malformed line.
int RunScript(Engine& engine, const std::string& path, std::ostream& out);
/// Same, for lines already read (tests).
int RunScriptLines(Engine& engine, const std::vector<std::string>& lines, std::ostream& out);

}  // namespace qm::app
