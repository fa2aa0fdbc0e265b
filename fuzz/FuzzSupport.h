#pragma once
// Shared set-up of the fuzz targets: quiet logs and a fresh in-memory store.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/Log.h"

namespace qm::fuzz {

/// The input as text.
inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

/// Switches the log off once: a fuzzer runs millions of inputs.
inline void Quiet() {
    static const bool once = [] {
        Log::SetEnabled(false);
        return true;
    }();
    (void)once;
}

/// Stops the run with a message the fuzzer reports as a crash.
[[noreturn]] inline void Fail(const char* what) {
    fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

}  // namespace qm::fuzz
