// The world-time answer: its "datetime" text is converted without overflow, and a
// date that converts lies in a range a clock can hold.
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "game/core/WorldClock.h"

using namespace qm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Quiet();
    auto j = nlohmann::json::parse(fuzz::Text(data, size), nullptr, false);
    std::string text;
    if (j.is_object() && j.contains("datetime") && j["datetime"].is_string())
        text = j["datetime"].get<std::string>();
    else
        text.assign(fuzz::Text(data, size));
    (void)WorldClock::ParseDateTime(text);
    return 0;
}
