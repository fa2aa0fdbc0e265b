#pragma once
// The checked reader behind every content file the game reads at run time.
//
// A content file is authored by hand and may be damaged: each field is read with its
// type and range, and a field that is missing, of the wrong type or out of range is
// reported as "<file>: <entry>: <problem>" and leaves the value it was given before
// the call (the safe default). Lists that drive loops or allocations are read with a
// bound. Nothing here throws.
//
// Include this only from the .cpp of a loader (it pulls in nlohmann/json).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

/// Deepest nesting of arrays and objects a content file may use.
inline constexpr std::size_t kMaxJsonDepth = 64;
/// Largest content file read, in bytes.
inline constexpr std::uintmax_t kMaxContentFileBytes = 16u << 20;

/// Parses `text` as JSON. Text that is not JSON, not UTF-8, or nested deeper than
/// kMaxJsonDepth gives nothing, with the reason in `error`.
std::optional<nlohmann::ordered_json> ParseContentJson(std::string_view text, std::string& error);

/// Reads and parses a content file; a problem is appended to `problems` as "<where>: ...".
std::optional<nlohmann::ordered_json> ReadContentJson(const std::filesystem::path& file,
                                                      std::string_view where,
                                                      std::vector<std::string>& problems);

/// True when `relative` names a file inside the folder it is relative to: not empty, not
/// absolute, no ".." part, no backslash, no NUL and no control character.
bool PathStaysInside(std::string_view relative);

/// Reads the members of one JSON object, reporting each fault under the entry's name and
/// remembering which members it was asked for, so that unknown ones (typos) can be listed.
class JsonFields {
public:
    /// `where` names the entry, e.g. "animations/run.json: tracks[2]".
    JsonFields(const nlohmann::ordered_json& j, std::string where, std::vector<std::string>& problems);

    /// Adds "<where>: <what>" to the problems.
    void Error(std::string_view what);
    /// The member, or null (reported when `required`).
    const nlohmann::ordered_json* Member(std::string_view name, bool required);
    /// A text member. False when absent or faulty.
    bool Str(std::string_view name, std::string& out, bool required = false, bool nonEmpty = false);
    /// A finite number in lo..hi (whole when `whole`).
    bool Num(std::string_view name, double& out, double lo, double hi, bool whole, bool required);
    bool Int(std::string_view name, std::int32_t& out, double lo, double hi, bool required = false);
    bool Float(std::string_view name, float& out, double lo, double hi, bool required = false);
    bool Bool(std::string_view name, bool& out, bool required = false);
    /// An object member.
    const nlohmann::ordered_json* Object(std::string_view name, bool required = false);
    /// An array member; one longer than `maxSize` is reported and only its first
    /// `maxSize` elements are to be read (`count`).
    const nlohmann::ordered_json* List(std::string_view name, std::size_t maxSize, std::size_t& count,
                                       bool required = false);
    /// Reports every member that no call asked for.
    void Leftovers();

    const std::string& Where() const { return where_; }
    const nlohmann::ordered_json& Json() const { return j_; }

private:
    const nlohmann::ordered_json& j_;
    std::string where_;
    std::vector<std::string>& problems_;
    std::set<std::string, std::less<>> seen_;
    bool reportedNotObject_ = false;
};

}  // namespace qm
