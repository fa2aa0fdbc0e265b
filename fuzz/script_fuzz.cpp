// Script files for --script: every line, however malformed, is carried out or refused
// with its line number; nothing aborts and no wait outlasts the run.
#include <sstream>
#include <string>
#include <vector>

#include "app/Script.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "fuzz/FuzzSupport.h"
#include "game/core/EventManager.h"

using namespace qm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Quiet();
    static Engine* engine = [] {
        auto* e = new Engine(EngineConfig{.virtualClock = true});
        e->RegisterScene("S", [](Scene& s) { s.CreateObject("bus")->AddComponent<EventManager>(); });
        e->LoadSceneNow("S");
        return e;
    }();
    std::vector<std::string> lines;
    std::istringstream in{std::string(fuzz::Text(data, size))};
    for (std::string line; std::getline(in, line) && lines.size() < 64;) lines.push_back(line);
    app::ScriptOptions opt;
    opt.endTime = engine->time() + 1;  // a second of game time at most per input
    std::ostringstream out;
    (void)app::RunScriptLines(*engine, lines, out, opt);
    return 0;
}
