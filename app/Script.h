#pragma once
// Drives the game from a text file, as a tester would with a finger.
#include <functional>
#include <iosfwd>
#include <limits>
#include <string>
#include <vector>

namespace qm {
class Engine;
}

namespace qm::app {

struct ScriptOptions {
    /// Runs one frame; empty: Engine::Frame. The runner times frames and checks for signals here.
    std::function<void()> frame;
    /// Game time at which the run ends; a `wait` past it is a line error.
    double endTime = std::numeric_limits<double>::infinity();
};

/// Carries out the file's lines in order, one JSON line each; non-zero on an unknown or malformed line.
int RunScript(Engine& engine, const std::string& path, std::ostream& out, const ScriptOptions& opt = {});
/// Same, for lines already read (tests).
int RunScriptLines(Engine& engine, const std::vector<std::string>& lines, std::ostream& out,
                   const ScriptOptions& opt = {});

/// True when the text is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool IsValidUtf8(const std::string& text);

}  // namespace qm::app
