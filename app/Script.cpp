/*
 * Plays a tester's script against a running engine, one command per line, and answers each
 * carried-out command with one JSON line on `out`. Every line is checked as UTF-8 and split into
 * words, and its first word picks a branch that pushes pointer input, sends an event or queries
 * the game, running frames as needed. Scripts give pointer positions as world points, which are
 * turned into screen points just before they are pushed. A held press and its last point live
 * across lines, so `press` must come before `move` and `release`. The first bad line ends the run
 * with code 2; a quit request ends it early with code 0.
 */
#include "app/Script.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/combat/CharacterEnemy.h"
#include "game/combat/PlayerMageController.h"
#include "game/combat/PlayerTapZone.h"
#include "game/core/EventManager.h"
#include "game/scenes/GameSetup.h"

namespace qm::app {

// Decodes each sequence by its lead byte, then checks the resulting code point. C3 A9, for
// instance, starts with 3 and becomes (3 << 6) | 0x29 = 0xE9. Lead bytes C0 and C1 could only
// begin overlong forms, so they are refused along with stray continuation bytes and anything above
// F4. Empty text is valid.
bool IsValidUtf8(const std::string& text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text must be refused before its continuation bytes
        // are read.
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // The lead byte alone cannot rule these out: E0 80 AF passes the bit checks but decodes to
        // 0x2F, which needs one byte, not three.
        if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

namespace {
// Invalid bytes are replaced, never thrown on: a file name may come from anywhere.
std::string Esc(const std::string& s) {
    // The result already carries its quotation marks, so callers place it in the JSON as it is.
    return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Succeeds only if the whole word is one finite number: "12abc" stops at 'a', and "nan", "inf" or
// an overflowing "1e999" fail the finite test. `out` may be overwritten even on failure.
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

// An empty `why` means the payload was read.
EventParam ParsePayload(const std::string& p, std::string& why) {
    why.clear();
    if (p.rfind("int:", 0) == 0) {
        double v;
        constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
        // The range is tested on the double, because converting an out-of-range value to int is
        // undefined. "int:1e3" passes as 1000; "int:3.5" does not.
        if (!ParseNum(p.substr(4), v) || v != std::floor(v) || v < lo || v > hi) {
            why = fmt::format("bad payload '{}': int:N takes a whole number from {} to {}", p, lo, hi);
            return {};
        }
        return EventParam(static_cast<int>(v));
    }
    if (p.rfind("vec:", 0) == 0) {
        auto comma = p.find(',', 4);
        double x, y;
        constexpr double big = std::numeric_limits<float>::max();
        // The first comma splits the pair, so "vec:1,2,3" fails on "2,3" as the second number. The
        // size limit keeps the narrowing to float defined.
        if (comma == std::string::npos || !ParseNum(p.substr(4, comma - 4), x) ||
            !ParseNum(p.substr(comma + 1), y) || std::abs(x) > big || std::abs(y) > big) {
            why = fmt::format("bad payload '{}' (text, int:N or vec:X,Y)", p);
            return {};
        }
        return EventParam(Vec3{static_cast<float>(x), static_cast<float>(y), 0});
    }
    // Anything without a known prefix is sent as plain text. It cannot contain spaces, since the
    // line was split on them.
    return EventParam(p);
}

// Without a main camera one world unit counts as one pixel and only y is flipped: at a screen
// height of 590, world y 100 becomes screen y 490. ScreenToWorld has the matching fallback, so the
// two undo each other there.
Vec2 WorldToScreen(Engine& engine, Vec2 w) {
    if (Camera* cam = Camera::main()) return cam->WorldToScreenPoint(w);
    return {w.x, static_cast<float>(engine.screenHeight()) - w.y};
}

Vec2 ScreenToWorld(Engine& engine, Vec2 s) {
    if (Camera* cam = Camera::main()) return cam->ScreenToWorldPoint(s);
    return {s.x, static_cast<float>(engine.screenHeight()) - s.y};
}

std::string Point(Vec2 p) { return fmt::format("[{:.2f},{:.2f}]", p.x, p.y); }

// World points of what a `drag` line aims at: the mage, the living enemies, the tap zone.
std::string Where(Engine& engine) {
    std::string mage = "null";
    if (auto* m = engine.FindObjectOfType<PlayerMageController>())
        mage = Point(m->transform().position().xy());
    std::string enemies;
    for (auto* e : engine.FindObjectsOfType<CharacterEnemy>()) {
        // Objects tagged Player are left out even when they carry this component, as are enemies
        // no longer alive.
        if (e->gameObject()->CompareTag("Player") || !e->isAlive()) continue;
        enemies += fmt::format("{}{{\"name\":{},\"at\":{}}}", enemies.empty() ? "" : ",",
                               Esc(e->gameObject()->name), Point(e->transform().position().xy()));
    }
    std::string zone = "null";
    if (auto* z = engine.FindObjectOfType<PlayerTapZone>()) {
        if (auto* rt = z->gameObject()->GetComponent<RectTransform>()) {
            Rect r = rt->ScreenRect();
            // Screen y grows downwards, so the rectangle's bottom-left corner is at r.y + r.h. The
            // corners are sorted again after conversion, so "min" never exceeds "max" on either
            // axis.
            Vec2 a = ScreenToWorld(engine, {r.x, r.y + r.h}), b = ScreenToWorld(engine, {r.x + r.w, r.y});
            zone = fmt::format("{{\"min\":{},\"max\":{}}}", Point({std::min(a.x, b.x), std::min(a.y, b.y)}),
                               Point({std::max(a.x, b.x), std::max(a.y, b.y)}));
        }
    }
    return fmt::format("\"mage\":{},\"enemies\":[{}],\"tap_zone\":{}", mage, enemies, zone);
}

std::string ButtonNames(Engine& engine) {
    // The set merges buttons that share a name and lists them in sorted order.
    std::set<std::string> names;
    for (auto* b : engine.FindObjectsOfType<Button>()) names.insert(b->gameObject()->name);
    if (names.empty()) return "no button is active";
    std::string s = "active buttons:";
    for (const auto& n : names) s += " " + n;
    return s;
}
}  // namespace

int RunScriptLines(Engine& engine, const std::vector<std::string>& lines, std::ostream& out,
                   const ScriptOptions& opt) {
    auto frame = [&] {
        if (opt.frame)
            opt.frame();
        else
            engine.Frame();
    };
    // Frames until `until` (game time) or until the run is told to stop.
    auto runUntil = [&](double until) {
        while (engine.unscaledTime() < until - 1e-9 && !engine.quitRequested) frame();
    };
    bool pressed = false;
    Vec2 pointer{};  // world point of a held press
    for (size_t i = 0; i < lines.size() && !engine.quitRequested; ++i) {
        const int n = static_cast<int>(i + 1);
        // Used as `return fail(...)`, so one bad line ends the whole script and later lines are
        // not tried.
        auto fail = [&](const std::string& why) {
            out << fmt::format("{{\"line\":{},\"error\":{}}}", n, Esc(why)) << std::endl;
            return 2;
        };
        // Tested before comment lines are skipped, so a bad byte ends the run even behind a '#'.
        if (!IsValidUtf8(lines[i])) return fail("the line is not valid UTF-8 text");
        std::string line = lines[i];
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto w = Split(line);
        if (w.empty() || w[0][0] == '#') continue;
        const std::string& cmd = w[0];
        // `extra` must be ready-made JSON members without braces. The flush lets a reader see each
        // result as soon as its command finishes.
        auto done = [&](const std::string& extra = {}) {
            out << fmt::format("{{\"line\":{},\"cmd\":{},\"t\":{:.3f}{}{}}}", n, Esc(cmd),
                               engine.unscaledTime(), extra.empty() ? "" : ",", extra)
                << std::endl;
        };
        // Callers must check the word count first, as w[at] and w[at + 1] are read unchecked.
        auto readPoint = [&](size_t at, Vec2& p) {
            double x, y;
            if (!ParseNum(w[at], x) || !ParseNum(w[at + 1], y)) return false;
            p = {static_cast<float>(x), static_cast<float>(y)};
            return true;
        };
        if (cmd == "wait") {
            double s;
            if (w.size() != 2 || !ParseNum(w[1], s) || s < 0) return fail("usage: wait SECONDS");
            // Refused up front instead of being cut short: with an end time of 10, `wait 7` at t =
            // 4 fails because 11 is past it. The small tolerance lets a wait end exactly on the
            // limit despite rounding.
            if (engine.unscaledTime() + s > opt.endTime + 1e-9)
                return fail(fmt::format("wait {} goes past the end of the run at {} s (--seconds)", w[1],
                                        opt.endTime));
            runUntil(engine.unscaledTime() + s);
            done();
        } else if (cmd == "send") {
            if (w.size() < 2 || w.size() > 3) return fail("usage: send EVENT [PAYLOAD]");
            std::string why;
            EventParam p = w.size() == 3 ? ParsePayload(w[2], why) : EventParam{};
            if (!why.empty()) return fail(why);
            EventManager::SendEvent(w[1], p);
            // Gives the game one frame to react before the line is reported.
            frame();
            done(fmt::format("\"event\":{},\"payload\":{}", Esc(w[1]), Esc(p.Describe())));
        } else if (cmd == "tap") {
            if (w.size() != 2) return fail("usage: tap NAME");
            Vec2 at;
            if (!game::FindTapTarget(engine, w[1], at))
                return fail("no active button named '" + w[1] + "'; " + ButtonNames(engine));
            // Down and Up go into separate frames so the press lasts for one. Both use the
            // position found before the first frame, even if the button moves meanwhile.
            engine.input.Push({PointerPhase::Down, at, 0});
            frame();
            engine.input.Push({PointerPhase::Up, at, 0});
            frame();
            done(fmt::format("\"target\":{},\"x\":{:.1f},\"y\":{:.1f}", Esc(w[1]), at.x, at.y));
        } else if (cmd == "drag") {
            double v[5];
            if (w.size() != 6) return fail("usage: drag X1 Y1 X2 Y2 SECONDS");
            for (int k = 0; k < 5; ++k)
                if (!ParseNum(w[k + 1], v[k])) return fail("drag needs five numbers");
            if (v[4] < 0) return fail("drag time must not be negative");
            if (pressed) return fail("drag while a press is held; release it first");
            Vec2 a{static_cast<float>(v[0]), static_cast<float>(v[1])},
                b{static_cast<float>(v[2]), static_cast<float>(v[3])};
            engine.input.Push({PointerPhase::Down, WorldToScreen(engine, a), 0});
            frame();
            double start = engine.unscaledTime();
            double dur = v[4];
            for (;;) {
                // Progress follows game time, not a frame count: in `drag 0 0 10 0 2`, the move
                // pushed 0.5 s after the start has f = 0.25 and aims at (2.5, 0). A zero duration
                // jumps straight to the end without dividing by zero.
                double f = dur > 0 ? std::min(1.0, (engine.unscaledTime() - start) / dur) : 1.0;
                Vec2 p = Vec2::Lerp(a, b, static_cast<float>(f));
                engine.input.Push({PointerPhase::Move, WorldToScreen(engine, p), 0});
                frame();
                // Tested after the frame, so the move to the end point is processed before the Up.
                // A quit request also leaves by this way, and the Up is still pushed.
                if (f >= 1.0 || engine.quitRequested) break;
            }
            engine.input.Push({PointerPhase::Up, WorldToScreen(engine, b), 0});
            frame();
            done();
        } else if (cmd == "press") {
            if (w.size() != 3 || !readPoint(1, pointer)) return fail("usage: press X Y (a world point)");
            if (pressed) return fail("press while a press is held; release it first");
            pressed = true;
            engine.input.Push({PointerPhase::Down, WorldToScreen(engine, pointer), 0});
            frame();
            done(fmt::format("\"at\":{}", Point(pointer)));
        } else if (cmd == "move") {
            Vec2 to;
            double dur = 0;
            if ((w.size() != 3 && w.size() != 4) || !readPoint(1, to) ||
                (w.size() == 4 && (!ParseNum(w[3], dur) || dur < 0)))
                return fail("usage: move X Y [SECONDS]");
            if (!pressed) return fail("move without a press; start with press X Y");
            // Kept apart because `pointer` changes on each pass, while the interpolation needs a
            // fixed start.
            Vec2 from = pointer;
            double start = engine.unscaledTime();
            for (;;) {
                double f = dur > 0 ? std::min(1.0, (engine.unscaledTime() - start) / dur) : 1.0;
                // Stored at every step, so the next `move` starts, and `release` lifts, where this
                // one really stopped.
                pointer = Vec2::Lerp(from, to, static_cast<float>(f));
                engine.input.Push({PointerPhase::Move, WorldToScreen(engine, pointer), 0});
                frame();
                if (f >= 1.0 || engine.quitRequested) break;
            }
            done(fmt::format("\"at\":{}", Point(pointer)));
        } else if (cmd == "release") {
            if (w.size() != 1) return fail("usage: release");
            if (!pressed) return fail("release without a press");
            pressed = false;
            engine.input.Push({PointerPhase::Up, WorldToScreen(engine, pointer), 0});
            frame();
            done(fmt::format("\"at\":{}", Point(pointer)));
        } else if (cmd == "where") {
            if (w.size() != 1) return fail("usage: where");
            done(Where(engine));
        } else if (cmd == "scene") {
            if (w.size() != 2) return fail("usage: scene NAME");
            if (!engine.HasScene(w[1])) return fail("unknown scene '" + w[1] + "'");
            // This branch runs no frame of its own; a script gives the new scene time with a later
            // `wait`.
            game::LoadSceneThroughLoader(engine, w[1]);
            done(fmt::format("\"scene\":{}", Esc(w[1])));
        } else if (cmd == "dump") {
            if (w.size() != 1) return fail("usage: dump");
            std::ostringstream d;
            game::DumpSave(d);
            // The dump is spliced in as raw JSON, so its trailing newlines must go to keep the
            // result on one line.
            std::string text = d.str();
            while (!text.empty() && (text.back() == '\n')) text.pop_back();
            done("\"store\":" + text + "," + Where(engine));
        } else if (cmd == "screenshot") {
            if (w.size() != 2) return fail("usage: screenshot FILE");
            // Runs that show nothing draw only the frames they save.
            auto& rs = engine.System<RenderSystem>();
            bool was = rs.drawEveryFrame();
            rs.SetDrawEveryFrame(true);
            frame();
            // Restored before the save is tried, so a failed write does not leave drawing switched
            // on.
            rs.SetDrawEveryFrame(was);
            if (!rs.SavePNG(w[1])) return fail("could not write '" + w[1] + "'");
            done(fmt::format("\"file\":{}", Esc(w[1])));
        } else {
            return fail("unknown command '" + cmd +
                        "' (wait, send, tap, drag, press, move, release, where, scene, dump, screenshot)");
        }
    }
    if (engine.quitRequested) out << "{\"stopped\":\"the run was told to end\"}" << std::endl;
    return 0;
}

int RunScript(Engine& engine, const std::string& path, std::ostream& out, const ScriptOptions& opt) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        out << fmt::format("{{\"line\":0,\"error\":{}}}", Esc("cannot read script '" + path + "'"))
            << std::endl;
        return 2;
    }
    std::vector<std::string> lines;
    std::string l;
    while (std::getline(f, l)) lines.push_back(l);
    return RunScriptLines(engine, lines, out, opt);
}

}  // namespace qm::app
