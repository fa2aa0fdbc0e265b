#pragma once
// The game's one log. Everything goes through here so the start-up routine can
// switch it off for the whole run.
#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

namespace qm::Log {

enum class Level { Debug, Info, Warn, Error };

/// Switches all log output on or off for the rest of the run.
void SetEnabled(bool on);
bool Enabled();

/// Writes one line; the raw form skips formatting.
void Write(Level level, std::string_view text);

/// Keeps the last lines in memory so tests can assert on what was logged.
void CaptureForTests(bool on);
const std::vector<std::string>& Captured();
void ClearCaptured();
bool CapturedContains(std::string_view needle);

template <class... A>
void Debug(fmt::format_string<A...> f, A&&... a) {
    Write(Level::Debug, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void Info(fmt::format_string<A...> f, A&&... a) {
    Write(Level::Info, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void Warn(fmt::format_string<A...> f, A&&... a) {
    Write(Level::Warn, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void Error(fmt::format_string<A...> f, A&&... a) {
    Write(Level::Error, fmt::format(f, std::forward<A>(a)...));
}

}  // namespace qm::Log
