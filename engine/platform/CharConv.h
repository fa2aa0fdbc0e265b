#pragma once
// Floating-point to_chars / from_chars for every standard library. libc++ 13 (the browser
// build) has only the integer forms; there the functions below stand in, and they give the
// same text as std::to_chars's shortest form, so saves read the same everywhere.
#include <charconv>
#include <system_error>

namespace qm {

/// Shortest text that reads back as `value` (std::to_chars(first, last, value) without a format).
[[nodiscard]] std::to_chars_result FloatToChars(char* first, char* last, float value);
[[nodiscard]] std::to_chars_result FloatToChars(char* first, char* last, double value);
/// Reads a decimal number as std::from_chars(first, last, value) does (general format): no
/// leading space or '+', "inf"/"nan" accepted; `value` is left alone on failure.
std::from_chars_result FloatFromChars(const char* first, const char* last, float& value);
std::from_chars_result FloatFromChars(const char* first, const char* last, double& value);

namespace detail {
/// The stand-ins themselves, on every library, so they can be checked against the standard's.
std::to_chars_result ShortestToChars(char* first, char* last, double value, bool asFloat);
std::from_chars_result ParseDecimal(const char* first, const char* last, double& value, bool asFloat);
}  // namespace detail

}  // namespace qm
