#pragma once
// JSON records: plain structs stored as compact JSON in declaration order.
//
// Include this only from the .cpp of a record (it pulls in nlohmann/json), and use
// the macro there, at namespace scope in the record's namespace:
//
//     QM_JSON_RECORD(PlayerItems, Money, Staffs, Balls)
//
// Reading is forgiving so that records written by an older or newer build still load:
// members are matched by name, a missing member keeps the value the record was
// constructed with, an unknown member is ignored, and a member of the wrong type keeps
// its value and is logged. Nested records, vectors and maps of records work as long as
// each record type has its own QM_JSON_RECORD.
#include <charconv>
#include <cmath>
#include <exception>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/platform/CharConv.h"

namespace qm {

using ordered_json = nlohmann::ordered_json;

namespace json_record {

/// Members that kept their value because the text held the wrong type, counted by the
/// FromJson running on this thread.
inline thread_local int memberFaults = 0;

/// Writes one member; floats go out as their shortest decimal so 0.1f is stored as 0.1.
template <class T>
void WriteMember(ordered_json& j, const char* name, const T& value) {
    if constexpr (std::is_same_v<T, float>) {
        double out = value;
        if (std::isfinite(value)) {
            char buf[32];
            auto res = FloatToChars(buf, buf + sizeof buf, value);
            FloatFromChars(buf, res.ptr, out);
        }
        j[name] = out;
    } else {
        j[name] = value;
    }
}

/// Reads one member if present; a value of the wrong type leaves the field as it was.
template <class T>
void ReadMember(const ordered_json& j, const char* record, const char* name, T& field) {
    auto it = j.find(name);
    if (it == j.end()) return;
    try {
        T value = it->template get<T>();
        field = std::move(value);
    } catch (const std::exception& e) {
        ++memberFaults;
        Log::Warn("JSON record {}: member \"{}\" kept its value: {}", record, name, e.what());
    }
}

}  // namespace json_record

/// Text of a record as compact JSON, members in declaration order.
template <class T>
std::string ToJson(const T& record) {
    try {
        ordered_json j = record;
        return j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    } catch (const std::exception& e) {
        Log::Error("JSON record: could not be written: {}", e.what());
        return "{}";
    }
}

/// Fills `record` from JSON text. Text that is not a JSON object leaves the record
/// untouched, logs an error naming `what`, and returns false. `complete`, when given,
/// tells whether every member present was read (none kept its value for a wrong type).
template <class T>
bool FromJson(std::string_view text, T& record, std::string_view what = "record", bool* complete = nullptr) {
    if (complete) *complete = false;
    ordered_json j = ordered_json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        constexpr std::size_t kShown = 80;
        Log::Error("JSON record {}: text is not a JSON object, keeping the defaults: \"{}{}\"", what,
                   text.substr(0, kShown), text.size() > kShown ? "..." : "");
        return false;
    }
    json_record::memberFaults = 0;
    try {
        from_json(j, record);
    } catch (const std::exception& e) {
        Log::Error("JSON record {}: could not be read: {}", what, e.what());
        return false;
    }
    if (complete) *complete = json_record::memberFaults == 0;
    return true;
}

}  // namespace qm

#define QM_JSON_RECORD_WRITE_(m) ::qm::json_record::WriteMember(qm_j, #m, qm_r.m);
#define QM_JSON_RECORD_READ_(m) ::qm::json_record::ReadMember(qm_j, qm_name, #m, qm_r.m);

/// Defines to_json/from_json (ordered_json) for `Type` over the listed members.
#define QM_JSON_RECORD(Type, ...)                                                              \
    [[maybe_unused]] inline void to_json(::nlohmann::ordered_json& qm_j, const Type& qm_r) {   \
        qm_j = ::nlohmann::ordered_json::object();                                             \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(QM_JSON_RECORD_WRITE_, __VA_ARGS__))          \
    }                                                                                          \
    [[maybe_unused]] inline void from_json(const ::nlohmann::ordered_json& qm_j, Type& qm_r) { \
        if (!qm_j.is_object()) return;                                                         \
        [[maybe_unused]] const char* qm_name = #Type;                                          \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(QM_JSON_RECORD_READ_, __VA_ARGS__))           \
    }
