/*
 * Turns a content file into a JSON tree and then hands out its members one by one. A file passes a
 * size check, then a nesting check on its raw text, and only then the parser. A JsonFields wraps
 * one object of the tree; its typed readers go through Member, which notes the name as asked for,
 * and write their result only after the last check passes. Faults are collected as text in the
 * caller's list, so loading can go on and report several at once. Leftovers compares against the
 * noted names, so it belongs after the reads.
 */
#include "engine/core/JsonReader.h"

#include <fmt/core.h>

#include <cmath>
#include <exception>
#include <fstream>
#include <sstream>
#include <system_error>

namespace qm {

using ordered_json = nlohmann::ordered_json;

namespace {

// Deepest nesting outside strings; stops counting once past the limit.
std::size_t NestingDepth(std::string_view text) {
    std::size_t depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so the quote in \" does not end the string and brackets
            // after it are still taken as text.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // For {"a":[1]} the brace makes depth 1 and the bracket 2, so deepest ends at 2
            // although depth returns to 0.
            deepest = std::max(deepest, ++depth);
            if (deepest > kMaxJsonDepth) return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

std::string Shown(const ordered_json& v) {
    // With the replace handler, bytes that are not UTF-8 are substituted; the default handler
    // would throw in the middle of reporting a fault.
    std::string s = v.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    return s.size() <= 40 ? s : s.substr(0, 40) + "...";
}

}  // namespace

std::optional<ordered_json> ParseContentJson(std::string_view text, std::string& error) {
    if (NestingDepth(text) > kMaxJsonDepth) {
        error = fmt::format("nested deeper than {} levels", kMaxJsonDepth);
        return std::nullopt;
    }
    try {
        return ordered_json::parse(text.begin(), text.end());
    } catch (const std::exception& e) {
        error = fmt::format("bad JSON: {}", e.what());
    }
    return std::nullopt;
}

std::optional<ordered_json> ReadContentJson(const std::filesystem::path& file, std::string_view where,
                                            std::vector<std::string>& problems) {
    std::error_code ec;
    // The error_code overload reports a missing or unreadable file through ec instead of throwing.
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        problems.push_back(fmt::format("{}: cannot be read ({})", where, ec.message()));
        return std::nullopt;
    }
    // Checked before any content is read, so an oversized file never reaches memory. A file of
    // exactly the limit passes.
    if (size > kMaxContentFileBytes) {
        problems.push_back(fmt::format("{}: {} bytes, more than the {} a content file may hold", where, size,
                                       kMaxContentFileBytes));
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        problems.push_back(fmt::format("{}: cannot be read", where));
        return std::nullopt;
    }
    std::ostringstream s;
    s << in.rdbuf();
    std::string error;
    // An empty file arrives here as empty text, which the parser refuses, so it is reported like
    // other bad JSON.
    auto j = ParseContentJson(s.str(), error);
    if (!j) problems.push_back(fmt::format("{}: {}", where, error));
    return j;
}

bool PathStaysInside(std::string_view p) {
    if (p.empty() || p.front() == '/') return false;
    // Unsigned, so the bytes of non-ASCII UTF-8 names compare above 0x7F and pass; as signed
    // values they would be negative and fall below 0x20.
    for (unsigned char c : p)
        if (c < 0x20 || c == 0x7F || c == '\\') return false;
    if (p.size() >= 2 && p[1] == ':') return false;  // a drive letter
    std::size_t start = 0;
    while (start <= p.size()) {
        std::size_t end = p.find('/', start);
        if (end == std::string_view::npos) end = p.size();
        // Only a whole part equal to ".." is refused: "a/../b" fails at its second part, while
        // "a..b" passes.
        if (p.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

// Keeps references to the JSON value and the problem list, so both must outlive this reader.
JsonFields::JsonFields(const ordered_json& j, std::string where, std::vector<std::string>& problems)
    : j_(j), where_(std::move(where)), problems_(problems) {}

void JsonFields::Error(std::string_view what) { problems_.push_back(fmt::format("{}: {}", where_, what)); }

const ordered_json* JsonFields::Member(std::string_view name, bool required) {
    // Noted before any check, so a member that is absent or faulty is not listed again as unknown.
    seen_.insert(std::string(name));
    if (!j_.is_object()) {
        // Each read of a non-object would fail alike; the flag keeps that to one report per
        // reader.
        if (!reportedNotObject_) Error(fmt::format("must be an object, not {}", Shown(j_)));
        reportedNotObject_ = true;
        return nullptr;
    }
    auto it = j_.find(std::string(name));
    if (it == j_.end()) {
        if (required) Error(fmt::format("missing field \"{}\"", name));
        return nullptr;
    }
    return &*it;
}

bool JsonFields::Str(std::string_view name, std::string& out, bool required, bool nonEmpty) {
    const ordered_json* m = Member(name, required);
    if (!m) return false;
    if (!m->is_string()) {
        Error(fmt::format("field \"{}\" must be a text, not {}", name, Shown(*m)));
        return false;
    }
    std::string v = m->get<std::string>();
    if (nonEmpty && v.empty()) {
        Error(fmt::format("field \"{}\" must not be empty", name));
        return false;
    }
    out = std::move(v);
    return true;
}

bool JsonFields::Num(std::string_view name, double& out, double lo, double hi, bool whole, bool required) {
    const ordered_json* m = Member(name, required);
    if (!m) return false;
    if (!m->is_number()) {
        Error(fmt::format("field \"{}\" must be a number, not {}", name, Shown(*m)));
        return false;
    }
    const double v = m->get<double>();
    // A whole number may be written with a fraction of zero: 3.0 passes, 3.5 does not.
    if (!std::isfinite(v) || (whole && v != std::floor(v))) {
        Error(fmt::format("field \"{}\" must be a {}number, not {}", name, whole ? "whole " : "", Shown(*m)));
        return false;
    }
    // Both bounds are included.
    if (v < lo || v > hi) {
        Error(fmt::format("field \"{}\" is {}, outside {}..{}", name, Shown(*m), lo, hi));
        return false;
    }
    out = v;
    return true;
}

bool JsonFields::Int(std::string_view name, std::int32_t& out, double lo, double hi, bool required) {
    double v = 0;
    if (!Num(name, v, lo, hi, true, required)) return false;
    // Nothing is cut off, as Num let only whole values through. The caller's lo..hi must lie
    // within int32 for the cast to be defined.
    out = static_cast<std::int32_t>(v);
    return true;
}

bool JsonFields::Float(std::string_view name, float& out, double lo, double hi, bool required) {
    double v = 0;
    if (!Num(name, v, lo, hi, false, required)) return false;
    out = static_cast<float>(v);
    return true;
}

bool JsonFields::Bool(std::string_view name, bool& out, bool required) {
    const ordered_json* m = Member(name, required);
    if (!m) return false;
    if (!m->is_boolean()) {
        Error(fmt::format("field \"{}\" must be true or false, not {}", name, Shown(*m)));
        return false;
    }
    out = m->get<bool>();
    return true;
}

const ordered_json* JsonFields::Object(std::string_view name, bool required) {
    const ordered_json* m = Member(name, required);
    if (!m) return nullptr;
    if (!m->is_object()) {
        Error(fmt::format("field \"{}\" must be an object, not {}", name, Shown(*m)));
        return nullptr;
    }
    return m;
}

const ordered_json* JsonFields::List(std::string_view name, std::size_t maxSize, std::size_t& count,
                                     bool required) {
    // Zeroed first, so a loop up to count does nothing when null is returned.
    count = 0;
    const ordered_json* m = Member(name, required);
    if (!m) return nullptr;
    if (!m->is_array()) {
        Error(fmt::format("field \"{}\" must be a list, not {}", name, Shown(*m)));
        return nullptr;
    }
    count = m->size();
    if (count > maxSize) {
        Error(fmt::format("field \"{}\" holds {} entries, more than {}; the rest are ignored", name, count,
                          maxSize));
        // The returned array keeps its full length: with 12 entries and maxSize 10, count is 10
        // while size() is still 12. Loop to count, not over the array.
        count = maxSize;
    }
    return m;
}

void JsonFields::Leftovers() {
    if (!j_.is_object()) return;
    // Looks at this object's own keys only, in file order; a nested object needs a JsonFields of
    // its own.
    for (auto it = j_.begin(); it != j_.end(); ++it)
        if (!seen_.count(it.key())) Error(fmt::format("unknown field \"{}\"", it.key()));
}

}  // namespace qm
