#include "app/Script.h"

#include <fmt/format.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "game/core/EventManager.h"
#include "game/scenes/GameSetup.h"

namespace qm::app {

namespace {
std::string Esc(const std::string& s) { return nlohmann::json(s).dump(); }

bool ParseNum(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

std::vector<std::string> Split(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    std::string t;
    while (in >> t) w.push_back(t);
    return w;
}

EventParam ParsePayload(const std::string& p, bool& ok) {
    ok = true;
    if (p.rfind("int:", 0) == 0) {
        double v;
        if (!ParseNum(p.substr(4), v) || v != std::floor(v)) {
            ok = false;
            return {};
        }
        return EventParam(static_cast<int>(v));
    }
    if (p.rfind("vec:", 0) == 0) {
        auto comma = p.find(',', 4);
        double x, y;
        if (comma == std::string::npos || !ParseNum(p.substr(4, comma - 4), x) ||
            !ParseNum(p.substr(comma + 1), y)) {
            ok = false;
            return {};
        }
        return EventParam(Vec3{static_cast<float>(x), static_cast<float>(y), 0});
    }
    return EventParam(p);
}

Vec2 WorldToScreen(Engine& engine, Vec2 w) {
    if (Camera* cam = Camera::main()) return cam->WorldToScreenPoint(w);
    return {w.x, static_cast<float>(engine.screenHeight()) - w.y};
}
}  // namespace

int RunScriptLines(Engine& engine, const std::vector<std::string>& lines, std::ostream& out) {
    for (size_t i = 0; i < lines.size(); ++i) {
        const int n = static_cast<int>(i + 1);
        std::string line = lines[i];
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto w = Split(line);
        if (w.empty() || w[0][0] == '#') continue;
        const std::string& cmd = w[0];
        auto fail = [&](const std::string& why) {
            out << fmt::format("{{\"line\":{},\"error\":{}}}", n, Esc(why)) << std::endl;
            return 2;
        };
        auto done = [&](const std::string& extra = {}) {
            out << fmt::format("{{\"line\":{},\"cmd\":{},\"t\":{:.3f}{}{}}}", n, Esc(cmd),
                               engine.unscaledTime(), extra.empty() ? "" : ",", extra)
                << std::endl;
        };
        if (cmd == "wait") {
            double s;
            if (w.size() != 2 || !ParseNum(w[1], s) || s < 0) return fail("usage: wait SECONDS");
            engine.RunSeconds(s);
            done();
        } else if (cmd == "send") {
            if (w.size() < 2 || w.size() > 3) return fail("usage: send EVENT [PAYLOAD]");
            bool ok = true;
            EventParam p = w.size() == 3 ? ParsePayload(w[2], ok) : EventParam{};
            if (!ok) return fail("bad payload '" + w[2] + "' (text, int:N or vec:X,Y)");
            EventManager::SendEvent(w[1], p);
            engine.Frame();
            done(fmt::format("\"event\":{},\"payload\":{}", Esc(w[1]), Esc(p.Describe())));
        } else if (cmd == "tap") {
            if (w.size() != 2) return fail("usage: tap NAME");
            Vec2 at;
            if (!game::FindTapTarget(engine, w[1], at)) return fail("no active button named '" + w[1] + "'");
            engine.input.Push({PointerPhase::Down, at, 0});
            engine.Frame();
            engine.input.Push({PointerPhase::Up, at, 0});
            engine.Frame();
            done(fmt::format("\"target\":{},\"x\":{:.1f},\"y\":{:.1f}", Esc(w[1]), at.x, at.y));
        } else if (cmd == "drag") {
            double v[5];
            if (w.size() != 6) return fail("usage: drag X1 Y1 X2 Y2 SECONDS");
            for (int k = 0; k < 5; ++k)
                if (!ParseNum(w[k + 1], v[k])) return fail("drag needs five numbers");
            if (v[4] < 0) return fail("drag time must not be negative");
            Vec2 a{static_cast<float>(v[0]), static_cast<float>(v[1])},
                b{static_cast<float>(v[2]), static_cast<float>(v[3])};
            Vec2 sa = WorldToScreen(engine, a);
            engine.input.Push({PointerPhase::Down, sa, 0});
            engine.Frame();
            double start = engine.unscaledTime();
            double dur = v[4];
            for (;;) {
                double f = dur > 0 ? std::min(1.0, (engine.unscaledTime() - start) / dur) : 1.0;
                Vec2 p = Vec2::Lerp(a, b, static_cast<float>(f));
                engine.input.Push({PointerPhase::Move, WorldToScreen(engine, p), 0});
                engine.Frame();
                if (f >= 1.0) break;
            }
            engine.input.Push({PointerPhase::Up, WorldToScreen(engine, b), 0});
            engine.Frame();
            done();
        } else if (cmd == "scene") {
            if (w.size() != 2) return fail("usage: scene NAME");
            if (!engine.HasScene(w[1])) return fail("unknown scene '" + w[1] + "'");
            game::LoadSceneThroughLoader(engine, w[1]);
            done(fmt::format("\"scene\":{}", Esc(w[1])));
        } else if (cmd == "dump") {
            if (w.size() != 1) return fail("usage: dump");
            std::ostringstream d;
            game::DumpSave(d);
            std::string text = d.str();
            while (!text.empty() && (text.back() == '\n')) text.pop_back();
            done("\"store\":" + text);
        } else if (cmd == "screenshot") {
            if (w.size() != 2) return fail("usage: screenshot FILE");
            if (!engine.System<RenderSystem>().SavePNG(w[1])) return fail("could not write '" + w[1] + "'");
            done(fmt::format("\"file\":{}", Esc(w[1])));
        } else {
            return fail("unknown command '" + cmd + "'");
        }
    }
    return 0;
}

int RunScript(Engine& engine, const std::string& path, std::ostream& out) {
    std::ifstream f(path);
    if (!f) {
        out << fmt::format("{{\"line\":0,\"error\":{}}}", Esc("cannot read script '" + path + "'"))
            << std::endl;
        return 2;
    }
    std::vector<std::string> lines;
    std::string l;
    while (std::getline(f, l)) lines.push_back(l);
    return RunScriptLines(engine, lines, out);
}

}  // namespace qm::app
